// KEVConvert (Conversation): conversation holders (KEVConversation) from the
// engine's conversations, their @-mentions, the per-conversation results of
// batch operations, and the conversation list filter in both directions.
// Stateless; any thread; results are autoreleased.
#ifndef NEROVA_API_OBJC_CONVERT_KEV_CONVERT_CONVERSATION_H_
#define NEROVA_API_OBJC_CONVERT_KEV_CONVERT_CONVERSATION_H_

#import <Foundation/Foundation.h>

#include <memory>
#include <vector>

#include "api/objc/KEVConvert.h"
#include "core/model/conversation/conversation.h"
#include "core/model/conversation/conversation_list_filter.h"
#include "core/model/conversation_change/conversation_operation_result.h"
#include "core/model/group/group_at_info.h"

@class KEVConversation;
@class V2KEVConversationListFilter;

@interface KEVConvert (Conversation)

// nil for a null conversation.
+ (KEVConversation*)convertToOCConversation:(const im::Conversation*)conversation;
// The engine's conversation of a holder (a default one for nil): what the
// holder keeps of the engine's record, without its display texts, its pin
// flag (which orderKey carries) and its @-mentions. The draft's edit time is
// read from draftTimestamp in whole seconds since 1970, as it was written.
+ (std::unique_ptr<im::Conversation>)convertToNativeConversation:(KEVConversation*)holder;
// Array of KEVGroupAtInfo; nil for an empty list.
+ (NSArray*)convertToOCGroupAtInfoList:(std::vector<im::GroupAtInfo>)list;
// Array of V2KEVConversationOperationResult, in the engine's order.
+ (NSArray*)convertToOCConversationOperationResult:(const std::vector<im::ConversationOperationResult>*)results;
// A nil filter (or another class) gives a fresh filter, which matches all.
+ (im::ConversationListFilter)convertToNativeConversationListFilter:(V2KEVConversationListFilter*)filter;
+ (V2KEVConversationListFilter*)convertToOcConversationListFilter:(const im::ConversationListFilter*)filter;

// The conversation-group IDs and names of a conversation.
+ (NSArray*)ConvertToOCNumberArray:(const std::set<uint64_t>&)numbers;
+ (NSArray*)ConvertToOCStringArray:(const std::set<std::string>&)strings;

@end

#endif  // NEROVA_API_OBJC_CONVERT_KEV_CONVERT_CONVERSATION_H_
