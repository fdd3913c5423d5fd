#include "api/objc/V2KEVManager+Conversation.h"

#include <memory>
#include <set>
#include <string>
#include <vector>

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
#include "api/objc/convert/KEVConvert+Conversation.h"
#include "api/objc/value/V2KEVConversation.h"
#include "api/objc/value/V2KEVConversationListFilter.h"
#include "api/objc/value/V2KEVConversationOperationResult.h"
#include "core/engine/im_engine.h"

namespace {

using ConversationPtrs = std::vector<std::unique_ptr<im::Conversation>>;
using OperationResults = std::vector<im::ConversationOperationResult>;

// On the engine's thread: the failure block with the engine's code and text,
// on the main queue.
void PostFailure(const KEVBlock<V2KEVFail>& fail, int32_t code, const std::string& desc) {
  KEVRetained<NSString*> text([KEVConvert convertToOCString:desc]);
  KEVBlock<V2KEVFail> block(fail);
  KEVDispatchMain(^{
    if (block.get() != nullptr) block.get()(code, text.get());
  });
}

NSMutableArray* ConversationViews(const ConversationPtrs& conversations) {
  NSMutableArray* views = [NSMutableArray arrayWithCapacity:conversations.size()];
  for (const auto& conversation : conversations) {
    KEVConversation* holder = [KEVConvert convertToOCConversation:conversation.get()];
    if (holder != nil) [views addObject:[[[V2KEVConversation alloc] initWithConversation:holder] autorelease]];
  }
  return views;
}

// The result function of the operations without a result.
im::IMResultCallback<> PlainResult(V2KEVSucc succ, V2KEVFail fail) {
  KEVBlock<V2KEVSucc> on_succ(succ);
  KEVBlock<V2KEVFail> on_fail(fail);
  return [on_succ, on_fail](int32_t code, const std::string& desc) {
    KEVScopedPool pool;
    if (code != 0) return PostFailure(on_fail, code, desc);
    KEVBlock<V2KEVSucc> block(on_succ);
    KEVDispatchMain(^{
      if (block.get() != nullptr) block.get()();
    });
  };
}

// The result function of the batch operations: every per-conversation
// result reaches the success block, failed ones included.
im::IMResultCallback<const OperationResults&> OperationResult(V2KEVConversationOperationResultListSucc succ,
                                                              V2KEVFail fail) {
  KEVBlock<V2KEVConversationOperationResultListSucc> on_succ(succ);
  KEVBlock<V2KEVFail> on_fail(fail);
  return [on_succ, on_fail](int32_t code, const std::string& desc, const OperationResults& results) {
    KEVScopedPool pool;
    if (code != 0) return PostFailure(on_fail, code, desc);
    KEVRetained<NSArray*> list([KEVConvert convertToOCConversationOperationResult:&results]);
    KEVBlock<V2KEVConversationOperationResultListSucc> block(on_succ);
    KEVDispatchMain(^{
      if (block.get() != nullptr) block.get()(list.get());
    });
  };
}

im::IMResultCallback<const im::ConversationListFilter&, uint64_t> CountResult(V2KEVTotalUnreadMessageCountSucc succ,
                                                                              V2KEVFail fail) {
  KEVBlock<V2KEVTotalUnreadMessageCountSucc> on_succ(succ);
  KEVBlock<V2KEVFail> on_fail(fail);
  return [on_succ, on_fail](int32_t code, const std::string& desc, const im::ConversationListFilter&, uint64_t count) {
    KEVScopedPool pool;
    if (code != 0) return PostFailure(on_fail, code, desc);
    KEVBlock<V2KEVTotalUnreadMessageCountSucc> block(on_succ);
    KEVDispatchMain(^{
      if (block.get() != nullptr) block.get()(count);
    });
  };
}

}  // namespace

@implementation V2KEVManager (Conversation)

- (void)setConversationListener:(id<V2KEVConversationListener>)listener {
  // nil clears the set-style listener; another class is ignored.
  if (listener != nil && !KEVIsKind(listener, [NSObject class])) return;
  [self engineObserver]->SetConversationListener(listener);
}

- (void)addConversationListener:(id<V2KEVConversationListener>)listener {
  if (!KEVIsKind(listener, [NSObject class])) return;
  [self engineObserver]->AddConversationListener(listener);
}

- (void)removeConversationListener:(id<V2KEVConversationListener>)listener {
  if (!KEVIsKind(listener, [NSObject class])) return;
  [self engineObserver]->RemoveConversationListener(listener);
}

// The engine's key of a conversation ID text (type 0 for an unknown prefix,
// 3 for an empty text).
- (im::ConversationKey)getConversationKey:(NSString*)conversationID {
  return [KEVConvert conversationKeyForID:conversationID];
}

- (std::vector<im::ConversationKey>)conversationKeysOf:(NSArray*)conversationIDList {
  std::vector<im::ConversationKey> keys;
  for (id conversation_id in conversationIDList) keys.push_back([self getConversationKey:conversation_id]);
  return keys;
}

// The paged query of both list operations.
- (void)listConversations:(im::ConversationListFilter)filter
                  nextSeq:(uint64_t)nextSeq
                    count:(uint32_t)count
                     succ:(V2KEVConversationResultListSucc)succ
                     fail:(V2KEVFail)fail {
  if (count == 0) {
    if (succ != nullptr) succ(nil, 0, YES);
    return;
  }
  filter.last_sequence = nextSeq;
  filter.count = count;
  KEVBlock<V2KEVConversationResultListSucc> on_succ(succ);
  KEVBlock<V2KEVFail> on_fail(fail);
  im::IMEngine::GetInstance()->GetConversationList(
      filter, [on_succ, on_fail](int32_t code, const std::string& desc, ConversationPtrs list, uint64_t next,
                                 bool finished) {
        KEVScopedPool pool;
        if (code != 0) return PostFailure(on_fail, code, desc);
        KEVRetained<NSMutableArray*> views(ConversationViews(list));
        KEVBlock<V2KEVConversationResultListSucc> block(on_succ);
        KEVDispatchMain(^{
          if (block.get() != nullptr) block.get()(views.get(), next, finished ? YES : NO);
        });
      });
}

- (void)getConversationList:(uint64_t)nextSeq
                      count:(int)count
                       succ:(V2KEVConversationResultListSucc)succ
                       fail:(V2KEVFail)fail {
  [self reportDoruComponentUsage:2];
  [self listConversations:im::ConversationListFilter()
                  nextSeq:nextSeq
                    count:static_cast<uint32_t>(count)
                     succ:succ
                     fail:fail];
}

- (void)getConversationListByFilter:(V2KEVConversationListFilter*)filter
                            nextSeq:(uint64_t)nextSeq
                              count:(uint32_t)count
                               succ:(V2KEVConversationResultListSucc)succ
                               fail:(V2KEVFail)fail {
  [self reportDoruComponentUsage:2];
  if (!KEVIsNilOrKind(filter, [V2KEVConversationListFilter class])) {
    KEVFailNow(fail, kKEVInvalidParam, @"invalid filter");
    return;
  }
  [self listConversations:[KEVConvert convertToNativeConversationListFilter:filter]
                  nextSeq:nextSeq
                    count:count
                     succ:succ
                     fail:fail];
}

- (void)getConversation:(NSString*)conversationID succ:(V2KEVConversationResultSucc)succ fail:(V2KEVFail)fail {
  if (!KEVIsString(conversationID)) {
    KEVFailNow(fail, kKEVInvalidParam, @"conversationID is empty");
    return;
  }
  KEVBlock<V2KEVConversationResultSucc> on_succ(succ);
  KEVBlock<V2KEVFail> on_fail(fail);
  im::IMEngine::GetInstance()->GetConversationInfo(
      [self getConversationKey:conversationID],
      [on_succ, on_fail](int32_t code, const std::string& desc, std::unique_ptr<im::Conversation> conversation) {
        KEVScopedPool pool;
        if (code != 0) return PostFailure(on_fail, code, desc);
        KEVConversation* holder = [KEVConvert convertToOCConversation:conversation.get()];
        KEVRetained<V2KEVConversation*> view(
            holder != nil ? [[[V2KEVConversation alloc] initWithConversation:holder] autorelease] : nil);
        KEVBlock<V2KEVConversationResultSucc> block(on_succ);
        KEVDispatchMain(^{
          if (block.get() != nullptr) block.get()(view.get());
        });
      });
}

- (void)getConversationList:(NSArray*)conversationIDList succ:(V2KEVConversationListSucc)succ fail:(V2KEVFail)fail {
  if (!KEVIsArray(conversationIDList) || [conversationIDList count] == 0) {
    KEVFailNow(fail, kKEVInvalidParam, @"conversationIDList cannot be empty");
    return;
  }
  if (!KEVIsArrayOf(conversationIDList, [NSString class])) {
    KEVFailNow(fail, kKEVInvalidParam, @"conversationIDList is invalid");
    return;
  }
  KEVBlock<V2KEVConversationListSucc> on_succ(succ);
  KEVBlock<V2KEVFail> on_fail(fail);
  im::IMEngine::GetInstance()->GetConversationInfoList(
      [self conversationKeysOf:conversationIDList],
      [on_succ, on_fail](int32_t code, const std::string& desc, ConversationPtrs list) {
        KEVScopedPool pool;
        if (code != 0) return PostFailure(on_fail, code, desc);
        KEVRetained<NSMutableArray*> views(ConversationViews(list));
        KEVBlock<V2KEVConversationListSucc> block(on_succ);
        KEVDispatchMain(^{
          if (block.get() != nullptr) block.get()(views.get());
        });
      });
}

- (void)deleteConversation:(NSString*)conversationID succ:(V2KEVSucc)succ fail:(V2KEVFail)fail {
  if (!KEVIsNonEmptyString(conversationID)) {
    KEVFailNow(fail, kKEVInvalidParam, @"conversationID is empty");
    return;
  }
  KEVBlock<V2KEVSucc> on_succ(succ);
  KEVBlock<V2KEVFail> on_fail(fail);
  im::IMEngine::GetInstance()->DeleteConversationList(
      {[self getConversationKey:conversationID]}, true,
      [on_succ, on_fail](int32_t code, const std::string& desc, const OperationResults& results) {
        KEVScopedPool pool;
        if (code != 0) return PostFailure(on_fail, code, desc);
        // One conversation: its own failure is the call's failure.
        if (!results.empty() && results.front().result_code != 0) {
          return PostFailure(on_fail, static_cast<int32_t>(results.front().result_code), results.front().result_info);
        }
        KEVBlock<V2KEVSucc> block(on_succ);
        KEVDispatchMain(^{
          if (block.get() != nullptr) block.get()();
        });
      });
}

- (void)deleteConversationList:(NSArray*)conversationIDList
                  clearMessage:(BOOL)clearMessage
                          succ:(V2KEVConversationOperationResultListSucc)succ
                          fail:(V2KEVFail)fail {
  if (!KEVIsArray(conversationIDList) || [conversationIDList count] == 0) {
    KEVFailNow(fail, kKEVInvalidParam, @"conversationIDList cannot be empty");
    return;
  }
  if (!KEVIsArrayOf(conversationIDList, [NSString class])) {
    KEVFailNow(fail, kKEVInvalidParam, @"conversationIDList is invalid");
    return;
  }
  im::IMEngine::GetInstance()->DeleteConversationList([self conversationKeysOf:conversationIDList],
                                                      clearMessage ? true : false, OperationResult(succ, fail));
}

- (void)setConversationDraft:(NSString*)conversationID
                   draftText:(NSString*)draftText
                        succ:(V2KEVSucc)succ
                        fail:(V2KEVFail)fail {
  if (!KEVIsString(conversationID)) {
    KEVFailNow(fail, kKEVInvalidParam, @"conversationID is empty");
    return;
  }
  if (!KEVIsNilOrKind(draftText, [NSString class])) {
    KEVFailNow(fail, kKEVInvalidParam, @"invalid draftText");
    return;
  }
  std::unique_ptr<im::DraftMessage> draft;
  if (draftText != nil) {
    draft = std::make_unique<im::DraftMessage>();
    draft->custom_info = [KEVConvert convertToNativeString:draftText];
  }
  im::IMEngine::GetInstance()->SetDraftMessage([self getConversationKey:conversationID], std::move(draft),
                                               PlainResult(succ, fail));
}

- (void)pinConversation:(NSString*)conversationID isPinned:(BOOL)isPinned succ:(V2KEVSucc)succ fail:(V2KEVFail)fail {
  if (!KEVIsString(conversationID)) {
    KEVFailNow(fail, kKEVInvalidParam, @"conversationID is empty");
    return;
  }
  im::IMEngine::GetInstance()->PinConversation([self getConversationKey:conversationID], isPinned ? true : false,
                                               PlainResult(succ, fail));
}

- (void)getTotalUnreadMessageCount:(V2KEVTotalUnreadMessageCountSucc)succ fail:(V2KEVFail)fail {
  im::IMEngine::GetInstance()->GetUnreadMessageCount(im::ConversationListFilter(), CountResult(succ, fail));
}

- (void)getUnreadMessageCountByFilter:(V2KEVConversationListFilter*)filter
                                 succ:(V2KEVTotalUnreadMessageCountSucc)succ
                                 fail:(V2KEVFail)fail {
  if (filter == nil) {
    KEVFailNow(fail, kKEVInvalidParam, @"filter must not be null");
    return;
  }
  if (!KEVIsKind(filter, [V2KEVConversationListFilter class])) {
    KEVFailNow(fail, kKEVInvalidParam, @"invalid filter");
    return;
  }
  im::ConversationListFilter native = [KEVConvert convertToNativeConversationListFilter:filter];
  if (native.IsNull()) {
    KEVFailNow(fail, kKEVInvalidParam, @"one of type, conversationGroup and markType fields of the filter must be set");
    return;
  }
  im::IMEngine::GetInstance()->GetUnreadMessageCount(native, CountResult(succ, fail));
}

- (void)subscribeUnreadMessageCountByFilter:(V2KEVConversationListFilter*)filter {
  if (!KEVIsKind(filter, [V2KEVConversationListFilter class])) return;
  im::ConversationListFilter native = [KEVConvert convertToNativeConversationListFilter:filter];
  if (!native.IsNull()) im::IMEngine::GetInstance()->SubscribeUnreadMessageCount(native);
}

- (void)unsubscribeUnreadMessageCountByFilter:(V2KEVConversationListFilter*)filter {
  if (!KEVIsKind(filter, [V2KEVConversationListFilter class])) return;
  im::ConversationListFilter native = [KEVConvert convertToNativeConversationListFilter:filter];
  if (!native.IsNull()) im::IMEngine::GetInstance()->UnsubscribeUnreadMessageCount(native);
}

- (void)cleanConversationUnreadMessageCount:(NSString*)conversationID
                             cleanTimestamp:(uint64_t)cleanTimestamp
                              cleanSequence:(uint64_t)cleanSequence
                                       succ:(V2KEVSucc)succ
                                       fail:(V2KEVFail)fail {
  im::IMEngine* engine = im::IMEngine::GetInstance();
  if (!KEVIsNilOrKind(conversationID, [NSString class])) {
    KEVFailNow(fail, kKEVInvalidParam, @"conversationID is invalid");
    return;
  }
  if ([conversationID length] == 0) {
    engine->ClearAllUnreadMessage(true, true, PlainResult(succ, fail));
    return;
  }
  im::ConversationKey key = [self getConversationKey:conversationID];
  if (key.conversation_type == 2) {
    if (!key.conversation_id.empty()) {
      engine->SetGroupMessageRead(key.conversation_id, cleanSequence, PlainResult(succ, fail));
    } else {
      engine->ClearAllUnreadMessage(false, true, PlainResult(succ, fail));
    }
    return;
  }
  if (key.conversation_type == 1) {
    if (!key.conversation_id.empty()) {
      engine->SetC2CMessageRead(key.conversation_id, cleanTimestamp, PlainResult(succ, fail));
    } else {
      engine->ClearAllUnreadMessage(true, false, PlainResult(succ, fail));
    }
    return;
  }
  engine->WriteLog(im::kLogLevelError, "V2KEVManager+Conversation",
                   "-[V2KEVManager(Conversation) cleanConversationUnreadMessageCount:cleanTimestamp:cleanSequence:succ:"
                   "fail:]",
                   __LINE__, "conversationID is invalid");
  KEVFailNow(fail, kKEVInvalidParam, @"conversationID is invalid");
}

- (void)markConversation:(NSArray*)conversationIDList
                markType:(NSNumber*)markType
              enableMark:(BOOL)enableMark
                    succ:(V2KEVConversationOperationResultListSucc)succ
                    fail:(V2KEVFail)fail {
  [self reportDoruComponentUsage:11];
  if (!KEVIsConversationIDList(conversationIDList)) {
    KEVFailNow(fail, kKEVInvalidParam, @"conversationIDList is invalid");
    return;
  }
  if (!KEVIsKind(markType, [NSNumber class]) || [markType unsignedLongValue] == 0) {
    KEVFailNow(fail, kKEVInvalidParam, @"markType value cannot be 0");
    return;
  }
  std::set<uint64_t> marks = {[markType unsignedLongLongValue]};
  im::IMEngine::GetInstance()->MarkConversation([self conversationKeysOf:conversationIDList], marks,
                                                enableMark ? true : false, OperationResult(succ, fail));
}

- (void)setConversationCustomData:(NSArray*)conversationIDList
                       customData:(NSData*)customData
                             succ:(V2KEVConversationOperationResultListSucc)succ
                             fail:(V2KEVFail)fail {
  if (!KEVIsConversationIDList(conversationIDList)) {
    KEVFailNow(fail, kKEVInvalidParam, @"conversationIDList is invalid");
    return;
  }
  if (!KEVIsNilOrKind(customData, [NSData class])) {
    KEVFailNow(fail, kKEVInvalidParam, @"invalid customData");
    return;
  }
  im::IMEngine::GetInstance()->SetConversationCustomData(
      [self conversationKeysOf:conversationIDList], [KEVConvert convertToNativeData:customData],
      OperationResult(succ, fail));
}

@end
