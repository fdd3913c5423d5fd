// GroupCloudMessageCodec: the body of "group_open_svc.group_msg_get" (and,
// for community groups, "million_group_open_svc.group_msg_get"; the caller
// picks the command) and its answer.
//
//   request: 1 group ID (a topic's community ID, with 12 the topic ID),
//            5 kind, 6 always 4, 7 always 1, and per kind:
//            0 sequence range: 2 uint64 last sequence (left out when 0),
//              3 uint64 count
//            2 time range: 3 count, 8 begin, 4 end, 9 newer 1 / older 0,
//              10 from time, 11 uint64 from sequence (each left out when 0)
//            3 sequence list: 13 uint64 sequences
//   answer:  1 {1 code, 2 message}, 2 whole messages, 3 flags, 5 uint64
//            last sequence, 6 last time, 7 invisible sequences
//
// Stateless; made around each call on the logic thread. Does not log.
#ifndef NEROVA_CORE_MESSAGE_CODEC_GROUP_CLOUD_MESSAGE_CODEC_H_
#define NEROVA_CORE_MESSAGE_CODEC_GROUP_CLOUD_MESSAGE_CODEC_H_

#include <cstddef>
#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "core/foundation/buffer/nq_copy_on_write_buffer.h"
#include "core/foundation/value/value.h"
#include "core/message/wire/message_encoder.h"
#include "core/model/message/message.h"

class GroupCloudMessageCodec {
 public:
  static constexpr uint32_t kKindSequenceRange = 0;
  static constexpr uint32_t kKindTimeRange = 2;
  static constexpr uint32_t kKindSequenceList = 3;
  static constexpr uint32_t kDecodeFailedCode = 6001;

  GroupCloudMessageCodec();
  explicit GroupCloudMessageCodec(std::unique_ptr<MessageEncoder> encoder);
  GroupCloudMessageCodec(const GroupCloudMessageCodec&) = delete;
  GroupCloudMessageCodec& operator=(const GroupCloudMessageCodec&) = delete;
  ~GroupCloudMessageCodec();

  // Each null only when the writer fails.
  std::unique_ptr<im::basic::NQCopyOnWriteBuffer> EncodeSequenceRangeRequest(const std::string& group_id,
                                                                            uint64_t last_sequence,
                                                                            uint64_t count) const;
  std::unique_ptr<im::basic::NQCopyOnWriteBuffer> EncodeTimeRangeRequest(const std::string& group_id,
                                                                        uint64_t count, uint32_t begin_time,
                                                                        uint32_t end_time, bool newer,
                                                                        uint32_t from_time,
                                                                        uint64_t from_sequence) const;
  std::unique_ptr<im::basic::NQCopyOnWriteBuffer> EncodeSequenceListRequest(
      const std::string& group_id, const std::vector<uint64_t>& sequences) const;

  // A dictionary of "uint32_code" and "bytes_err_msg" (6001 "decode pb
  // failed" for a body that does not parse) and, on success,
  // "RspBody::uint64_last_msg_seq" and "RspBody::uint32_last_msg_time"
  // when present. On success appends the decodable messages, sets
  // |first_flag| (field 3 not 0) and |second_flag| (field 3 is 2) when
  // field 3 is present, and adds the invisible sequences.
  base::Value Decode(const im::basic::NQCopyOnWriteBuffer& body, std::vector<std::shared_ptr<im::Message>>* messages,
                     bool* first_flag, bool* second_flag, std::set<uint32_t>* invisible_sequences) const;

 private:
  std::unique_ptr<MessageEncoder> encoder_;
};

#endif  // NEROVA_CORE_MESSAGE_CODEC_GROUP_CLOUD_MESSAGE_CODEC_H_
