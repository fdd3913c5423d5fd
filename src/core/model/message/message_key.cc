/*
 * Compares message keys and writes the unique ID of a message. Both comparisons share one field
 * list, while the ID uses other fields, the sender among them. Message calls the static writer
 * directly, so it can get an ID without building a key.
 */
#include "core/model/message/message_key.h"

#include <algorithm>
#include <charconv>
#include <tuple>

#include "core/foundation/enum/enum_texts.h"
#include "core/model/internal/text_format.h"

namespace im {

namespace {

// The fields that identify a message for both == and <, in comparison order.
auto IdentityTie(const MessageKey& k) {
  // The tuple holds references into the key, so comparing copies no strings, but it must not
  // outlive the key. A change here alters == and < together.
  return std::tie(k.sequence, k.random, k.receiver_user_id, k.group_id, k.message_type,
                  k.client_time, k.server_time, k.is_message_sender);
}

}  // namespace

MessageKey::MessageKey() = default;
MessageKey::MessageKey(const MessageKey&) = default;
MessageKey::MessageKey(MessageKey&&) noexcept = default;
MessageKey& MessageKey::operator=(const MessageKey&) = default;
MessageKey& MessageKey::operator=(MessageKey&&) noexcept = default;
MessageKey::~MessageKey() = default;

bool MessageKey::IsValid() const {
  return message_type != 0 && !sender_user_id.empty() && client_time != 0;
}

std::string MessageKey::GetMessageUniqueID() const {
  std::string id(UniqueIDCapacity(sender_user_id), '\0');
  id.resize(WriteUniqueID(sender_user_id, sender_tiny_id, client_time, random, id.data()));
  return id;
}

size_t MessageKey::UniqueIDCapacity(const std::string& sender_user_id) {
  // The sender part (a user ID, or at most 20 digits), then two "-" and two
  // numbers of at most 20 digits each.
  constexpr size_t kDigits = 20;
  // For "bob" this is 20 + 2 + 40 = 62, since the largest 64-bit number has 20 digits.
  return std::max(sender_user_id.size(), kDigits) + 2 + 2 * kDigits;
}

size_t MessageKey::WriteUniqueID(const std::string& sender_user_id, uint64_t sender_tiny_id, uint64_t client_time,
                                 uint64_t random, char* out) {
  char* const begin = out;
  constexpr size_t kDigits = 20;
  if (sender_tiny_id != 0) {
    // Twenty characters fit any 64-bit value, so the conversion cannot fail and only the end
    // pointer is used.
    out = std::to_chars(out, out + kDigits, sender_tiny_id).ptr;
  } else {
    out = std::copy(sender_user_id.begin(), sender_user_id.end(), out);
  }
  *out++ = '-';
  out = std::to_chars(out, out + kDigits, client_time).ptr;
  *out++ = '-';
  out = std::to_chars(out, out + kDigits, random).ptr;
  return static_cast<size_t>(out - begin);
}

bool MessageKey::operator<(const MessageKey& other) const {
  // The first differing field decides, so keys sort by sequence, then random, and only then by
  // receiver and the rest.
  return IdentityTie(*this) < IdentityTie(other);
}

bool MessageKey::operator==(const MessageKey& other) const {
  return IdentityTie(*this) == IdentityTie(other);
}

std::string MessageKey::ToString() const {
  return internal::Format(
      "message_type:%s|is_message_sender:%s|sender_user_id:%s|sender_tiny_id:%llu|"
      "receiver_user_id:%s|receiver_tiny_id:%llu|group_id:%s|client_time:%llu|server_time:%llu|"
      "sequence:%llu|random:%llu",
      MessageTypeToString(message_type).c_str(), BoolToString(is_message_sender).c_str(),
      sender_user_id.c_str(), internal::Ull(sender_tiny_id), receiver_user_id.c_str(),
      internal::Ull(receiver_tiny_id), group_id.c_str(), internal::Ull(client_time),
      internal::Ull(server_time), internal::Ull(sequence), internal::Ull(random));
}

}  // namespace im
