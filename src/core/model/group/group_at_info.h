// im::GroupAtInfo: one @ mention pending in a group conversation (element
// of the lists of im::Conversation and im::GroupInfo). A plain value type.
#ifndef NEROVA_CORE_MODEL_GROUP_GROUP_AT_INFO_H_
#define NEROVA_CORE_MODEL_GROUP_GROUP_AT_INFO_H_

#include <cstdint>
#include <set>
#include <string>

#include "core/foundation/export/core_api.h"

namespace im {

class NEROVA_CORE_API GroupAtInfo {
 public:
  GroupAtInfo();
  GroupAtInfo(const GroupAtInfo&);
  GroupAtInfo(GroupAtInfo&&) noexcept;
  GroupAtInfo& operator=(const GroupAtInfo&);
  GroupAtInfo& operator=(GroupAtInfo&&) noexcept;
  virtual ~GroupAtInfo();

  // "at_types:%s|at_from_tiny_id:%llu|at_message_sequence:%llu", each type's
  // text followed by a space.
  std::string ToString() const;

  // Kinds of the mention: 1 at me, 2 at all.
  std::set<int32_t> at_types;
  // Group (or topic) of the mentioning message.
  std::string group_id;
  // A further text kept with the record.
  std::string at_extra_info;
  uint64_t at_message_sequence = 0;
  uint64_t at_from_tiny_id = 0;
  // Sender, receiver, sequence and random of the mentioning message.
  uint64_t message_sender_tiny_id = 0;
  uint64_t message_receiver_tiny_id = 0;
  uint64_t message_sequence = 0;
  uint64_t message_random = 0;
};

}  // namespace im

#endif  // NEROVA_CORE_MODEL_GROUP_GROUP_AT_INFO_H_
