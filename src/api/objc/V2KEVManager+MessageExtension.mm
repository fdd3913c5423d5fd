#include "api/objc/V2KEVManager+MessageExtension.h"

#include <memory>
#include <string>
#include <vector>

#include "api/objc/KEVArgumentChecks.h"
#include "api/objc/KEVBlock.h"
#include "api/objc/KEVConvert.h"
#include "api/objc/KEVMainQueue.h"
#include "api/objc/KEVResultCallback.h"
#include "api/objc/KEVRetained.h"
#include "api/objc/KEVScopedPool.h"
#include "api/objc/V2KEVManager+DoruUsage.h"
#include "api/objc/convert/KEVConvert+Receipt.h"
#include "api/objc/holder/KEVMessageExtension.h"
#include "api/objc/holder/KEVUserFullInfo.h"
#include "api/objc/operation/KEVMessageKeys.h"
#include "api/objc/operation/KEVResultPosts.h"
#include "api/objc/value/V2KEVMessage.h"
#include "api/objc/value/V2KEVMessageExtension.h"
#include "api/objc/value/V2KEVMessageExtensionResult.h"
#include "api/objc/value/V2KEVMessageReactionResult.h"
#include "api/objc/value/V2KEVUserInfo.h"
#include "core/engine/im_engine.h"
#include "core/model/extension/message_extension_item.h"
#include "core/model/extension/message_extension_result_item.h"
#include "core/model/extension/message_reaction_result_item.h"
#include "core/model/user/user_info.h"

namespace {

using ExtensionResults = std::vector<im::MessageExtensionResultItem>;

// Posts |list| to |succ| on the main queue.
template <typename Block>
void PostList(const KEVBlock<Block>& succ, NSArray* list) {
  KEVRetained<NSArray*> kept(list);
  KEVBlock<Block> block(succ);
  KEVDispatchMain(^{
    if (block.get() != nullptr) block.get()(kept.get());
  });
}

// The result function of setting and deleting: one result per extension.
template <typename Block>
im::IMResultCallback<const ExtensionResults&> ExtensionResultList(Block succ, V2KEVFail fail) {
  KEVBlock<Block> on_succ(succ);
  KEVBlock<V2KEVFail> on_fail(fail);
  return [on_succ, on_fail](int32_t code, const std::string& desc, const ExtensionResults& results) {
    KEVScopedPool pool;
    if (code != 0) return KEVPostFailure(on_fail, code, desc);
    NSMutableArray* views = [NSMutableArray arrayWithCapacity:results.size()];
    for (const im::MessageExtensionResultItem& result : results) {
      [views addObject:[[[V2KEVMessageExtensionResult alloc]
                           initWithMessageExtensionResult:[KEVConvert convertToOCMessageExtensionResult:&result]]
                           autorelease]];
    }
    PostList(on_succ, views);
  };
}

}  // namespace

@implementation V2KEVManager (MessageExtension)

- (void)setMessageExtensions:(V2KEVMessage*)message
                  extensions:(NSArray*)extensions
                        succ:(V2KEVMessageExtensionsSetSucc)succ
                        fail:(V2KEVFail)fail {
  [self reportDoruComponentUsage:9];
  [self reportDoruComponentUsage:10];
  if (!KEVIsMessageWithHolder(message)) return KEVFailNow(fail, kKEVInvalidParam, @"invalid message");
  if (!KEVIsArray(extensions) || [extensions count] == 0) {
    return KEVFailNow(fail, kKEVInvalidParam, @"empty extensions");
  }
  std::vector<im::MessageExtensionItem> items;
  for (id element in extensions) {
    // An element that is no extension has no key either.
    id key = KEVIsKind(element, [V2KEVMessageExtension class]) ? [(V2KEVMessageExtension*)element extensionKey] : nil;
    if (key == nil || (KEVIsString(key) && [(NSString*)key length] == 0)) {
      return KEVFailNow(fail, kKEVInvalidParam, @"empty extensionKey");
    }
    if (!KEVIsString(key)) return KEVFailNow(fail, kKEVInvalidParam, @"extensionKey must be NSString class");
    im::MessageExtensionItem item;
    item.key = [KEVConvert convertToNativeString:key];
    item.value = [KEVConvert convertToNativeString:[(V2KEVMessageExtension*)element extensionValue]];
    items.push_back(item);
  }
  im::IMEngine::GetInstance()->SetMessageExtensions(KEVNativeMessageOf(message), items,
                                                    ExtensionResultList(succ, fail));
}

- (void)getMessageExtensions:(V2KEVMessage*)message succ:(V2KEVMessageExtensionsGetSucc)succ fail:(V2KEVFail)fail {
  if (!KEVIsMessageWithHolder(message)) return KEVFailNow(fail, kKEVInvalidParam, @"invalid message");
  KEVBlock<V2KEVMessageExtensionsGetSucc> on_succ(succ);
  KEVBlock<V2KEVFail> on_fail(fail);
  im::IMEngine::GetInstance()->GetMessageExtensions(
      KEVNativeMessageOf(message),
      [on_succ, on_fail](int32_t code, const std::string& desc, const std::vector<im::MessageExtensionItem>& items) {
        KEVScopedPool pool;
        if (code != 0) return KEVPostFailure(on_fail, code, desc);
        NSMutableArray* views = [NSMutableArray arrayWithCapacity:items.size()];
        for (const im::MessageExtensionItem& item : items) {
          KEVMessageExtension* holder = [KEVConvert convertToOCMessageExtension:&item];
          V2KEVMessageExtension* view = [[[V2KEVMessageExtension alloc] init] autorelease];
          [view setExtensionKey:[holder extensionKey]];
          [view setExtensionValue:[holder extensionValue]];
          [views addObject:view];
        }
        PostList(on_succ, views);
      });
}

- (void)deleteMessageExtensions:(V2KEVMessage*)message
                           keys:(NSArray*)keys
                           succ:(V2KEVMessageExtensionsDeleteSucc)succ
                           fail:(V2KEVFail)fail {
  if (!KEVIsMessageWithHolder(message)) return KEVFailNow(fail, kKEVInvalidParam, @"invalid message");
  std::vector<std::string> native_keys;
  for (id key in KEVIsArray(keys) ? keys : nil) {
    if (KEVIsNonEmptyString(key)) native_keys.push_back([KEVConvert convertToNativeString:key]);
  }
  im::IMEngine::GetInstance()->DeleteMessageExtensions(KEVNativeMessageOf(message), native_keys,
                                                       ExtensionResultList(succ, fail));
}

- (void)addMessageReaction:(V2KEVMessage*)message
                reactionID:(NSString*)reactionID
                      succ:(V2KEVSucc)succ
                      fail:(V2KEVFail)fail {
  if (!KEVIsMessageWithHolder(message)) return KEVFailNow(fail, kKEVInvalidParam, @"invalid message");
  if (!KEVIsNonEmptyString(reactionID)) return KEVFailNow(fail, kKEVInvalidParam, @"invalid reactionID");
  im::IMEngine::GetInstance()->AddMessageReaction(KEVNativeMessageOf(message),
                                                  [KEVConvert convertToNativeString:reactionID],
                                                  KEVResultCallback(succ, fail));
}

- (void)removeMessageReaction:(V2KEVMessage*)message
                   reactionID:(NSString*)reactionID
                         succ:(V2KEVSucc)succ
                         fail:(V2KEVFail)fail {
  if (!KEVIsMessageWithHolder(message)) return KEVFailNow(fail, kKEVInvalidParam, @"invalid message");
  if (!KEVIsNonEmptyString(reactionID)) return KEVFailNow(fail, kKEVInvalidParam, @"invalid reactionID");
  im::IMEngine::GetInstance()->RemoveMessageReaction(KEVNativeMessageOf(message),
                                                     [KEVConvert convertToNativeString:reactionID],
                                                     KEVResultCallback(succ, fail));
}

- (void)getMessageReactions:(NSArray*)messageList
    maxUserCountPerReaction:(uint32_t)maxUserCount
                       succ:(V2KEVGetMessageReactionsSucc)succ
                       fail:(V2KEVFail)fail {
  if (!KEVIsArray(messageList) || [messageList count] == 0) {
    return KEVFailNow(fail, kKEVInvalidParam, @"invalid messageList");
  }
  // A skipped element would leave its message out of the answer unnoticed.
  for (id message in messageList) {
    if (!KEVIsMessageWithHolder(message)) return KEVFailNow(fail, kKEVInvalidParam, @"invalid messageList");
  }
  KEVBlock<V2KEVGetMessageReactionsSucc> on_succ(succ);
  KEVBlock<V2KEVFail> on_fail(fail);
  im::IMEngine::GetInstance()->GetMessageReactions(
      KEVMessageKeysOf(messageList), maxUserCount,
      [on_succ, on_fail](int32_t code, const std::string& desc,
                         const std::vector<im::MessageReactionResultItem>& results) {
        KEVScopedPool pool;
        if (code != 0) return KEVPostFailure(on_fail, code, desc);
        NSMutableArray* views = [NSMutableArray arrayWithCapacity:results.size()];
        for (const im::MessageReactionResultItem& result : results) {
          [views addObject:[[[V2KEVMessageReactionResult alloc]
                               initWithMessageReactionResult:[KEVConvert convertToOCMessageReactionResult:&result]]
                               autorelease]];
        }
        PostList(on_succ, views);
      });
}

- (void)getAllUserListOfMessageReaction:(V2KEVMessage*)message
                             reactionID:(NSString*)reactionID
                                nextSeq:(uint32_t)nextSeq
                                  count:(uint32_t)count
                                   succ:(V2KEVGetMessageReactionUserListSucc)succ
                                   fail:(V2KEVFail)fail {
  if (!KEVIsMessageWithHolder(message)) return KEVFailNow(fail, kKEVInvalidParam, @"invalid message");
  if (!KEVIsNonEmptyString(reactionID)) return KEVFailNow(fail, kKEVInvalidParam, @"invalid reactionID");
  KEVBlock<V2KEVGetMessageReactionUserListSucc> on_succ(succ);
  KEVBlock<V2KEVFail> on_fail(fail);
  im::IMEngine::GetInstance()->GetMessageReactionUserList(
      KEVNativeMessageOf(message), [KEVConvert convertToNativeString:reactionID], nextSeq, count,
      [on_succ, on_fail](int32_t code, const std::string& desc, const std::vector<im::UserInfo>& users,
                         uint32_t next, bool finished) {
        KEVScopedPool pool;
        if (code != 0) return KEVPostFailure(on_fail, code, desc);
        NSMutableArray* views = [NSMutableArray arrayWithCapacity:users.size()];
        for (const im::UserInfo& user : users) {
          KEVUserFullInfo* holder = [[[KEVUserFullInfo alloc] initWithNativeInfo:&user] autorelease];
          [views addObject:[[[V2KEVUserInfo alloc] initWithUserFullInfo:holder] autorelease]];
        }
        KEVRetained<NSMutableArray*> list(views);
        KEVBlock<V2KEVGetMessageReactionUserListSucc> block(on_succ);
        const BOOL is_finished = finished ? YES : NO;
        KEVDispatchMain(^{
          if (block.get() != nullptr) block.get()(list.get(), next, is_finished);
        });
      });
}

@end
