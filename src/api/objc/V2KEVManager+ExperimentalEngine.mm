// The keys of callExperimentalAPI:param:succ:fail: that call an engine
// operation (or findMessages:) and deliver its answer on the main queue.
#include <memory>
#include <string>
#include <vector>

#include "api/objc/KEVArgumentChecks.h"
#include "api/objc/KEVBlock.h"
#include "api/objc/KEVConvert.h"
#include "api/objc/KEVConversationTypes.h"
#include "api/objc/KEVMainQueue.h"
#include "api/objc/KEVResultCallback.h"
#include "api/objc/KEVRetained.h"
#include "api/objc/V2KEVManager+MessageSearch.h"
#include "api/objc/convert/KEVConvert+Message.h"
#include "api/objc/convert/KEVConvert+Receipt.h"
#include "api/objc/holder/KEVMessage.h"
#include "api/objc/holder/KEVMessageExtension.h"
#include "api/objc/holder/KEVTextElem.h"
#include "api/objc/holder/KEVUserFullInfo.h"
#include "api/objc/operation/KEVExperimentalKeys.h"
#include "api/objc/operation/KEVObjectResult.h"
#include "api/objc/value/V2KEVMessage.h"
#include "api/objc/value/V2KEVMessageExtension.h"
#include "api/objc/value/V2KEVMessageExtensionResult.h"
#include "core/engine/im_engine.h"
#include "core/model/offline_push/offline_push_config.h"

namespace {

constexpr int kSentStatus = 2;

// The result function of the keys whose success block receives nil.
auto NilResult(V2KEVExperimentalAPISucc succ, V2KEVFail fail) {
  return KEVObjectResult(succ, fail, [](const auto&...) -> id { return nil; });
}

void FailLater(V2KEVFail fail, int code, NSString* desc) {
  KEVBlock<V2KEVFail> block(fail);
  KEVRetained<NSString*> text(desc);
  KEVDispatchMain(^{
    if (block.get() != nullptr) block.get()(code, text.get());
  });
}

// A group message known only by its group and sequence, as the extension
// operations address it.
std::unique_ptr<im::Message> SequenceOnlyMessage(NSString* groupID, NSNumber* sequence) {
  KEVMessage* holder = [[[KEVMessage alloc] init] autorelease];
  [holder setGroupID:groupID];
  [holder setSequence:[sequence unsignedLongLongValue]];
  [holder setSupportMessageExtension:YES];
  [holder setNativeStatus:kSentStatus];
  [holder setNativeMessageType:kKEVGroupConversation];
  [holder setElements:[NSMutableArray arrayWithObject:[[[KEVTextElem alloc] init] autorelease]]];
  return [KEVConvert convertToNativeMessage:holder];
}

// Checks the group and sequence of the extension keys (and the list when
// 
bool ReadSequenceParam(id param, bool with_list, V2KEVFail fail) {
  if (!KEVIsKind(param, [NSDictionary class])) {
    KEVFailNow(fail, kKEVInvalidParam, @"invalid param");
    return false;
  }
  id group = [param objectForKey:@"groupID"];
  id sequence = [param objectForKey:@"messageSequence"];
  id list = [param objectForKey:@"messageExtensionList"];
  if (!KEVIsString(group) || !KEVIsKind(sequence, [NSNumber class]) || (with_list && !KEVIsArray(list))) {
    KEVFailNow(fail, kKEVInvalidParam, @"invalid param");
    return false;
  }
  if ([(NSString*)group length] == 0 || (with_list && [(NSArray*)list count] == 0)) {
    KEVFailNow(fail, kKEVInvalidParam, @"param is empty");
    return false;
  }
  return true;
}

}  // namespace

@implementation V2KEVManager (ExperimentalEngine)

- (void)experimentalInitLocalStorage:(id)param succ:(V2KEVExperimentalAPISucc)succ fail:(V2KEVFail)fail {
  if (!KEVIsString(param)) return KEVFailNow(fail, kKEVInvalidParam, @"param is not string");
  im::IMEngine::GetInstance()->InitLocalStorage([KEVConvert convertToNativeString:param], NilResult(succ, fail));
}

- (void)experimentalSetSaveRegion:(NSDictionary*)json succ:(V2KEVExperimentalAPISucc)succ fail:(V2KEVFail)fail {
  id conversation = [json objectForKey:@"conversationID"];
  if (conversation == nil) return KEVFailNow(fail, kKEVInvalidParam, @"invalid param");
  id region = [json objectForKey:@"qormSaveRegion"];
  if (region == nil) return KEVFailNow(fail, kKEVInvalidParam, @"invalid param");
  im::IMEngine::GetInstance()->SetQormSaveRegionForConversation([KEVConvert conversationKeyForID:conversation],
                                                                [KEVConvert convertToNativeString:region],
                                                                NilResult(succ, fail));
}

- (void)experimentalSetOfflinePushState:(id)param succ:(V2KEVExperimentalAPISucc)succ fail:(V2KEVFail)fail {
  if (param == nil) return KEVFailNow(fail, kKEVInvalidParam, @"param must be set");
  if (!KEVIsKind(param, [NSNumber class])) return KEVFailNow(fail, kKEVInvalidParam, @"param must be NSNumber class");
  im::OfflinePushConfig config;
  config.open_offline_push = static_cast<int32_t>([(NSNumber*)param unsignedIntValue]);
  im::IMEngine::GetInstance()->SetOfflinePushConfig(config, NilResult(succ, fail));
}

- (void)experimentalGetOfflinePushState:(id)param succ:(V2KEVExperimentalAPISucc)succ fail:(V2KEVFail)fail {
  im::IMEngine::GetInstance()->GetOfflinePushConfig(KEVObjectResult(succ, fail, [](const im::OfflinePushConfig& c) {
    return [NSNumber numberWithUnsignedInt:static_cast<uint32_t>(c.open_offline_push)];
  }));
}

- (void)experimentalGetMessageRevoker:(id)param succ:(V2KEVExperimentalAPISucc)succ fail:(V2KEVFail)fail {
  if (!KEVIsArray(param)) return KEVFailNow(fail, kKEVInvalidParam, @"param is not array");
  if (!KEVIsArrayOf(param, [NSString class])) return KEVFailNow(fail, kKEVInvalidParam, @"item is not string");
  KEVBlock<V2KEVExperimentalAPISucc> on_succ(succ);
  KEVBlock<V2KEVFail> on_fail(fail);
  [self findMessages:param
      succ:^(NSArray* messages) {
        if ([messages count] == 0) return FailLater(on_fail.get(), kKEVInvalidParam, @"local messages does exist");
        NSMutableDictionary* revokers = [NSMutableDictionary dictionary];
        for (V2KEVMessage* message in messages) {
          NSString* revoker = [[[message getMessage] revokerInfo] userID];
          if (revoker != nil && [message msgID] != nil) [revokers setObject:revoker forKey:[message msgID]];
        }
        KEVPostObject(on_succ, [[revokers copy] autorelease]);
      }
      fail:^(int code, NSString* desc) {
        FailLater(on_fail.get(), code, desc);
      }];
}

- (void)experimentalSendCustomData:(id)param succ:(V2KEVExperimentalAPISucc)succ fail:(V2KEVFail)fail {
  if (!KEVIsData(param)) return KEVFailNow(fail, kKEVInvalidParam, @"invalid param");
  im::IMEngine::GetInstance()->SendHalvoCustomData(
      [KEVConvert convertToNativeData:param],
      KEVObjectResult(succ, fail, [](const std::string& answer) { return [KEVConvert convertToOCData:answer]; }));
}

- (void)experimentalSetExtensionsBySequence:(id)param succ:(V2KEVExperimentalAPISucc)succ fail:(V2KEVFail)fail {
  if (!ReadSequenceParam(param, true, fail)) return;
  std::vector<im::MessageExtensionItem> items;
  for (id element in (NSArray*)[param objectForKey:@"messageExtensionList"]) {
    // Any object answering the two selectors counts; others are skipped.
    if (![element respondsToSelector:@selector(extensionKey)] ||
        ![element respondsToSelector:@selector(extensionValue)]) {
      continue;
    }
    id key = [element extensionKey];
    id value = [element extensionValue];
    if (key == nil || value == nil) continue;
    im::MessageExtensionItem item;
    item.key = [KEVConvert convertToNativeString:key];
    item.value = [KEVConvert convertToNativeString:value];
    items.push_back(item);
  }
  if (items.empty()) return KEVFailNow(fail, kKEVInvalidParam, @"empty extensionList");
  im::IMEngine::GetInstance()->SetMessageExtensions(
      SequenceOnlyMessage([param objectForKey:@"groupID"], [param objectForKey:@"messageSequence"]), items,
      KEVObjectResult(succ, fail, [](const std::vector<im::MessageExtensionResultItem>& results) {
        NSMutableArray* list = [NSMutableArray arrayWithCapacity:results.size()];
        for (const im::MessageExtensionResultItem& result : results) {
          KEVMessageExtensionResult* holder = [KEVConvert convertToOCMessageExtensionResult:&result];
          [list addObject:[[[V2KEVMessageExtensionResult alloc] initWithMessageExtensionResult:holder] autorelease]];
        }
        return list;
      }));
}

- (void)experimentalGetExtensionsBySequence:(id)param succ:(V2KEVExperimentalAPISucc)succ fail:(V2KEVFail)fail {
  if (!ReadSequenceParam(param, false, fail)) return;
  im::IMEngine::GetInstance()->GetMessageExtensions(
      SequenceOnlyMessage([param objectForKey:@"groupID"], [param objectForKey:@"messageSequence"]),
      KEVObjectResult(succ, fail, [](const std::vector<im::MessageExtensionItem>& extensions) {
        NSMutableArray* list = [NSMutableArray arrayWithCapacity:extensions.size()];
        for (const im::MessageExtensionItem& extension : extensions) {
          KEVMessageExtension* holder = [KEVConvert convertToOCMessageExtension:&extension];
          V2KEVMessageExtension* view = [[[V2KEVMessageExtension alloc] init] autorelease];
          [view setExtensionKey:[holder extensionKey]];
          [view setExtensionValue:[holder extensionValue]];
          [list addObject:view];
        }
        return list;
      }));
}

- (void)experimentalClearLocalHistory:(NSDictionary*)json succ:(V2KEVExperimentalAPISucc)succ fail:(V2KEVFail)fail {
  id conversation = [json objectForKey:@"conversationID"];
  id begin = [json objectForKey:@"beginTimestamp"];
  id end = [json objectForKey:@"endTimestamp"];
  if (conversation == nil || begin == nil || end == nil) return KEVFailNow(fail, kKEVInvalidParam, @"invalid param");
  im::IMEngine::GetInstance()->ClearLocalHistoryMessage([KEVConvert conversationKeyForID:conversation],
                                                        KEVJsonUInt64(begin), KEVJsonUInt64(end),
                                                        NilResult(succ, fail));
}

- (void)experimentalSetGroupOrderData:(id)param succ:(V2KEVExperimentalAPISucc)succ fail:(V2KEVFail)fail {
  if (param == nil) return KEVFailNow(fail, kKEVInvalidParam, @"param must be set");
  if (!KEVIsString(param)) return KEVFailNow(fail, kKEVInvalidParam, @"param must be NSString class");
  im::IMEngine::GetInstance()->SetConversationGroupOrderData([KEVConvert convertToNativeString:param],
                                                             NilResult(succ, fail));
}

- (void)experimentalGetGroupOrderData:(id)param succ:(V2KEVExperimentalAPISucc)succ fail:(V2KEVFail)fail {
  im::IMEngine::GetInstance()->GetConversationGroupOrderData(
      KEVObjectResult(succ, fail, [](const std::string& data) { return [KEVConvert convertToOCString:data]; }));
}

@end
