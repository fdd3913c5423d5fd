// im::ConversationSystemElement (kind 19): conversations deleted, pinned or
// marked, and conversation groups changed elsewhere. Created by the message
// decoder; owned by its message.
#ifndef NEROVA_CORE_MODEL_CONVERSATION_CHANGE_CONVERSATION_SYSTEM_ELEMENT_H_
#define NEROVA_CORE_MODEL_CONVERSATION_CHANGE_CONVERSATION_SYSTEM_ELEMENT_H_

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "core/foundation/export/core_api.h"
#include "core/model/element/message_base_element.h"
#include "core/model/conversation_change/conversation_group.h"
#include "core/model/conversation_change/conversation_item.h"

namespace im {

class NEROVA_CORE_API ConversationSystemElement : public MessageBaseElement {
 public:
  ConversationSystemElement();
  ConversationSystemElement(const ConversationSystemElement&);
  ConversationSystemElement(ConversationSystemElement&&) noexcept;
  ConversationSystemElement& operator=(const ConversationSystemElement&);
  ConversationSystemElement& operator=(ConversationSystemElement&&) noexcept;
  ~ConversationSystemElement() override;

  std::unique_ptr<MessageBaseElement> Clone() const override;

  // "[converstaion_system] type:%s, conversation_list_description:%s" (spelled
  // so), the items as "<item>".
  std::string ToString() const override;

  // 1 delete, 2 pin, 3 unpin, 4 mark, 5 create group, 6 delete group,
  // 7 update group, 8 content only.
  int32_t type = 0;
  // Kinds 1 to 3.
  std::vector<ConversationItem> conversation_list;
  // Kind 4: change bits, bit 0 mark, bit 1 custom data.
  std::map<ConversationItem, uint64_t> conversation_change_map;
  // Kind 5.
  std::map<ConversationGroup, std::vector<ConversationItem>> created_group_map;
  // Kind 6.
  std::vector<ConversationGroup> deleted_group_list;
  // Kind 7: keyed by the name the notice carries beside the group.
  std::map<std::string, ConversationGroup> group_name_change_map;
  std::map<ConversationGroup, std::vector<ConversationItem>> group_added_conversation_map;
  std::map<ConversationGroup, std::vector<ConversationItem>> group_deleted_conversation_map;
  // Kind 8: the notice's text.
  std::string content;
};

}  // namespace im

#endif  // NEROVA_CORE_MODEL_CONVERSATION_CHANGE_CONVERSATION_SYSTEM_ELEMENT_H_
