// Conversions between the engine's conversation records and the interface's
// conversation values, and of the receive options. Pure functions; any
// thread.
#ifndef NEROVA_API_CPP_CONVERT_CONVERSATION_CONVERT_H_
#define NEROVA_API_CPP_CONVERT_CONVERSATION_CONVERT_H_

#include <cstdint>
#include <string>
#include <vector>

#include "core/model/conversation/conversation.h"
#include "core/model/conversation/conversation_key.h"
#include "core/model/conversation_change/conversation_operation_result.h"
#include "nerova/V2KEVConversation.h"

// "c2c_" + user ID for type 1, "group_" + group ID for type 2, else empty.
std::string ConversationIDFor(int32_t engine_type, const std::string& user_id, const std::string& group_id);

// An interface conversation ID ("c2c_…" / "group_…") as an engine key; an ID
// with neither prefix gives an invalid key (type 0).
im::ConversationKey ConvertToIMConversationKey(const V2KEVString& conversation_id);

V2KEVConversation ConvertToV2KEVConversation(const im::Conversation& conversation);

NQV2KEVConversationOperationResultVector ConvertToNQV2KEVConversationOperationResultVector(
    const std::vector<im::ConversationOperationResult>& results);

// Engine 3 gives 2, 2 gives 1, anything else 0.
V2KEVReceiveMessageOpt ConvertToV2KEVReceiveMessageOpt(int32_t engine_option);
// Interface 0, 1, 2 give engine 1, 2, 3; anything else 0.
int32_t ConvertToIMReceiveMessageOpt(int32_t option);

#endif  // NEROVA_API_CPP_CONVERT_CONVERSATION_CONVERT_H_
