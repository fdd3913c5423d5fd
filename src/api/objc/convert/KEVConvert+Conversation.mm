#include "api/objc/convert/KEVConvert+Conversation.h"

#include "api/objc/convert/KEVConvert+Message.h"
#include "api/objc/holder/KEVConversation.h"
#include "api/objc/holder/KEVGroupAtInfo.h"
#include "api/objc/value/V2KEVConversationListFilter.h"
#include "api/objc/value/V2KEVConversationOperationResult.h"

@implementation KEVConvert (Conversation)

+ (KEVConversation*)convertToOCConversation:(const im::Conversation*)conversation {
  if (conversation == nullptr) return nil;
  KEVConversation* holder = [[[KEVConversation alloc] init] autorelease];
  [holder setType:conversation->conversation_type];
  [holder setUserID:[self convertToOCString:conversation->user_id]];
  [holder setGroupID:[self convertToOCString:conversation->group_id]];
  [holder setGroupType:[self convertToOCString:conversation->group_type]];
  if (conversation->conversation_type == 1) {
    [holder setConversationID:[self conversationIDForType:1 targetID:conversation->user_id]];
    const std::string& name = !conversation->remark.empty()      ? conversation->remark
                              : !conversation->nick_name.empty() ? conversation->nick_name
                                                                 : conversation->user_id;
    [holder setShowName:[self convertToOCString:name]];
    [holder setFaceUrl:[self convertToOCString:conversation->c2c_face_url]];
  } else if (conversation->conversation_type == 2) {
    [holder setConversationID:[self conversationIDForType:2 targetID:conversation->group_id]];
    const std::string& name = !conversation->group_name.empty() ? conversation->group_name : conversation->group_id;
    [holder setShowName:[self convertToOCString:name]];
    [holder setFaceUrl:[self convertToOCString:conversation->group_face_url]];
  } else {
    [holder setConversationID:@""];
  }
  [holder setUnreadCount:conversation->unread_message_count];
  [holder setUserRecvOpt:conversation->c2c_receive_message_option];
  [holder setGroupRecvOpt:conversation->group_receive_message_option];
  [holder setGroupAtInfolist:[self convertToOCGroupAtInfoList:conversation->group_at_info_list]];
  [holder setLastMessage:[self convertToOCMessage:conversation->last_message.get()]];
  [holder setIsPinned:conversation->IsPlaceHead() ? YES : NO];
  [holder setOrderKey:conversation->active_time];
  [holder setCustomData:[self convertToOCData:conversation->custom_data]];
  [holder setMarkList:[self ConvertToOCNumber:conversation->mark_value]];
  [holder setConversationGroupIDList:[self ConvertToOCNumberArray:conversation->conversation_group_ids]];
  [holder setConversationGroupNameList:[self ConvertToOCStringArray:conversation->conversation_group_names]];
  [holder setC2cReadTimestamp:conversation->c2c_read_timestamp];
  [holder setGroupReadSequence:conversation->group_read_sequence];
  if (conversation->draft && !conversation->draft->custom_info.empty()) {
    [holder setDraftText:[self convertToOCString:conversation->draft->custom_info]];
    [holder setDraftTimestamp:[NSDate dateWithTimeIntervalSince1970:static_cast<NSTimeInterval>(
                                                                        conversation->draft->edit_time)]];
  }
  return holder;
}

+ (std::unique_ptr<im::Conversation>)convertToNativeConversation:(KEVConversation*)holder {
  auto conversation = std::make_unique<im::Conversation>();
  if (holder == nil || ![holder isKindOfClass:[KEVConversation class]]) return conversation;
  conversation->conversation_type = [holder type];
  conversation->user_id = [self convertToNativeString:[holder userID]];
  conversation->group_id = [self convertToNativeString:[holder groupID]];
  conversation->group_type = [self convertToNativeString:[holder groupType]];
  conversation->unread_message_count = [holder unreadCount];
  conversation->c2c_receive_message_option = [holder userRecvOpt];
  conversation->group_receive_message_option = [holder groupRecvOpt];
  if ([holder lastMessage] != nil) {
    std::unique_ptr<im::Message> last = [self convertToNativeMessage:[holder lastMessage]];
    conversation->SetLastMessage(std::shared_ptr<im::Message>(std::move(last)));
  }
  conversation->active_time = [holder orderKey];
  conversation->custom_data = [self convertToNativeData:[holder customData]];
  conversation->mark_value = [self ConvertToNativeNumber:[holder markList]];
  conversation->conversation_group_ids = [self ConvertToNativeNumberSet:[holder conversationGroupIDList]];
  conversation->conversation_group_names = [self ConvertToNativeStringSet:[holder conversationGroupNameList]];
  conversation->c2c_read_timestamp = [holder c2cReadTimestamp];
  conversation->group_read_sequence = [holder groupReadSequence];
  if ([holder draftText] != nil) {
    auto draft = std::make_unique<im::DraftMessage>();
    draft->custom_info = [self convertToNativeString:[holder draftText]];
    NSDate* edited = [holder draftTimestamp];
    if (edited != nil) {
      // Towards the app the edit time is seconds since 1970; a date before
      // 1970 has no such time, and one past the 64-bit range keeps the last.
      const NSTimeInterval seconds = [edited timeIntervalSince1970];
      if (seconds >= 18446744073709549568.0) {
        draft->edit_time = UINT64_MAX;
      } else if (seconds > 0) {
        draft->edit_time = static_cast<uint64_t>(seconds);
      }
    }
    conversation->draft = std::move(draft);
  }
  return conversation;
}

+ (NSArray*)convertToOCGroupAtInfoList:(std::vector<im::GroupAtInfo>)list {
  if (list.empty()) return nil;
  NSMutableArray* mentions = [NSMutableArray arrayWithCapacity:list.size()];
  for (const im::GroupAtInfo& entry : list) {
    KEVGroupAtInfo* mention = [[[KEVGroupAtInfo alloc] init] autorelease];
    [mention setSeq:entry.at_message_sequence];
    bool at_me = entry.at_types.count(1) != 0;
    bool at_all = entry.at_types.count(2) != 0;
    [mention setAtType:at_me && at_all ? 3 : at_all ? 2 : at_me ? 1 : 0];
    [mentions addObject:mention];
  }
  return mentions;
}

+ (NSArray*)convertToOCConversationOperationResult:(const std::vector<im::ConversationOperationResult>*)results {
  NSMutableArray* list = [NSMutableArray array];
  if (results == nullptr) return [NSArray array];
  for (const im::ConversationOperationResult& result : *results) {
    V2KEVConversationOperationResult* item = [[[V2KEVConversationOperationResult alloc] init] autorelease];
    [item setResultCode:static_cast<NSInteger>(result.result_code)];
    [item setResultInfo:[self convertToOCString:result.result_info]];
    const im::ConversationItem& conversation = result.conversation_item;
    if (conversation.conversation_type == 1 || conversation.conversation_type == 2) {
      const std::string& target = conversation.conversation_type == 1 ? conversation.user_id : conversation.group_id;
      [item setConversationID:[self conversationIDForType:conversation.conversation_type targetID:target]];
    }
    [list addObject:item];
  }
  return [[list copy] autorelease];
}

+ (im::ConversationListFilter)convertToNativeConversationListFilter:(V2KEVConversationListFilter*)filter {
  im::ConversationListFilter native;
  if (filter == nil || ![filter isKindOfClass:[V2KEVConversationListFilter class]]) return native;
  NSInteger type = [filter type];
  native.conversation_type = type == 1 || type == 2 ? static_cast<int32_t>(type) : 0;
  native.conversation_group_name = [self convertToNativeString:[filter conversationGroup]];
  native.mark_type = [filter markType];
  native.has_unread_count = [filter hasUnreadCount];
  native.has_group_at_info = [filter hasGroupAtInfo];
  return native;
}

+ (V2KEVConversationListFilter*)convertToOcConversationListFilter:(const im::ConversationListFilter*)filter {
  V2KEVConversationListFilter* result = [[[V2KEVConversationListFilter alloc] init] autorelease];
  if (filter == nullptr) return result;
  [result setType:[self convertToOCConversationType:filter->conversation_type]];
  [result setConversationGroup:[self convertToOCString:filter->conversation_group_name]];
  [result setMarkType:filter->mark_type];
  [result setHasUnreadCount:filter->has_unread_count];
  [result setHasGroupAtInfo:filter->has_group_at_info];
  return result;
}

+ (NSArray*)ConvertToOCNumberArray:(const std::set<uint64_t>&)numbers {
  NSMutableArray* list = [NSMutableArray arrayWithCapacity:numbers.size()];
  for (uint64_t number : numbers) [list addObject:[NSNumber numberWithUnsignedLongLong:number]];
  return [[list copy] autorelease];
}

+ (NSArray*)ConvertToOCStringArray:(const std::set<std::string>&)strings {
  NSMutableArray* list = [NSMutableArray arrayWithCapacity:strings.size()];
  for (const std::string& text : strings) {
    // An empty name cannot sit in an array as nil: it is left out.
    NSString* converted = [self convertToOCString:text];
    if (converted != nil) [list addObject:converted];
  }
  return [[list copy] autorelease];
}

@end
