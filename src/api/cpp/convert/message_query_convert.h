// Conversions of the message manager's query values into the engine's: the
// history option and the search parameter, with the refusals that belong to
// them. Pure functions; any thread (ConvertToIMMessage of a starting message
// reads the login user's ID from the engine).
#ifndef NEROVA_API_CPP_CONVERT_MESSAGE_QUERY_CONVERT_H_
#define NEROVA_API_CPP_CONVERT_MESSAGE_QUERY_CONVERT_H_

#include <cstdint>
#include <vector>

#include "core/model/history/message_list_get_option.h"
#include "core/model/search/message_search_param.h"
#include "core/model/search/message_search_result_item.h"
#include "nerova/V2KEVMessageQuery.h"

// Fills |out| from |option| and answers null, or answers the refusal text
// ("getType is invalid"; the conversation tests come before, in the
// manager). getType 1 and 2 read the cloud, 3 and 4 the local store (which
// alone takes the kind filter); 1 and 3 go to older messages. The starting
// point is lastMsg's key, else for a group a key holding only lastMsgSeq,
// else none.
const char* ConvertToIMMessageListGetOption(const V2KEVMessageListGetOption& option, im::MessageListGetOption* out);

// Fills |out| from |param| for a local or a cloud search and answers true,
// or answers false when conversationID names no conversation the search
// takes: a local search needs "c2c_<id>" or "group_<id>"; a cloud search
// also takes them with no ID ("c2c", "group_"), which then search every
// conversation. Empty sender IDs are dropped; every keyword is kept.
bool ConvertToIMMessageSearchParam(const V2KEVMessageSearchParam& param, bool cloud, im::MessageSearchParam* out);

// One item per engine item, in order: "c2c_" or "group_" before the ID for
// types 1 and 2, the bare ID otherwise; the engine's message count.
V2KEVMessageSearchResult ConvertToV2KEVMessageSearchResult(uint32_t total_count,
                                                           const std::vector<im::MessageSearchResultItem>& items);

#endif  // NEROVA_API_CPP_CONVERT_MESSAGE_QUERY_CONVERT_H_
