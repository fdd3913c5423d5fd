#include "api/objc/value/V2KEVMessage.h"

#include <memory>

#include "api/objc/KEVClassCache.h"
#include "api/objc/KEVConvert.h"
#include "api/objc/convert/KEVConvert+Message.h"
#include "api/objc/convert/KEVConvert+Properties.h"
#include "api/objc/holder/KEVElem.h"
#include "api/objc/holder/KEVMessage.h"
#include "api/objc/holder/KEVUserFullInfo.h"
#include "api/objc/value/V2KEVCustomElem.h"
#include "api/objc/value/V2KEVFaceElem.h"
#include "api/objc/value/V2KEVFileElem.h"
#include "api/objc/value/V2KEVGroupTipsElem.h"
#include "api/objc/value/V2KEVImageElem.h"
#include "api/objc/value/V2KEVLocationElem.h"
#include "api/objc/value/V2KEVMergerElem.h"
#include "api/objc/value/V2KEVOfflinePushInfo.h"
#include "api/objc/value/V2KEVSoundElem.h"
#include "api/objc/value/V2KEVTextElem.h"
#include "api/objc/value/V2KEVUserFullInfo.h"
#include "api/objc/value/V2KEVVideoElem.h"
#include "core/engine/im_engine.h"

@implementation V2KEVMessage

- (instancetype)init {
  KEVMessage* holder = [[KEVMessage alloc] init];
  self = [self initWithMessage:holder];
  [holder release];
  return self;
}

- (instancetype)initWithMessage:(KEVMessage*)message {
  self = [super init];
  if (self == nil) return nil;
  if (message != nil) _message = [message retain];
  return self;
}

V2KEVMessage* KEVNewMessageViewTaking(KEVMessage* holder) {
  V2KEVMessage* view = [[KEV_CLASS(V2KEVMessage) alloc] initWithMessage:nil];
  if (view == nil) {
    if (holder != nil) [holder release];
    return nil;
  }
  view->_message = holder;
  return view;
}

- (void)dealloc {
  [_message release];
  [super dealloc];
}

- (KEVMessage*)getMessage {
  return _message;
}

- (NSString*)msgID {
  return [_message msgID];
}

- (NSDate*)timestamp {
  uint64_t seconds = [_message serverTime] != 0 ? [_message serverTime] : [_message clientTime];
  return [NSDate dateWithTimeIntervalSince1970:static_cast<NSTimeInterval>(seconds)];
}

- (NSString*)sender {
  return [_message sender];
}

- (NSString*)nickName {
  return [_message nickName];
}

- (NSString*)friendRemark {
  return [_message friendRemark];
}

- (NSString*)nameCard {
  return [_message nameCard];
}

- (NSString*)faceURL {
  return [_message faceURL];
}

- (NSString*)groupID {
  return [_message groupID];
}

- (NSString*)userID {
  if ([_message nativeMessageType] != 1) return nil;
  return [_message isSelf] ? [_message receiver] : [_message sender];
}

- (uint64_t)seq {
  return [_message sequence];
}

- (uint64_t)random {
  return [_message random];
}

- (NSInteger)status {
  return [_message nativeStatus];
}

- (BOOL)isSelf {
  return [_message isSelf];
}

- (BOOL)isRead {
  if (_message == nil) return NO;
  if ([_message isRead]) return YES;
  BOOL read = im::IMEngine::GetInstance()->IsMessageSelfRead([_message getMessageKey]) ? YES : NO;
  [_message setIsRead:read];
  return read;
}

- (BOOL)isPeerRead {
  if (_message == nil) return NO;
  int status = [_message nativeStatus];
  if (status == 1 || status == 3 || status == 5) return NO;
  if ([_message isPeerRead]) return YES;
  BOOL read = im::IMEngine::GetInstance()->IsMessagePeerRead([_message getMessageKey]) ? YES : NO;
  [_message setIsPeerRead:read];
  return read;
}

- (BOOL)needReadReceipt {
  return [_message needReadReceipt];
}

- (void)setNeedReadReceipt:(BOOL)value {
  [_message setNeedReadReceipt:value];
}

- (BOOL)supportMessageExtension {
  return [_message supportMessageExtension];
}

- (void)setSupportMessageExtension:(BOOL)value {
  [_message setSupportMessageExtension:value];
}

- (BOOL)isBroadcastMessage {
  return [_message isBroadcastMessage];
}

- (NSInteger)priority {
  return [KEVConvert convertToOCPriority:[_message nativePriority]];
}

- (NSMutableArray*)groupAtUserList {
  return [_message atUserList];
}

- (NSInteger)elemType {
  KEVElem* first = [_message elementAtIndex:0];
  if (first == nil) return 0;
  int type = [first nativeElementType];
  return type >= 1 && type <= 10 ? type : 0;
}

// The first element wrapped as |view| when it is of |type|, else nil.
- (id)firstElementOfType:(int)type view:(Class)view {
  KEVElem* first = KEVMessageElementAt(_message, 0);
  if (first == nil || KEVElemType(first) != type) return nil;
  return [[[view alloc] initWithElement:first] autorelease];
}

- (V2KEVTextElem*)textElem {
  return [self firstElementOfType:1 view:KEV_CLASS(V2KEVTextElem)];
}

- (V2KEVCustomElem*)customElem {
  return [self firstElementOfType:2 view:KEV_CLASS(V2KEVCustomElem)];
}

- (V2KEVImageElem*)imageElem {
  return [self firstElementOfType:3 view:KEV_CLASS(V2KEVImageElem)];
}

- (V2KEVSoundElem*)soundElem {
  return [self firstElementOfType:4 view:KEV_CLASS(V2KEVSoundElem)];
}

- (V2KEVVideoElem*)videoElem {
  return [self firstElementOfType:5 view:KEV_CLASS(V2KEVVideoElem)];
}

- (V2KEVFileElem*)fileElem {
  return [self firstElementOfType:6 view:KEV_CLASS(V2KEVFileElem)];
}

- (V2KEVLocationElem*)locationElem {
  return [self firstElementOfType:7 view:KEV_CLASS(V2KEVLocationElem)];
}

- (V2KEVFaceElem*)faceElem {
  return [self firstElementOfType:8 view:KEV_CLASS(V2KEVFaceElem)];
}

- (V2KEVGroupTipsElem*)groupTipsElem {
  return [self firstElementOfType:9 view:KEV_CLASS(V2KEVGroupTipsElem)];
}

- (V2KEVMergerElem*)mergerElem {
  return [self firstElementOfType:10 view:KEV_CLASS(V2KEVMergerElem)];
}

// Writes the holder's local custom fields to the stored message; the answer
// is not reported.
- (void)updateStoredMessage {
  std::unique_ptr<im::Message> native = [KEVConvert convertToNativeMessage:_message];
  if (!native) return;
  im::IMEngine::GetInstance()->UpdateLocalMessageContent(std::move(native), [](int32_t, const std::string&) {});
}

- (NSData*)localCustomData {
  return [_message localCustomData];
}

- (void)setLocalCustomData:(NSData*)data {
  if (data == nil || ![data isKindOfClass:[NSData class]]) return;
  NSData* current = [_message localCustomData];
  if (current != nil && [current isEqualToData:data]) return;
  [_message setLocalCustomData:data];
  [self updateStoredMessage];
}

- (int)localCustomInt {
  return [_message localCustomInt];
}

- (void)setLocalCustomInt:(int)value {
  if (value == [_message localCustomInt]) return;
  [_message setLocalCustomInt:value];
  [self updateStoredMessage];
}

- (NSData*)cloudCustomData {
  return [_message cloudCustomData];
}

- (void)setCloudCustomData:(NSData*)data {
  [_message setCloudCustomData:[data isKindOfClass:[NSData class]] ? data : nil];
}

- (BOOL)isExcludedFromUnreadCount {
  return [_message excludedFromUnreadCount];
}

- (void)setIsExcludedFromUnreadCount:(BOOL)value {
  [_message setExcludedFromUnreadCount:value];
}

- (BOOL)isExcludedFromLastMessage {
  return [_message excludedFromLastMessage];
}

- (void)setIsExcludedFromLastMessage:(BOOL)value {
  [_message setExcludedFromLastMessage:value];
}

- (BOOL)isExcludedFromContentModeration {
  return [_message excludedFromContentModeration];
}

- (void)setIsExcludedFromContentModeration:(BOOL)value {
  [_message setExcludedFromContentModeration:value];
}

- (BOOL)hasRiskContent {
  return [_message hasRiskContent];
}

- (V2KEVOfflinePushInfo*)offlinePushInfo {
  return [[[V2KEVOfflinePushInfo alloc] initWithOfflinePushInfo:[_message offlinePushInfo]] autorelease];
}

- (V2KEVUserFullInfo*)revokerInfo {
  KEVUserFullInfo* revoker = [_message revokerInfo];
  if ([_message nativeStatus] != 6 || [[revoker userID] length] == 0) return nil;
  return [[[V2KEVUserFullInfo alloc] initWithUserFullInfo:revoker] autorelease];
}

- (NSString*)revokeReason {
  return [_message nativeStatus] == 6 ? [_message revokeReason] : nil;
}

- (NSString*)description {
  return KEVDescribe(self, {"msgID", "timestamp", "sender", "nickName", "friendRemark", "nameCard", "faceURL",
                            "groupID", "userID", "seq", "random", "status", "isSelf", "isRead", "isPeerRead",
                            "needReadReceipt", "supportMessageExtension", "isBroadcastMessage", "priority",
                            "groupAtUserList", "elemType", "textElem", "customElem", "imageElem", "soundElem",
                            "videoElem", "fileElem", "locationElem", "faceElem", "groupTipsElem", "mergerElem",
                            "localCustomData", "localCustomInt", "cloudCustomData", "isExcludedFromUnreadCount",
                            "isExcludedFromLastMessage", "isExcludedFromContentModeration", "hasRiskContent",
                            "offlinePushInfo", "revokerInfo", "revokeReason"});
}

@end
