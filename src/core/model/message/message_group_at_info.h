// im::MessageGroupAtInfo: one mention of a member carried by a group
// message. A plain value type.
#ifndef NEROVA_CORE_MODEL_MESSAGE_MESSAGE_GROUP_AT_INFO_H_
#define NEROVA_CORE_MODEL_MESSAGE_MESSAGE_GROUP_AT_INFO_H_

#include <cstdint>
#include <string>

#include "core/foundation/export/core_api.h"

namespace im {

class NEROVA_CORE_API MessageGroupAtInfo {
 public:
  MessageGroupAtInfo();
  MessageGroupAtInfo(const MessageGroupAtInfo&);
  MessageGroupAtInfo(MessageGroupAtInfo&&) noexcept;
  MessageGroupAtInfo& operator=(const MessageGroupAtInfo&);
  MessageGroupAtInfo& operator=(MessageGroupAtInfo&&) noexcept;
  virtual ~MessageGroupAtInfo();

  // "@All" for a mention of everyone, else "@" and the user ID.
  std::string ToString() const;

  std::string user_id;
  uint64_t tiny_id = 0;
  // The mention addresses every member.
  bool is_at_all = false;
};

}  // namespace im

#endif  // NEROVA_CORE_MODEL_MESSAGE_MESSAGE_GROUP_AT_INFO_H_
