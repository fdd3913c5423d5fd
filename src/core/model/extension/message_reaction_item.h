// im::MessageReactionItem: one reaction of a message with (a sample of) the
// users who gave it. A plain value type.
#ifndef NEROVA_CORE_MODEL_EXTENSION_MESSAGE_REACTION_ITEM_H_
#define NEROVA_CORE_MODEL_EXTENSION_MESSAGE_REACTION_ITEM_H_

#include <cstdint>
#include <string>
#include <vector>

#include "core/foundation/export/core_api.h"
#include "core/model/user/user_info.h"

namespace im {

class NEROVA_CORE_API MessageReactionItem {
 public:
  MessageReactionItem();
  MessageReactionItem(const MessageReactionItem&);
  MessageReactionItem(MessageReactionItem&&) noexcept;
  MessageReactionItem& operator=(const MessageReactionItem&);
  MessageReactionItem& operator=(MessageReactionItem&&) noexcept;
  virtual ~MessageReactionItem();

  // "reaction_id:%s|total_user_count:%u".
  std::string ToString() const;

  // For example an emoji code chosen by the app.
  std::string reaction_id;
  std::vector<uint64_t> user_tiny_id_list;
  std::vector<std::string> user_id_list;
  std::vector<UserInfo> user_info_list;
  // How many users reacted in all.
  uint32_t total_user_count = 0;
};

}  // namespace im

#endif  // NEROVA_CORE_MODEL_EXTENSION_MESSAGE_REACTION_ITEM_H_
