// Conversions between the engine's conversation records and the interface's
// conversation values, and of the receive options. Pure functions; any
// thread.
#ifndef NEROVA_API_CPP_CONVERT_CONVERSATION_CONVERT_H_
#define NEROVA_API_CPP_CONVERT_CONVERSATION_CONVERT_H_

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/model/conversation/conversation.h"
#include "core/model/conversation/conversation_key.h"
#include "core/model/conversation/conversation_list_filter.h"
#include "core/model/conversation_change/conversation_operation_result.h"
#include "nerova/V2KEVConversation.h"

// "c2c_" + user ID for type 1, "group_" + group ID for type 2, else empty.
std::string ConversationIDFor(int32_t engine_type, const std::string& user_id, const std::string& group_id);

// An interface conversation ID as an engine key: "c2c_<id>" gives type 1,
// "group_<id>" type 2 (the ID may be empty); "c2c" and "group" alone give
// types 1 and 2 with an empty ID; any other text type 0 and the empty text
// type 3, both with an empty ID.
im::ConversationKey ConvertToIMConversationKey(const V2KEVString& conversation_id);
// One key per ID, in order; every ID yields an entry.
std::vector<im::ConversationKey> ConvertToIMConversationKeyList(const NQV2KEVStringVector& conversation_ids);

// Types 1 and 2 pass, any other becomes 0 (any type); the group name, mark
// type and both flags are copied. Paging fields stay 0.
im::ConversationListFilter ConvertToIMConversationListFilter(const V2KEVConversationListFilter& filter);
V2KEVConversationListFilter ConvertToV2KEVConversationListFilter(const im::ConversationListFilter& filter);

V2KEVConversation ConvertToV2KEVConversation(const im::Conversation& conversation);
// Each record converted and appended in the list's order; null entries are
// skipped.
NQV2KEVConversationVector ConvertToNQV2KEVConversationVector(
    const std::vector<std::shared_ptr<im::Conversation>>& conversations);
NQV2KEVConversationVector ConvertToNQV2KEVConversationVector(
    const std::vector<std::unique_ptr<im::Conversation>>& conversations);
// "c2c_" + the ID for type 1, "group_" + the ID for every other type.
NQV2KEVStringVector ConvertToConversationIDList(const std::vector<im::ConversationKey>& keys);

NQV2KEVConversationOperationResultVector ConvertToNQV2KEVConversationOperationResultVector(
    const std::vector<im::ConversationOperationResult>& results);

// Engine 3 gives 2, 2 gives 1, anything else 0.
V2KEVReceiveMessageOpt ConvertToV2KEVReceiveMessageOpt(int32_t engine_option);
// Interface 0, 1, 2 give engine 1, 2, 3; anything else 0.
int32_t ConvertToIMReceiveMessageOpt(int32_t option);

#endif  // NEROVA_API_CPP_CONVERT_CONVERSATION_CONVERT_H_
