// GroupAttributeCodec: the bodies of the group attribute commands and
// their answers. An item is {1 key, 2 value, 3 int64 key sequence}.
//
//   initialise: 1 uint32 1; 2 {1 group ID, 2 item..., 3 member key, 4 1,
//               5 local attribute sequence}
//   update:     1 uint32 2; 3 {the same fields}
//   delete:     1 uint32 1; 2 {1 group ID, 2 key..., 3 member key, 4 item
//               (value empty)..., 5 1, 6 local attribute sequence}
//   clear:      1 uint32 2; 3 {1 group ID, 2 member key, 3 1, 4 local
//               attribute sequence}
//   read:       1 uint32 1; 2 {1 group ID, 2 cloud attribute sequence,
//               3 member key, 4 1 when the member key is set, else 0}
//
// Answers carry their result in 1 {1 code, 2 message} (none: success) and
// the sequence in a message: initialise 3 {1 sequence, 2 item...}, update
// 4 {1 sequence, 2 item...}, delete 3 {1 sequence}, clear 4 {1 sequence},
// read 3 {1 item..., 2 sequence}.
//
// Decoders return a dictionary with "error_code" and "error_message": 6001
// "parse response failed" for a body that does not parse (logged at error
// level), the server's code and message for a refusal (logged at info
// level), else 0 "OK"; out values are written only on success. Initialise
// and update keep the later of two items with one key; the read keeps the
// first and skips items without a key. Stateless; any thread.
#ifndef NEROVA_CORE_GROUP_ATTRIBUTE_GROUP_ATTRIBUTE_CODEC_H_
#define NEROVA_CORE_GROUP_ATTRIBUTE_GROUP_ATTRIBUTE_CODEC_H_

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "core/foundation/buffer/nq_copy_on_write_buffer.h"
#include "core/foundation/value/value.h"
#include "core/model/group/group_attribute_item.h"

class GroupAttributeCodec {
 public:
  using Body = std::unique_ptr<im::basic::NQCopyOnWriteBuffer>;
  using Items = std::map<std::string, im::GroupAttributeItem>;

  static constexpr int32_t kParseFailedCode = 6001;
  static constexpr char kParseFailedMessage[] = "parse response failed";

  Body EncodeInitRequest(const std::string& group_id, const std::vector<im::GroupAttributeItem>& items,
                         const std::string& member_key, uint64_t local_sequence) const;
  Body EncodeUpdateRequest(const std::string& group_id, const std::vector<im::GroupAttributeItem>& items,
                           const std::string& member_key, uint64_t local_sequence) const;
  // |items| carry the keys, in key order.
  Body EncodeDeleteRequest(const std::string& group_id, const std::vector<im::GroupAttributeItem>& items,
                           const std::string& member_key, uint64_t local_sequence) const;
  Body EncodeClearRequest(const std::string& group_id, const std::string& member_key, uint64_t local_sequence) const;
  Body EncodeGetAllAttributeRequest(const std::string& group_id, uint64_t cloud_sequence,
                                    const std::string& member_key) const;

  base::Value DecodeInitResponse(const im::basic::NQCopyOnWriteBuffer& body, uint64_t* sequence, Items* items) const;
  base::Value DecodeUpdateResponse(const im::basic::NQCopyOnWriteBuffer& body, uint64_t* sequence,
                                   Items* items) const;
  base::Value DecodeDeleteResponse(const im::basic::NQCopyOnWriteBuffer& body, uint64_t* sequence) const;
  base::Value DecodeClearResponse(const im::basic::NQCopyOnWriteBuffer& body, uint64_t* sequence) const;
  base::Value DecodeGetAllAttributeResponse(const im::basic::NQCopyOnWriteBuffer& body, uint64_t* sequence,
                                            Items* items) const;
};

#endif  // NEROVA_CORE_GROUP_ATTRIBUTE_GROUP_ATTRIBUTE_CODEC_H_
