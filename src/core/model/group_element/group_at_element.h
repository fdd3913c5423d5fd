// im::GroupAtElement (kind 20): the notice that the user was mentioned in a
// group. Created by the message decoder; owned by its message.
#ifndef NEROVA_CORE_MODEL_GROUP_ELEMENT_GROUP_AT_ELEMENT_H_
#define NEROVA_CORE_MODEL_GROUP_ELEMENT_GROUP_AT_ELEMENT_H_

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/foundation/export/core_api.h"
#include "core/model/element/message_base_element.h"

namespace im {

class NEROVA_CORE_API GroupAtElement : public MessageBaseElement {
 public:
  GroupAtElement();
  GroupAtElement(const GroupAtElement&);
  GroupAtElement(GroupAtElement&&) noexcept;
  GroupAtElement& operator=(const GroupAtElement&);
  GroupAtElement& operator=(GroupAtElement&&) noexcept;
  ~GroupAtElement() override;

  std::unique_ptr<MessageBaseElement> Clone() const override;

  // "[group_at] group_id:%s" with the mentioning member, the sequence and the
  // mention kinds.
  std::string ToString() const override;

  std::string group_id;
  uint64_t at_from_tiny_id = 0;
  // Sequence of the message that carries the mention.
  uint32_t at_message_sequence = 0;
  // 1 at me, 2 at all.
  std::vector<int32_t> at_type_list;
};

}  // namespace im

#endif  // NEROVA_CORE_MODEL_GROUP_ELEMENT_GROUP_AT_ELEMENT_H_
