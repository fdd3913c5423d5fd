// JoinGroupResult: the decoded answer of a join request
// (GroupCommonCodec::DecodeJoinGroupResponse). A plain record, owned by
// whoever decoded it.
#ifndef NEROVA_CORE_GROUP_CODEC_JOIN_GROUP_RESULT_H_
#define NEROVA_CORE_GROUP_CODEC_JOIN_GROUP_RESULT_H_

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/foundation/pb/pb_field_reader.h"

class JoinGroupResult {
 public:
  virtual ~JoinGroupResult() = default;

  uint32_t code = 0;
  std::string message;
  std::string long_polling_key;
  std::string recent_member_key;
  uint32_t long_polling_start_sequence = 1;
  // Messages the server sent along, undecoded, in arrival order.
  std::vector<std::shared_ptr<PbFieldReader>> messages;
  // The same messages' bytes, for the message dispatcher (event 10024).
  std::vector<std::string> encoded_messages;
  // False: the join waits for an administrator's approval.
  bool joined = false;
};

#endif  // NEROVA_CORE_GROUP_CODEC_JOIN_GROUP_RESULT_H_
