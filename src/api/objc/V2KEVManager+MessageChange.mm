#include "api/objc/V2KEVManager+MessageChange.h"

#include <memory>
#include <string>
#include <utility>

#include "api/objc/KEVArgumentChecks.h"
#include "api/objc/KEVBlock.h"
#include "api/objc/KEVConvert.h"
#include "api/objc/KEVConversationTypes.h"
#include "api/objc/KEVMainQueue.h"
#include "api/objc/KEVResultCallback.h"
#include "api/objc/KEVRetained.h"
#include "api/objc/KEVScopedPool.h"
#include "api/objc/convert/KEVConvert+Message.h"
#include "api/objc/holder/KEVMessage.h"
#include "api/objc/operation/KEVMessageKeys.h"
#include "api/objc/operation/KEVStampGate.h"
#include "api/objc/value/V2KEVMessage.h"
#include "core/engine/im_engine.h"

namespace {

im::IMResultCallback<> Plain(V2KEVSucc succ, V2KEVFail fail) { return KEVResultCallback(succ, fail); }

}  // namespace

@implementation V2KEVManager (MessageChange)

- (void)revokeMessage:(V2KEVMessage*)msg succ:(V2KEVSucc)succ fail:(V2KEVFail)fail {
  if (!KEVIsMessageWithHolder(msg)) return KEVFailNow(fail, kKEVInvalidParam, @"msg is nil");
  if ([msg status] != V2KEV_MSG_STATUS_SEND_SUCC) {
    return KEVFailNow(fail, kKEVInvalidParam, @"msg status must be V2KEV_MSG_STATUS_SEND_SUCC");
  }
  im::IMEngine::GetInstance()->RevokeMessage(KEVMessageKeyOf(msg), std::string(), Plain(succ, fail));
}

- (void)modifyMessage:(V2KEVMessage*)msg completion:(V2KEVMessageModifyCompletion)completion {
  if (!KEVIsMessageWithHolder(msg)) {
    if (completion != nullptr) completion(kKEVInvalidParam, @"msg is nil", nil);
    return;
  }
  KEVBlock<V2KEVMessageModifyCompletion> on_done(completion);
  im::IMEngine::GetInstance()->ModifyMessage(
      KEVNativeMessageOf(msg), [on_done](int32_t code, const std::string& desc, std::unique_ptr<im::Message> result) {
        KEVScopedPool pool;
        KEVRetained<NSString*> text([KEVConvert convertToOCString:desc]);
        KEVRetained<KEVMessage*> holder([KEVConvert convertToOCMessage:result.get()]);
        KEVBlock<V2KEVMessageModifyCompletion> block(on_done);
        KEVDispatchMain(^{
          V2KEVMessage* modified = [[[V2KEVMessage alloc] initWithMessage:holder.get()] autorelease];
          if (block.get() != nullptr) block.get()(code, text.get(), modified);
        });
      });
}

- (void)markC2CMessageAsRead:(NSString*)userID succ:(V2KEVSucc)succ fail:(V2KEVFail)fail {
  // Anything but a non-empty string names no conversation: all of them.
  if (!KEVIsNonEmptyString(userID)) {
    im::IMEngine::GetInstance()->ClearAllUnreadMessage(true, false, Plain(succ, fail));
    return;
  }
  im::IMEngine::GetInstance()->SetC2CMessageRead([KEVConvert convertToNativeString:userID], 0, Plain(succ, fail));
}

- (void)markGroupMessageAsRead:(NSString*)groupID succ:(V2KEVSucc)succ fail:(V2KEVFail)fail {
  if (!KEVIsNonEmptyString(groupID)) {
    im::IMEngine::GetInstance()->ClearAllUnreadMessage(false, true, Plain(succ, fail));
    return;
  }
  im::IMEngine::GetInstance()->SetGroupMessageRead([KEVConvert convertToNativeString:groupID], 0, Plain(succ, fail));
}

- (void)markAllMessageAsRead:(V2KEVSucc)succ fail:(V2KEVFail)fail {
  im::IMEngine::GetInstance()->ClearAllUnreadMessage(true, true, Plain(succ, fail));
}

- (void)deleteMessageFromLocalStorage:(V2KEVMessage*)msg succ:(V2KEVSucc)succ fail:(V2KEVFail)fail {
  if (!KEVIsMessageWithHolder(msg)) return KEVFailNow(fail, kKEVInvalidParam, @"msg is nil");
  im::IMEngine::GetInstance()->DeleteLocalMessage(KEVMessageKeyOf(msg), Plain(succ, fail));
}

- (void)deleteMessages:(NSArray*)msgList succ:(V2KEVSucc)succ fail:(V2KEVFail)fail {
  if (!KEVIsArray(msgList) || [msgList count] == 0) return KEVFailNow(fail, kKEVInvalidParam, @"msgList is empty");
  // Every element must be a message: a skipped one would be reported as
  // deleted by the success that follows.
  for (id message in msgList) {
    if (!KEVIsMessageWithHolder(message)) return KEVFailNow(fail, kKEVInvalidParam, @"msgList is invalid");
  }
  im::IMEngine::GetInstance()->DeleteCloudMessageList(KEVMessageKeysOf(msgList), Plain(succ, fail));
}

- (void)clearC2CHistoryMessage:(NSString*)userID succ:(V2KEVSucc)succ fail:(V2KEVFail)fail {
  if (!KEVIsNonEmptyString(userID)) return KEVFailNow(fail, kKEVInvalidParam, @"userID is empty");
  im::IMEngine::GetInstance()->ClearC2CCloudMessage([KEVConvert convertToNativeString:userID], Plain(succ, fail));
}

- (void)clearGroupHistoryMessage:(NSString*)groupID succ:(V2KEVSucc)succ fail:(V2KEVFail)fail {
  if (!KEVIsNonEmptyString(groupID)) return KEVFailNow(fail, kKEVInvalidParam, @"groupID is empty");
  im::IMEngine::GetInstance()->ClearGroupCloudMessage([KEVConvert convertToNativeString:groupID], Plain(succ, fail));
}

- (NSString*)insertGroupMessageToLocalStorage:(V2KEVMessage*)msg
                                           to:(NSString*)groupID
                                       sender:(NSString*)sender
                                         succ:(V2KEVSucc)succ
                                         fail:(V2KEVFail)fail {
  if (!KEVIsMessageWithHolder(msg)) {
    KEVFailNow(fail, kKEVInvalidParam, @"msg is nil");
    return nil;
  }
  if (!KEVIsNonEmptyString(groupID)) {
    KEVFailNow(fail, kKEVInvalidParam, @"groupID is empty");
    return nil;
  }
  if (!KEVIsNonEmptyString(sender)) {
    KEVFailNow(fail, kKEVInvalidParam, @"sender is empty");
    return nil;
  }
  KEVMessage* holder = [msg getMessage];
  [holder setGroupID:groupID];
  [holder setSender:sender];
  [holder setNativeMessageType:kKEVGroupConversation];
  return [self insertLocalMessage:holder succ:succ fail:fail];
}

- (NSString*)insertC2CMessageToLocalStorage:(V2KEVMessage*)msg
                                         to:(NSString*)userID
                                     sender:(NSString*)sender
                                       succ:(V2KEVSucc)succ
                                       fail:(V2KEVFail)fail {
  if (!KEVIsMessageWithHolder(msg)) {
    KEVFailNow(fail, kKEVInvalidParam, @"msg is nil");
    return nil;
  }
  if (!KEVIsNonEmptyString(userID)) {
    KEVFailNow(fail, kKEVInvalidParam, @"userID is empty");
    return nil;
  }
  if (!KEVIsNonEmptyString(sender)) {
    KEVFailNow(fail, kKEVInvalidParam, @"sender is empty");
    return nil;
  }
  KEVMessage* holder = [msg getMessage];
  [holder setReceiver:userID];
  [holder setSender:sender];
  [holder setNativeMessageType:kKEVC2CConversation];
  return [self insertLocalMessage:holder succ:succ fail:fail];
}

// The common part of both inserts: the holder is addressed already.
- (NSString*)insertLocalMessage:(KEVMessage*)holder succ:(V2KEVSucc)succ fail:(V2KEVFail)fail {
  KEVRetained<KEVMessage*> kept(holder);
  KEVBlock<V2KEVSucc> on_succ(succ);
  KEVBlock<V2KEVFail> on_fail(fail);
  // The answer's write-back waits for the stamp below (see KEVStampGate).
  auto gate = std::make_shared<KEVStampGate>();
  im::MessageResult stamped = im::IMEngine::GetInstance()->InsertLocalMessage(
      [KEVConvert convertToNativeMessage:holder],
      [kept, on_succ, on_fail, gate](int32_t code, const std::string& desc, std::unique_ptr<im::Message> stored) {
        KEVScopedPool pool;
        KEVRetained<KEVMessage*> state([KEVConvert convertToOCMessage:stored.get()]);
        KEVRetained<NSString*> text([KEVConvert convertToOCString:desc]);
        KEVRetained<KEVMessage*> target(kept);
        KEVBlock<V2KEVSucc> succ_block(on_succ);
        KEVBlock<V2KEVFail> fail_block(on_fail);
        gate->Post(^{
          [target.get() assign:state.get()];
          if (code == 0) {
            if (succ_block.get() != nullptr) succ_block.get()();
          } else if (fail_block.get() != nullptr) {
            fail_block.get()(code, text.get());
          }
        });
      });
  const im::MessageKey& key = stamped.message_key;
  [holder setMsgID:[NSString stringWithUTF8String:key.GetMessageUniqueID().c_str()]];
  [holder setSenderTinyID:key.sender_tiny_id];
  [holder setClientTime:key.client_time];
  [holder setRandom:key.random];
  [holder setNickName:[NSString stringWithUTF8String:stamped.sender_info.nick_name.c_str()]];
  [holder setFaceURL:[NSString stringWithUTF8String:stamped.sender_info.face_url.c_str()]];
  // Held by this call: once the answer may run, its write-back replaces the
  // message's ID object on the main queue.
  NSString* message_id = [[[holder msgID] retain] autorelease];
  gate->Stamped();
  return message_id;
}

@end
