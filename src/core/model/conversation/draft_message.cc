/*
 * Makes a draft copyable on request through Clone, since its owned message rules out a plain copy,
 * and prints it without that message.
 */
#include "core/model/conversation/draft_message.h"

#include "core/model/internal/text_format.h"

namespace im {

DraftMessage::DraftMessage() = default;
DraftMessage::DraftMessage(DraftMessage&&) noexcept = default;
DraftMessage& DraftMessage::operator=(DraftMessage&&) noexcept = default;
DraftMessage::~DraftMessage() = default;

std::unique_ptr<DraftMessage> DraftMessage::Clone() const {
  auto copy = std::make_unique<DraftMessage>();
  // A null message stays null in the copy; otherwise each draft owns its own message.
  if (message) copy->message = message->Clone();
  copy->custom_info = custom_info;
  copy->edit_time = edit_time;
  return copy;
}

std::string DraftMessage::ToString() const {
  return internal::Format("edit_time:%llu|custom_info:%s", internal::Ull(edit_time), custom_info.c_str());
}

}  // namespace im
