// GroupCounterCodec: the bodies of the group counter commands
// ("group_open_svc." / "million_group_open_svc." + "get_group_counter",
// "update_group_counter", "delete_group_counter") and their answers:
//
//   update: 1 group ID, 2 member key, 3 {1 key, 2 int64 value} per counter
//           in key order, 4 int32 mode (0 set, 1 increase, 2 decrease)
//   delete: 1 group ID, 2 member key, 3 repeated key in key order
//   get:    1 group ID, 2 member key, 3 repeated key in key order
//   answers: 1 {1 code, 2 message}; update 2 {1 key, 2 value}...;
//            get 2 {1 key, 2 value}..., 3 uint64 counter sequence
//
// Decoders return a dictionary with "error_code" and "error_message":
// 6001 "parse response failed" for a body that does not parse, the
// server's code and message for a refusal; on success the message is the
// server's own (empty when it gave none). Out values are written only on
// success; a later counter with the same key replaces an earlier one.
// Stateless; any thread.
#ifndef NEROVA_CORE_GROUP_COUNTER_GROUP_COUNTER_CODEC_H_
#define NEROVA_CORE_GROUP_COUNTER_GROUP_COUNTER_CODEC_H_

#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>

#include "core/foundation/buffer/nq_copy_on_write_buffer.h"
#include "core/foundation/value/value.h"

class GroupCounterCodec {
 public:
  using Body = std::unique_ptr<im::basic::NQCopyOnWriteBuffer>;
  using Counters = std::map<std::string, int64_t>;

  static constexpr int32_t kModeSet = 0;
  static constexpr int32_t kModeIncrease = 1;
  static constexpr int32_t kModeDecrease = 2;
  static constexpr int32_t kParseFailedCode = 6001;
  static constexpr char kParseFailedMessage[] = "parse response failed";

  Body EncodeUpdateCountersRequest(const std::string& group_id, const std::string& member_key,
                                   const Counters& counters, int32_t mode) const;
  Body EncodeDeleteCountersRequest(const std::string& group_id, const std::string& member_key,
                                   const std::set<std::string>& keys) const;
  Body EncodeGetCountersRequest(const std::string& group_id, const std::string& member_key,
                                const std::set<std::string>& keys) const;

  base::Value DecodeUpdateResponse(const im::basic::NQCopyOnWriteBuffer& body, Counters* counters) const;
  base::Value DecodeDeleteResponse(const im::basic::NQCopyOnWriteBuffer& body) const;
  base::Value DecodeGetResponse(const im::basic::NQCopyOnWriteBuffer& body, Counters* counters,
                                uint64_t* sequence) const;
};

#endif  // NEROVA_CORE_GROUP_COUNTER_GROUP_COUNTER_CODEC_H_
