#include "api/objc/V2KEVManager+MessageSearch.h"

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
#include "api/objc/KEVScopedPool.h"
#include "api/objc/V2KEVManager+DoruUsage.h"
#include "api/objc/operation/KEVResultPosts.h"
#include "api/objc/value/V2KEVMessageSearchParam.h"
#include "api/objc/value/V2KEVMessageSearchResult.h"
#include "api/objc/value/V2KEVMessageSearchResultItem.h"
#include "core/engine/im_engine.h"
#include "core/model/search/message_search_param.h"
#include "core/model/search/message_search_result_item.h"

namespace {

using SearchItems = std::vector<im::MessageSearchResultItem>;

// The non-empty strings of |list|, in order (nil and other classes left out).
std::vector<std::string> NonEmptyStrings(id list) {
  std::vector<std::string> strings;
  if (!KEVIsArray(list)) return strings;
  for (id element in (NSArray*)list) {
    if (KEVIsNonEmptyString(element)) strings.push_back([KEVConvert convertToNativeString:element]);
  }
  return strings;
}

std::vector<uint32_t> TypeNumbers(id list) {
  std::vector<uint32_t> types;
  if (!KEVIsArray(list)) return types;
  for (id element in (NSArray*)list) {
    if (KEVIsKind(element, [NSNumber class])) types.push_back(static_cast<uint32_t>([(NSNumber*)element intValue]));
  }
  return types;
}

// The fields both searches fill alike.
im::MessageSearchParam CommonParam(V2KEVMessageSearchParam* param) {
  im::MessageSearchParam native;
  native.keyword_list = NonEmptyStrings([param keywordList]);
  native.message_type_list = TypeNumbers([param messageTypeList]);
  native.sender_user_id_list = NonEmptyStrings([param senderUserIDList]);
  native.keyword_list_match_type = [param keywordListMatchType] == V2KEV_KEYWORD_LIST_MATCH_TYPE_AND ? 1 : 0;
  native.search_time_position = [param searchTimePosition];
  native.search_time_period = [param searchTimePeriod];
  return native;
}

V2KEVMessageSearchResult* SearchResult(uint32_t total, const SearchItems& items) {
  NSMutableArray* views = [NSMutableArray arrayWithCapacity:items.size()];
  for (const im::MessageSearchResultItem& item : items) {
    NSString* prefix = item.conversation_type == kKEVC2CConversation     ? @"c2c_"
                       : item.conversation_type == kKEVGroupConversation ? @"group_"
                                                                      : @"";
    NSString* id_text = [KEVConvert convertToOCString:item.conversation_id];
    V2KEVMessageSearchResultItem* view = [[[V2KEVMessageSearchResultItem alloc] init] autorelease];
    [view setConversationID:[NSString stringWithFormat:@"%@%@", prefix, id_text != nil ? id_text : @""]];
    [view setMessageCount:item.message_count];
    [view setMessageList:KEVMessageViews(item.message_list)];
    [views addObject:view];
  }
  V2KEVMessageSearchResult* result = [[[V2KEVMessageSearchResult alloc] init] autorelease];
  [result setTotalCount:total];
  [result setMessageSearchResultItems:views];
  return result;
}

void PostResult(const KEVBlock<V2KEVSearchMessageListSucc>& succ, V2KEVMessageSearchResult* result) {
  KEVRetained<V2KEVMessageSearchResult*> kept(result);
  KEVBlock<V2KEVSearchMessageListSucc> block(succ);
  KEVDispatchMain(^{
    if (block.get() != nullptr) block.get()(kept.get());
  });
}

}  // namespace

@implementation V2KEVManager (MessageSearch)

- (void)findMessages:(NSArray*)messageIDList succ:(V2KEVMessageListSucc)succ fail:(V2KEVFail)fail {
  if (!KEVIsArray(messageIDList) || [messageIDList count] == 0) {
    return KEVFailNow(fail, kKEVInvalidParam, @"messageIDList is empty");
  }
  im::IMEngine::GetInstance()->QueryLocalMessageByMessageID(NonEmptyStrings(messageIDList),
                                                            KEVMessageListResult(succ, fail));
}

- (void)searchLocalMessages:(V2KEVMessageSearchParam*)param
                       succ:(V2KEVSearchMessageListSucc)succ
                       fail:(V2KEVFail)fail {
  [self reportDoruComponentUsage:6];
  // A missing parameter searches nothing; the engine's own checks answer it
  // as a search without keywords.
  if (!KEVIsNilOrKind(param, [V2KEVMessageSearchParam class])) {
    return KEVFailNow(fail, kKEVInvalidParam, @"invalid searchParam");
  }
  im::MessageSearchParam native = CommonParam(param);
  id conversation_id = [param conversationID];
  if (KEVIsNonEmptyString(conversation_id)) {
    im::ConversationKey key = [KEVConvert conversationKeyForID:conversation_id];
    if ((key.conversation_type != kKEVC2CConversation && key.conversation_type != kKEVGroupConversation) ||
        key.conversation_id.empty()) {
      return KEVFailNow(fail, kKEVInvalidParam, @"invalid conversationID");
    }
    native.conversation_key = std::make_unique<im::ConversationKey>(key);
  }
  native.page_index = static_cast<uint32_t>([param pageIndex]);
  native.page_size = static_cast<uint32_t>([param pageSize]);
  KEVBlock<V2KEVSearchMessageListSucc> on_succ(succ);
  KEVBlock<V2KEVFail> on_fail(fail);
  im::IMEngine::GetInstance()->SearchLocalMessage(
      native, [on_succ, on_fail](int32_t code, const std::string& desc, uint32_t total, const SearchItems& items) {
        KEVScopedPool pool;
        if (code != 0) return KEVPostFailure(on_fail, code, desc);
        PostResult(on_succ, SearchResult(total, items));
      });
}

- (void)searchCloudMessages:(V2KEVMessageSearchParam*)param
                       succ:(V2KEVSearchMessageListSucc)succ
                       fail:(V2KEVFail)fail {
  [self reportDoruComponentUsage:6];
  if (!KEVIsNilOrKind(param, [V2KEVMessageSearchParam class])) {
    return KEVFailNow(fail, kKEVInvalidParam, @"invalid searchParam");
  }
  im::MessageSearchParam native = CommonParam(param);
  id conversation_id = [param conversationID];
  if (KEVIsNonEmptyString(conversation_id)) {
    // An empty ID after the prefix goes on: the engine refuses it.
    im::ConversationKey key = [KEVConvert conversationKeyForID:conversation_id];
    if (key.conversation_type != kKEVC2CConversation && key.conversation_type != kKEVGroupConversation) {
      return KEVFailNow(fail, kKEVInvalidParam, @"invalid conversationID");
    }
    native.conversation_key = std::make_unique<im::ConversationKey>(key);
  }
  native.search_count = static_cast<uint32_t>([param searchCount]);
  native.search_cursor = [KEVConvert convertToNativeString:[param searchCursor]];
  KEVBlock<V2KEVSearchMessageListSucc> on_succ(succ);
  KEVBlock<V2KEVFail> on_fail(fail);
  im::IMEngine::GetInstance()->SearchCloudMessage(
      native, [on_succ, on_fail](int32_t code, const std::string& desc, uint32_t total, const std::string& cursor,
                                 const SearchItems& items) {
        KEVScopedPool pool;
        if (code != 0) return KEVPostFailure(on_fail, code, desc);
        V2KEVMessageSearchResult* result = SearchResult(total, items);
        [result setSearchCursor:[KEVConvert convertToOCString:cursor]];
        PostResult(on_succ, result);
      });
}

@end
