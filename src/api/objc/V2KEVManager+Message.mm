#include "api/objc/V2KEVManager+Message.h"

#include <memory>
#include <string>

#include "api/objc/KEVArgumentChecks.h"
#include "api/objc/KEVBlock.h"
#include "api/objc/KEVConvert.h"
#include "api/objc/KEVEngineObserver.h"
#include "api/objc/KEVMainQueue.h"
#include "api/objc/KEVResultCallback.h"
#include "api/objc/KEVRetained.h"
#include "api/objc/KEVScopedPool.h"
#include "api/objc/V2KEVManager+DoruUsage.h"
#include "api/objc/V2KEVManager+Internal.h"
#include "api/objc/convert/KEVConvert+Element.h"
#include "api/objc/convert/KEVConvert+Message.h"
#include "api/objc/holder/KEVCustomElem.h"
#include "api/objc/holder/KEVElem.h"
#include "api/objc/holder/KEVFaceElem.h"
#include "api/objc/holder/KEVFileElem.h"
#include "api/objc/holder/KEVImageElem.h"
#include "api/objc/holder/KEVLocationElem.h"
#include "api/objc/holder/KEVMergerElem.h"
#include "api/objc/holder/KEVMessage.h"
#include "api/objc/holder/KEVSoundElem.h"
#include "api/objc/holder/KEVTextElem.h"
#include "api/objc/holder/KEVVideoElem.h"
#include "api/objc/operation/KEVStampGate.h"
#include "api/objc/value/V2KEVMessage.h"
#include "api/objc/value/V2KEVOfflinePushInfo.h"
#include "core/engine/im_engine.h"

namespace {

constexpr NSUInteger kMaxMergedMessages = 300;
constexpr NSUInteger kMaxAbstracts = 5;
constexpr NSUInteger kMaxAbstractLength = 100;

void LogMessageError(const char* function, int line, NSString* text) {
  im::IMEngine::GetInstance()->WriteLog(im::kLogLevelError, "V2KEVManager+Message", function, line,
                                        [KEVConvert convertToNativeString:text]);
}

// The path names a file that exists (a path of another class never does).
bool FileExists(id path) {
  return KEVIsNonEmptyString(path) && [[NSFileManager defaultManager] fileExistsAtPath:(NSString*)path];
}

// A non-empty array of non-empty user IDs.
bool IsUserList(id list) {
  if (!KEVIsArrayOf(list, [NSString class]) || [(NSArray*)list count] == 0) return false;
  for (NSString* user in (NSArray*)list) {
    if ([user length] == 0) return false;
  }
  return true;
}

// A new message around |element|, as the app receives it.
V2KEVMessage* NewMessage(KEVElem* element) {
  KEVMessage* holder = [[[KEVMessage alloc] init] autorelease];
  [holder addElement:element];
  return [[[V2KEVMessage alloc] initWithMessage:holder] autorelease];
}

// The reason a message may not be merged or forwarded, or nil.
NSString* RelayRefusal(V2KEVMessage* message) {
  if ([message status] != V2KEV_MSG_STATUS_SEND_SUCC) return @"message status must be V2KEV_MSG_STATUS_SEND_SUCC";
  if ([message elemType] == 9) return @"group tips message is not support";
  return nil;
}

// The reason |list| may not be a message's @ list, or nil. The message keeps
// the list itself, which the app may still change: it must be mutable.
NSString* AtUserListRefusal(id list) {
  if (!KEVIsArray(list) || [(NSArray*)list count] == 0) return @"atUserList is empty";
  if (!KEVIsKind(list, [NSMutableArray class]) || !KEVIsArrayOf(list, [NSString class])) {
    return @"atUserList is invalid";
  }
  return nil;
}

// Where a text longer than kMaxAbstractLength is cut: before the character
// that crosses the limit, never between the two halves of a surrogate pair
// (a lone half has no UTF-8 form, and converting it for the engine raises).
NSUInteger AbstractCut(NSString* text) {
  const unichar last = [text characterAtIndex:kMaxAbstractLength - 1];
  const bool high_surrogate = last >= 0xD800 && last <= 0xDBFF;
  return high_surrogate ? kMaxAbstractLength - 1 : kMaxAbstractLength;
}

uint32_t Percent(uint32_t current, uint32_t total) {
  if (total == 0) return 0;
  return static_cast<uint32_t>(static_cast<float>(current) * 100.0f / static_cast<float>(total));
}

}  // namespace

@implementation V2KEVManager (Message)

- (void)addAdvancedMsgListener:(id<V2KEVAdvancedMsgListener>)listener {
  if (!KEVIsKind(listener, [NSObject class])) return;
  [self engineObserver]->AddAdvancedMsgListener(listener);
}

- (void)removeAdvancedMsgListener:(id<V2KEVAdvancedMsgListener>)listener {
  if (!KEVIsKind(listener, [NSObject class])) return;
  [self engineObserver]->RemoveAdvancedMsgListener(listener);
}

// ---- Creation ----

- (V2KEVMessage*)createTextMessage:(NSString*)text {
  if (!KEVIsNonEmptyString(text)) {
    LogMessageError("-[V2KEVManager(Message) createTextMessage:]", __LINE__, @"text is empty");
    return nil;
  }
  KEVTextElem* element = [[[KEVTextElem alloc] init] autorelease];
  [element setText:text];
  return NewMessage(element);
}

- (V2KEVMessage*)createTextAtMessage:(NSString*)text atUserList:(NSMutableArray*)atUserList {
  static const char kFunction[] = "-[V2KEVManager(Message) createTextAtMessage:atUserList:]";
  if (!KEVIsNonEmptyString(text)) {
    LogMessageError(kFunction, __LINE__, @"text is empty");
    return nil;
  }
  if (NSString* refusal = AtUserListRefusal(atUserList)) {
    LogMessageError(kFunction, __LINE__, refusal);
    return nil;
  }
  V2KEVMessage* message = [self createTextMessage:text];
  [[message getMessage] setAtUserList:atUserList];
  return message;
}

- (V2KEVMessage*)createCustomMessage:(NSData*)data {
  return [self createCustomMessage:data desc:nil extension:nil];
}

- (V2KEVMessage*)createCustomMessage:(NSData*)data desc:(NSString*)desc extension:(NSString*)extension {
  static const char kFunction[] = "-[V2KEVManager(Message) createCustomMessage:desc:extension:]";
  if (!KEVIsData(data) || [data length] == 0) {
    LogMessageError(kFunction, __LINE__, @"data is empty");
    return nil;
  }
  if (!KEVIsNilOrKind(desc, [NSString class]) || !KEVIsNilOrKind(extension, [NSString class])) {
    LogMessageError(kFunction, __LINE__, @"desc or extension is not a string");
    return nil;
  }
  KEVCustomElem* element = [[[KEVCustomElem alloc] init] autorelease];
  [element setData:data];
  [element setDesc:desc];
  [element setExtension:extension];
  return NewMessage(element);
}

- (V2KEVMessage*)createImageMessage:(NSString*)imagePath {
  if (!FileExists(imagePath)) {
    LogMessageError("-[V2KEVManager(Message) createImageMessage:]", __LINE__,
             [NSString stringWithFormat:@"imagePath invalid:%@", KEVIsString(imagePath) ? imagePath : nil]);
    return nil;
  }
  KEVImageElem* element = [[[KEVImageElem alloc] init] autorelease];
  [element setOriginImageFilePath:imagePath];
  return NewMessage(element);
}

- (V2KEVMessage*)createSoundMessage:(NSString*)audioFilePath duration:(int)duration {
  if (!FileExists(audioFilePath)) {
    LogMessageError("-[V2KEVManager(Message) createSoundMessage:duration:]", __LINE__,
             [NSString stringWithFormat:@"audioFilePath invalid:%@", KEVIsString(audioFilePath) ? audioFilePath : nil]);
    return nil;
  }
  KEVSoundElem* element = [[[KEVSoundElem alloc] init] autorelease];
  [element setPath:audioFilePath];
  [element setDuration:duration];
  return NewMessage(element);
}

- (V2KEVMessage*)createVideoMessage:(NSString*)videoFilePath
                               type:(NSString*)type
                           duration:(int)duration
                       snapshotPath:(NSString*)snapshotPath {
  static const char kFunction[] = "-[V2KEVManager(Message) createVideoMessage:type:duration:snapshotPath:]";
  if (!FileExists(videoFilePath)) {
    LogMessageError(kFunction, __LINE__,
             [NSString stringWithFormat:@"videoFilePath invalid:%@", KEVIsString(videoFilePath) ? videoFilePath : nil]);
    return nil;
  }
  if (!KEVIsNonEmptyString(type)) {
    LogMessageError(kFunction, __LINE__, @"type is empty");
    return nil;
  }
  if (!FileExists(snapshotPath)) {
    LogMessageError(kFunction, __LINE__,
             [NSString stringWithFormat:@"snapshotPath invalid:%@", KEVIsString(snapshotPath) ? snapshotPath : nil]);
    return nil;
  }
  KEVVideoElem* element = [[[KEVVideoElem alloc] init] autorelease];
  [element setVideoPath:videoFilePath];
  [element setVideoType:type];
  [element setDuration:duration];
  [element setSnapshotPath:snapshotPath];
  return NewMessage(element);
}

- (V2KEVMessage*)createFileMessage:(NSString*)filePath fileName:(NSString*)fileName {
  static const char kFunction[] = "-[V2KEVManager(Message) createFileMessage:fileName:]";
  if (!FileExists(filePath)) {
    LogMessageError(kFunction, __LINE__,
             [NSString stringWithFormat:@"filePath invalid:%@", KEVIsString(filePath) ? filePath : nil]);
    return nil;
  }
  if (!KEVIsNonEmptyString(fileName)) {
    LogMessageError(kFunction, __LINE__, @"fileName is empty");
    return nil;
  }
  KEVFileElem* element = [[[KEVFileElem alloc] init] autorelease];
  [element setPath:filePath];
  [element setFilename:fileName];
  return NewMessage(element);
}

- (V2KEVMessage*)createLocationMessage:(NSString*)desc longitude:(double)longitude latitude:(double)latitude {
  if (!KEVIsNilOrKind(desc, [NSString class])) {
    LogMessageError("-[V2KEVManager(Message) createLocationMessage:longitude:latitude:]", __LINE__, @"desc is not a string");
    return nil;
  }
  KEVLocationElem* element = [[[KEVLocationElem alloc] init] autorelease];
  [element setDesc:desc];
  [element setLongitude:longitude];
  [element setLatitude:latitude];
  return NewMessage(element);
}

- (V2KEVMessage*)createFaceMessage:(int)index data:(NSData*)data {
  if (!KEVIsNilOrKind(data, [NSData class])) {
    LogMessageError("-[V2KEVManager(Message) createFaceMessage:data:]", __LINE__, @"data is not data");
    return nil;
  }
  KEVFaceElem* element = [[[KEVFaceElem alloc] init] autorelease];
  [element setIndex:index];
  [element setData:data];
  return NewMessage(element);
}

- (V2KEVMessage*)createMergerMessage:(NSArray*)messageList
                               title:(NSString*)title
                        abstractList:(NSArray*)abstractList
                      compatibleText:(NSString*)compatibleText {
  static const char kFunction[] = "-[V2KEVManager(Message) createMergerMessage:title:abstractList:compatibleText:]";
  if (!KEVIsArrayOf(messageList, [V2KEVMessage class]) || [messageList count] == 0 ||
      [messageList count] > kMaxMergedMessages) {
    LogMessageError(kFunction, __LINE__, @"messageList invalid, the number of messageList must be between 1 and 300");
    return nil;
  }
  for (V2KEVMessage* message in messageList) {
    NSString* refusal = RelayRefusal(message);
    if (refusal != nil) {
      LogMessageError(kFunction, __LINE__, refusal);
      return nil;
    }
  }
  if (!KEVIsString(compatibleText)) {
    LogMessageError(kFunction, __LINE__, @"compatibleText invalid, compatibleText cannot be nil");
    return nil;
  }
  if (!KEVIsNilOrKind(title, [NSString class]) || !KEVIsNilOrKind(abstractList, [NSArray class])) {
    LogMessageError(kFunction, __LINE__, @"title or abstractList is of the wrong class");
    return nil;
  }
  KEVMergerElem* element = [[[KEVMergerElem alloc] init] autorelease];
  if ([title length] != 0) [element setTitle:title];
  NSMutableArray* abstracts = [NSMutableArray array];
  for (id abstract in abstractList) {
    // Only texts: anything else has nothing to show and is left out.
    if (!KEVIsString(abstract)) continue;
    NSString* text = (NSString*)abstract;
    [abstracts addObject:[text length] <= kMaxAbstractLength ? text : [text substringToIndex:AbstractCut(text)]];
    if ([abstracts count] >= kMaxAbstracts) break;
  }
  [element setAbstractList:abstracts];
  if ([compatibleText length] != 0) [element setCompatibleText:compatibleText];
  NSMutableArray* holders = [NSMutableArray arrayWithCapacity:[messageList count]];
  for (V2KEVMessage* message in messageList) {
    if ([message getMessage] != nil) [holders addObject:[message getMessage]];
  }
  [element setMessageList:holders];
  V2KEVMessage* merged = NewMessage(element);
  [[merged getMessage] setIsForward:YES];
  return merged;
}

- (V2KEVMessage*)createForwardMessage:(V2KEVMessage*)message {
  static const char kFunction[] = "-[V2KEVManager(Message) createForwardMessage:]";
  if (!KEVIsKind(message, [V2KEVMessage class]) || [message getMessage] == nil) {
    LogMessageError(kFunction, __LINE__, @"message is nil");
    return nil;
  }
  NSString* refusal = RelayRefusal(message);
  if (refusal != nil) {
    LogMessageError(kFunction, __LINE__, refusal);
    return nil;
  }
  // The forward gets copies of the source's elements: sharing them would
  // make the forward their owner, and the source's elements would then walk
  // (nextElem) and append into the forward.
  KEVMessage* source = [message getMessage];
  KEVMessage* holder = [[[KEVMessage alloc] init] autorelease];
  NSUInteger count = [[source elements] count];
  for (NSUInteger i = 0; i < count; ++i) {
    id element = [[source elements] objectAtIndex:i];
    if (!KEVIsKind(element, [KEVElem class])) continue;
    std::unique_ptr<im::MessageBaseElement> native = [KEVConvert convertToNativeElement:element];
    [holder addElement:[KEVConvert convertToOCElement:native.get()]];
  }
  [holder setIsForward:YES];
  return [[[V2KEVMessage alloc] initWithMessage:holder] autorelease];
}

- (V2KEVMessage*)createTargetedGroupMessage:(V2KEVMessage*)message receiverList:(NSMutableArray*)receiverList {
  static const char kFunction[] = "-[V2KEVManager(Message) createTargetedGroupMessage:receiverList:]";
  if (!KEVIsKind(message, [V2KEVMessage class]) || [message getMessage] == nil) {
    LogMessageError(kFunction, __LINE__, @"message is nil");
    return nil;
  }
  if (!KEVIsKind(receiverList, [NSMutableArray class]) || !IsUserList(receiverList)) {
    LogMessageError(kFunction, __LINE__, @"receiverList is invalid");
    return nil;
  }
  if ([[message groupAtUserList] count] != 0) {
    LogMessageError(kFunction, __LINE__, @"targeted group message does not support group @ message");
    return nil;
  }
  [[message getMessage] setTargetGroupMemberList:receiverList];
  return message;
}

- (V2KEVMessage*)createAtSignedGroupMessage:(V2KEVMessage*)message atUserList:(NSMutableArray*)atUserList {
  static const char kFunction[] = "-[V2KEVManager(Message) createAtSignedGroupMessage:atUserList:]";
  if (!KEVIsKind(message, [V2KEVMessage class]) || [message getMessage] == nil) {
    LogMessageError(kFunction, __LINE__, @"message is nil");
    return nil;
  }
  if (NSString* refusal = AtUserListRefusal(atUserList)) {
    LogMessageError(kFunction, __LINE__, refusal);
    return nil;
  }
  [[message getMessage] setAtUserList:atUserList];
  return message;
}

// ---- Sending ----

- (NSString*)sendMessage:(V2KEVMessage*)message
                receiver:(NSString*)receiver
                 groupID:(NSString*)groupID
                priority:(NSInteger)priority
          onlineUserOnly:(BOOL)onlineUserOnly
         offlinePushInfo:(V2KEVOfflinePushInfo*)offlinePushInfo
                progress:(V2KEVProgress)progress
                    succ:(V2KEVSucc)succ
                    fail:(V2KEVFail)fail {
  [self reportDoruComponentUsage:3];
  if (message == nil) {
    KEVFailNow(fail, kKEVInvalidParam, @"message is empty");
    return nil;
  }
  if (!KEVIsKind(message, [V2KEVMessage class]) || [message getMessage] == nil) {
    KEVFailNow(fail, kKEVInvalidParam, @"invalid message");
    return nil;
  }
  if (!KEVIsNilOrKind(receiver, [NSString class])) {
    KEVFailNow(fail, kKEVInvalidParam, @"invalid receiver");
    return nil;
  }
  if (!KEVIsNilOrKind(groupID, [NSString class])) {
    KEVFailNow(fail, kKEVInvalidParam, @"invalid groupID");
    return nil;
  }
  if (!KEVIsNilOrKind(offlinePushInfo, [V2KEVOfflinePushInfo class])) {
    KEVFailNow(fail, kKEVInvalidParam, @"invalid offlinePushInfo");
    return nil;
  }
  if ([receiver length] == 0 && [groupID length] == 0) {
    KEVFailNow(fail, kKEVInvalidParam, @"receiver and groupID must set one");
    return nil;
  }
  KEVMessage* holder = [message getMessage];
  if ([groupID length] != 0) {
    [holder setNativeMessageType:2];
    [holder setGroupID:groupID];
    if ([receiver length] != 0 && [[holder targetGroupMemberList] count] == 0) {
      if ([[holder atUserList] count] != 0) {
        KEVFailNow(fail, kKEVInvalidParam, @"targeted group message does not support group @ message");
        return nil;
      }
      [holder setTargetGroupMemberList:[NSMutableArray arrayWithObject:receiver]];
    }
  } else {
    [holder setNativeMessageType:1];
    [holder setReceiver:receiver];
  }
  [holder setIsOnlineOnly:onlineUserOnly];
  [holder setOfflinePushInfo:offlinePushInfo != nil ? [offlinePushInfo getOfflinePushInfo] : nil];
  if ([groupID length] != 0) [holder setNativePriority:[KEVConvert convertToNativePriority:priority]];
  return [self sendMessage:holder progress:progress succ:succ fail:fail];
}

- (NSString*)sendMessage:(KEVMessage*)message progress:(V2KEVProgress)progress succ:(V2KEVSucc)succ fail:(V2KEVFail)fail {
  std::unique_ptr<im::Message> native = [KEVConvert convertToNativeMessage:message];
  KEVBlock<V2KEVProgress> progress_block(progress);
  KEVBlock<V2KEVSucc> succ_block(succ);
  KEVBlock<V2KEVFail> fail_block(fail);
  // The result function keeps the app's message until its answer has run on
  // the main queue.
  KEVRetained<KEVMessage*> sent(message);
  auto gate = std::make_shared<KEVStampGate>();
  im::IMProgressCallback on_progress = [progress_block](uint32_t, uint32_t current, uint32_t total) {
    uint32_t percent = Percent(current, total);
    KEVBlock<V2KEVProgress> held(progress_block);
    KEVDispatchMain(^{
      if (held.get() != nullptr) held.get()(percent);
    });
  };
  im::IMMessageCallback on_result = [sent, succ_block, fail_block, gate](int32_t code, const std::string& desc,
                                                                         std::unique_ptr<im::Message> result) {
    KEVScopedPool pool;
    KEVRetained<KEVMessage*> final_state([KEVConvert convertToOCMessage:result.get()]);
    KEVRetained<NSString*> text([KEVConvert convertToOCString:desc]);
    KEVRetained<KEVMessage*> target(sent);
    KEVBlock<V2KEVSucc> on_succ(succ_block);
    KEVBlock<V2KEVFail> on_fail(fail_block);
    gate->Post(^{
      [target.get() assign:final_state.get()];
      if (code == 0) {
        if (on_succ.get() != nullptr) on_succ.get()();
        return;
      }
      [target.get() setNativeStatus:V2KEV_MSG_STATUS_SEND_FAIL];
      if (on_fail.get() != nullptr) on_fail.get()(code, text.get());
    });
  };
  im::MessageResult stamped =
      im::IMEngine::GetInstance()->SendMessage(std::move(native), std::move(on_progress), std::move(on_result));
  const im::MessageKey& key = stamped.message_key;
  [message setMsgID:[NSString stringWithUTF8String:key.GetMessageUniqueID().c_str()]];
  [message setSender:[NSString stringWithUTF8String:key.sender_user_id.c_str()]];
  [message setSenderTinyID:key.sender_tiny_id];
  [message setClientTime:key.client_time];
  [message setRandom:key.random];
  [message setNickName:[NSString stringWithUTF8String:stamped.sender_info.nick_name.c_str()]];
  [message setFaceURL:[NSString stringWithUTF8String:stamped.sender_info.face_url.c_str()]];
  [message setIsRead:YES];
  [message setNativeStatus:V2KEV_MSG_STATUS_SENDING];
  // Held by this call: once the answer may run, its write-back replaces the
  // message's ID object on the main queue.
  NSString* message_id = [[[message msgID] retain] autorelease];
  gate->Stamped();
  return message_id;
}

@end
