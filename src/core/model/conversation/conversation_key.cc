#include "core/model/conversation/conversation_key.h"

#include <charconv>
#include <string_view>
#include <utility>

#include "core/foundation/enum/enum_texts.h"

namespace im {

ConversationKey::ConversationKey() = default;
ConversationKey::ConversationKey(int32_t conversation_type, std::string conversation_id)
    : conversation_type(conversation_type), conversation_id(std::move(conversation_id)) {}
ConversationKey::ConversationKey(const ConversationKey&) = default;
ConversationKey::ConversationKey(ConversationKey&&) noexcept = default;
ConversationKey& ConversationKey::operator=(const ConversationKey&) = default;
ConversationKey& ConversationKey::operator=(ConversationKey&&) noexcept = default;
ConversationKey::~ConversationKey() = default;

bool ConversationKey::operator<(const ConversationKey& other) const {
  // The order of the texts "<type>_<id>", without building them: keys are compared
  // in every map and set of the conversation module, many times per
  // message. With equal types the texts share their head and the IDs
  // decide. Otherwise the heads ("<type>_") differ before either ends (a
  // head's "_" can only meet a digit of the other), so they decide alone.
  if (conversation_type == other.conversation_type) return conversation_id < other.conversation_id;
  char mine[16];
  char theirs[16];
  char* mine_end = std::to_chars(mine, mine + sizeof(mine) - 1, conversation_type).ptr;
  char* theirs_end = std::to_chars(theirs, theirs + sizeof(theirs) - 1, other.conversation_type).ptr;
  *mine_end++ = '_';
  *theirs_end++ = '_';
  return std::string_view(mine, static_cast<size_t>(mine_end - mine)) <
         std::string_view(theirs, static_cast<size_t>(theirs_end - theirs));
}

bool ConversationKey::operator==(const ConversationKey& other) const {
  return conversation_type == other.conversation_type && conversation_id == other.conversation_id;
}

bool ConversationKey::IsValid() const { return conversation_type != 0 && !conversation_id.empty(); }

std::string ConversationKey::ToString() const {
  return ConversationTypeToString(conversation_type) + "_" + conversation_id;
}

}  // namespace im
