#include "core/model/conversation/conversation_key.h"

#include <utility>

#include "core/foundation/enum/enum_texts.h"

namespace im {

namespace {

std::string OrderText(const ConversationKey& key) {
  return std::to_string(key.conversation_type) + "_" + key.conversation_id;
}

}  // namespace

ConversationKey::ConversationKey() = default;
ConversationKey::ConversationKey(int32_t conversation_type, std::string conversation_id)
    : conversation_type(conversation_type), conversation_id(std::move(conversation_id)) {}
ConversationKey::ConversationKey(const ConversationKey&) = default;
ConversationKey::ConversationKey(ConversationKey&&) noexcept = default;
ConversationKey& ConversationKey::operator=(const ConversationKey&) = default;
ConversationKey& ConversationKey::operator=(ConversationKey&&) noexcept = default;
ConversationKey::~ConversationKey() = default;

bool ConversationKey::operator<(const ConversationKey& other) const {
  return OrderText(*this) < OrderText(other);
}

bool ConversationKey::operator==(const ConversationKey& other) const {
  return conversation_type == other.conversation_type && conversation_id == other.conversation_id;
}

bool ConversationKey::IsValid() const { return conversation_type != 0 && !conversation_id.empty(); }

std::string ConversationKey::ToString() const {
  return ConversationTypeToString(conversation_type) + "_" + conversation_id;
}

}  // namespace im
