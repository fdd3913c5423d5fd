// The engine's numbering of the conversation types, which a message's
// native type uses too. Any thread.
#ifndef NEROVA_API_OBJC_KEV_CONVERSATION_TYPES_H_
#define NEROVA_API_OBJC_KEV_CONVERSATION_TYPES_H_

#include <cstdint>

constexpr int32_t kKEVC2CConversation = 1;
constexpr int32_t kKEVGroupConversation = 2;

#endif  // NEROVA_API_OBJC_KEV_CONVERSATION_TYPES_H_
