// The callback shapes of the im::IMEngine facade: a function object whose
// first two arguments are the code (0 for success) and an English message,
// followed by the result where the operation has one. The engine calls each
// at most once, on its logic thread; an empty one is never called.
#ifndef NEROVA_CORE_ENGINE_IM_ENGINE_CALLBACKS_H_
#define NEROVA_CORE_ENGINE_IM_ENGINE_CALLBACKS_H_

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/model/conversation/conversation.h"
#include "core/model/conversation/conversation_list_filter.h"

namespace im {

using IMCallback = std::function<void(int32_t code, const std::string& message)>;

template <typename T>
using IMValueCallback = std::function<void(int32_t code, const std::string& message, const T& value)>;

// A page of the conversation list: the conversations, the cursor of the
// next page and whether this was the last one.
using IMConversationPageCallback =
    std::function<void(int32_t code, const std::string& message,
                       const std::vector<std::unique_ptr<Conversation>>& conversations, uint64_t next_sequence,
                       bool is_finished)>;
// The total unread count of the filter.
using IMUnreadCountCallback = std::function<void(int32_t code, const std::string& message,
                                                 const ConversationListFilter& filter, uint64_t count)>;

}  // namespace im

#endif  // NEROVA_CORE_ENGINE_IM_ENGINE_CALLBACKS_H_
