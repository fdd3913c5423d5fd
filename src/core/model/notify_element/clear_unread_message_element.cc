/*
 * Builds, clones and prints the notice that unread counts were cleared, with a cap on how many
 * groups the text lists.
 */
#include "core/model/notify_element/clear_unread_message_element.h"

#include "core/model/internal/text_format.h"

namespace im {

ClearUnreadMessageElement::ClearUnreadMessageElement() { element_type = 0; }
ClearUnreadMessageElement::ClearUnreadMessageElement(const ClearUnreadMessageElement&) = default;
ClearUnreadMessageElement::ClearUnreadMessageElement(ClearUnreadMessageElement&&) noexcept = default;
ClearUnreadMessageElement& ClearUnreadMessageElement::operator=(const ClearUnreadMessageElement&) = default;
ClearUnreadMessageElement& ClearUnreadMessageElement::operator=(ClearUnreadMessageElement&&) noexcept = default;
ClearUnreadMessageElement::~ClearUnreadMessageElement() = default;

std::unique_ptr<MessageBaseElement> ClearUnreadMessageElement::Clone() const { return std::make_unique<ClearUnreadMessageElement>(*this); }

std::string ClearUnreadMessageElement::ToString() const {
  std::string entries;
  size_t written = 0;
  for (const auto& [group, sequence] : group_latest_sequence_map) {
    // The cap is tested before an entry is added, so ten groups print in full and an eleventh adds
    // only "...". The map is sorted by group ID, so the entries shown are the lowest IDs, not the
    // latest ones.
    if (written == 10) {
      entries += "...";
      break;
    }
    // Each entry ends with a comma, the last one too: g1 at 5 and g2 at 7 give "g1:5,g2:7,".
    entries += group + ":" + std::to_string(sequence) + ",";
    ++written;
  }
  return internal::Format(
      "[clear_unread_message] clear_c2c_unread_message:%d|clear_group_unread_message:%d|"
      "group_latest_sequence_map:<%s>",
      clear_c2c_unread_message ? 1 : 0, clear_group_unread_message ? 1 : 0, entries.c_str());
}

}  // namespace im
