/*
 * Renders a change of group counters as text: the counters are first collected into a bracketed
 * list, which then follows the operation and sequence.
 */
#include "core/model/group_change/group_counter_change_info.h"

#include "core/foundation/enum/enum_texts.h"
#include "core/model/internal/text_format.h"

namespace im {

GroupCounterChangeInfo::GroupCounterChangeInfo() = default;
GroupCounterChangeInfo::GroupCounterChangeInfo(const GroupCounterChangeInfo&) = default;
GroupCounterChangeInfo::GroupCounterChangeInfo(GroupCounterChangeInfo&&) noexcept = default;
GroupCounterChangeInfo& GroupCounterChangeInfo::operator=(const GroupCounterChangeInfo&) = default;
GroupCounterChangeInfo& GroupCounterChangeInfo::operator=(GroupCounterChangeInfo&&) noexcept = default;
GroupCounterChangeInfo::~GroupCounterChangeInfo() = default;

std::string GroupCounterChangeInfo::ToString() const {
  std::string text = "<";
  int written = 0;
  // The map iterates in ascending key order; {a:1, b:2} gives "<a:1,b:2,>" and an empty map "<>".
  for (const auto& [key, value] : counters) {
    text += key + ":" + std::to_string(value) + ",";
    // Caps the text at ten entries; the check follows the append, so exactly ten counters also end
    // in "...".
    if (++written == 10) {
      text += "...";
      break;
    }
  }
  text += ">";
  return internal::Format("%s(%llu):%s", ChangeOperationToString(change_operation).c_str(),
                          internal::Ull(sequence), text.c_str());
}

}  // namespace im
