#include "api/objc/convert/KEVConvert+Message.h"

#include "api/objc/KEVClassCache.h"
#include "api/objc/convert/KEVConvert+Element.h"
#include "api/objc/convert/KEVConvert+User.h"
#include "api/objc/holder/KEVElem.h"
#include "api/objc/holder/KEVMessage.h"
#include "api/objc/holder/KEVOfflinePushInfo.h"
#include "api/objc/value/V2KEVMessage.h"

@implementation KEVConvert (Message)

+ (KEVMessage*)convertToOCMessage:(const im::Message*)message {
  if (message == nullptr) return nil;
  return [[[KEV_CLASS(KEVMessage) alloc] initWithNativeMessage:message] autorelease];
}

+ (std::unique_ptr<im::Message>)convertToNativeMessage:(KEVMessage*)holder {
  if (holder == nil || ![holder isKindOfClass:[KEVMessage class]]) return nullptr;
  auto message = std::make_unique<im::Message>();
  message->message_type = [holder nativeMessageType];
  message->message_version = [holder nativeMessageVersion];
  message->sequence = [holder sequence];
  message->random = [holder random];
  message->client_time = [holder clientTime];
  message->server_time = [holder serverTime];
  message->sender_user_id = [self convertToNativeString:[holder sender]];
  message->sender_tiny_id = [holder senderTinyID];
  message->sender_user_info.nick_name = [self convertToNativeString:[holder nickName]];
  message->sender_user_info.remark = [self convertToNativeString:[holder friendRemark]];
  message->sender_group_member_info.name_card = [self convertToNativeString:[holder nameCard]];
  message->sender_user_info.face_url = [self convertToNativeString:[holder faceURL]];
  message->receiver_user_id = [self convertToNativeString:[holder receiver]];
  message->receiver_tiny_id = [holder receiverTinyID];
  message->group_id = [self convertToNativeString:[holder groupID]];
  message->message_status = [holder nativeStatus];
  message->message_priority = [holder nativePriority];
  message->is_forward = [holder isForward];
  message->is_message_sender = [holder isSelf];
  message->is_self_read = [holder isRead];
  message->is_peer_read = [holder isPeerRead];
  message->receipt_peer_read = [holder receiptPeerRead];
  message->need_read_receipt = [holder needReadReceipt];
  message->has_sent_receipt = [holder hasSentReceipt];
  message->receipt_read_count = [holder receiptReadCount];
  message->receipt_unread_count = [holder receiptUnreadCount];
  message->support_message_extension = [holder supportMessageExtension];
  message->SetOnlineOnly([holder IsOnlineOnly]);
  NSUInteger count = [[holder elements] count];
  for (NSUInteger i = 0; i < count; ++i) {
    id element = [holder elementAtIndex:i];
    // An app may have put anything into the mutable element list: what is
    // not an element holder becomes a bare element, keeping the positions.
    message->message_elements.push_back([element isKindOfClass:[KEVElem class]]
                                            ? [self convertToNativeElement:element]
                                            : [self convertToNativeBaseElement:nil]);
  }
  message->local_custom_string = [self convertToNativeData:[holder localCustomData]];
  message->local_custom_number = [holder localCustomInt];
  message->cloud_custom_data = [self convertToNativeData:[holder cloudCustomData]];
  message->excluded_from_unread_count = [holder excludedFromUnreadCount];
  message->excluded_from_last_message = [holder excludedFromLastMessage];
  message->excluded_from_content_moderation = [holder excludedFromContentModeration];
  KEVOfflinePushInfo* push = [holder offlinePushInfo];
  message->has_offline_push_info = push != nil;
  if (push != nil) message->offline_push_info = [self convertToNativeOfflinePushInfo:push];
  message->group_at_info_list = [self convertToNativeGroupAtInfo:[holder atUserList]];
  message->target_group_member_user_id_list =
      [self convertToNativeTargetGroupMemberList:[holder targetGroupMemberList]];
  return message;
}

+ (NSMutableArray*)convertToOCGroupAtInfo:(const std::vector<im::MessageGroupAtInfo>*)list {
  if (list == nullptr || list->empty()) return nil;
  NSMutableArray* users = [NSMutableArray arrayWithCapacity:list->size()];
  for (const im::MessageGroupAtInfo& entry : *list) {
    if (entry.is_at_all) {
      [users addObject:kNerova_MesssageAtALL];
    } else if (!entry.user_id.empty()) {
      NSString* user = [self convertToOCString:entry.user_id];
      if (user != nil) [users addObject:user];
    }
  }
  return [users count] != 0 ? users : nil;
}

+ (std::vector<im::MessageGroupAtInfo>)convertToNativeGroupAtInfo:(id)list {
  std::vector<im::MessageGroupAtInfo> entries;
  if (![list isKindOfClass:[NSArray class]]) return entries;
  for (id user in (NSArray*)list) {
    if (![user isKindOfClass:[NSString class]] || [(NSString*)user length] == 0) continue;
    im::MessageGroupAtInfo entry;
    if ([user isEqualToString:kNerova_MesssageAtALL]) {
      entry.is_at_all = true;
    } else {
      entry.user_id = [self convertToNativeString:user];
    }
    entries.push_back(std::move(entry));
  }
  return entries;
}

+ (NSMutableArray*)convertToOCTargetGroupMemberList:(const std::vector<std::string>*)list {
  NSMutableArray* users = [KEV_CLASS(NSMutableArray) array];
  if (list == nullptr) return users;
  for (const std::string& user : *list) {
    NSString* text = [self convertToOCString:user];
    if (text != nil) [users addObject:text];
  }
  return users;
}

+ (std::vector<std::string>)convertToNativeTargetGroupMemberList:(id)list {
  std::vector<std::string> users;
  if (![list isKindOfClass:[NSArray class]]) return users;
  for (id user in (NSArray*)list) {
    std::string text = [self convertToNativeString:user];
    if (!text.empty()) users.push_back(std::move(text));
  }
  return users;
}

@end
