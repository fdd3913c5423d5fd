// V2KEVMessageManagerImpl: local and cloud message search.
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "api/cpp/callback/operation_answer.h"
#include "api/cpp/convert/conversation_convert.h"
#include "api/cpp/convert/message_convert.h"
#include "api/cpp/manager/v2kev_message_manager_impl.h"
#include "core/engine/im_engine.h"
#include "core/model/search/message_search_param.h"
#include "core/model/search/message_search_result_item.h"

namespace {

// The engine's parameter, or false when conversationID names no conversation
// the search accepts: a local search needs a type and an ID, a cloud search
// only a type ("c2c" or "group" alone then search everywhere).
bool BuildSearchParam(const V2KEVMessageSearchParam& in, bool cloud, im::MessageSearchParam* out) {
  im::ConversationKey key;
  if (!in.conversationID.Empty()) {
    key = ConvertToIMConversationKey(in.conversationID);
    const bool known_type = key.conversation_type == 1 || key.conversation_type == 2;
    if (!known_type || (!cloud && key.conversation_id.empty())) return false;
  }
  out->keyword_list = ConvertToStdStringVector(in.keywordList);
  for (size_t i = 0; i < in.messageTypeList.Size(); ++i) {
    out->message_type_list.push_back(static_cast<uint32_t>(in.messageTypeList[i]));
  }
  out->search_time_position = in.searchTimePosition;
  out->search_time_period = in.searchTimePeriod;
  if (cloud) {
    out->search_count = in.searchCount;
    if (!in.searchCursor.Empty()) out->search_cursor = ConvertToStdString(in.searchCursor);
  } else {
    out->page_index = in.pageIndex;
    out->page_size = in.pageSize;
  }
  out->keyword_list_match_type = in.keywordListMatchType == V2KEV_KEYWORD_LIST_MATCH_TYPE_AND ? 1 : 0;
  for (size_t i = 0; i < in.senderUserIDList.Size(); ++i) {
    if (!in.senderUserIDList[i].Empty()) out->sender_user_id_list.push_back(ConvertToStdString(in.senderUserIDList[i]));
  }
  if (!key.conversation_id.empty()) out->conversation_key = std::make_unique<im::ConversationKey>(key);
  return true;
}

V2KEVMessageSearchResult ConvertSearchResult(uint32_t total, const std::vector<im::MessageSearchResultItem>& items) {
  V2KEVMessageSearchResult out;
  out.totalCount = total;
  for (const im::MessageSearchResultItem& item : items) {
    V2KEVMessageSearchResultItem converted;
    const char* prefix = item.conversation_type == 1 ? "c2c_" : item.conversation_type == 2 ? "group_" : "";
    converted.conversationID = ConvertToV2KEVString(prefix + item.conversation_id);
    converted.messageCount = item.message_count;
    for (const auto& message : item.message_list) converted.messageList.PushBack(ConvertToV2KEVMessage(message.get()));
    out.messageSearchResultItems.PushBack(converted);
  }
  return out;
}

}  // namespace

void V2KEVMessageManagerImpl::SearchLocalMessages(const V2KEVMessageSearchParam& searchParam,
                                                  V2KEVValueCallback<V2KEVMessageSearchResult>* callback) {
  im::MessageSearchParam param;
  if (!BuildSearchParam(searchParam, false, &param)) return v2kev::RejectNow(callback, "invalid conversationID");
  auto ref = v2kev::Capture(callback);
  im::IMEngine::GetInstance()->SearchLocalMessage(
      param, [ref](int32_t code, const std::string& message, uint32_t total,
                   const std::vector<im::MessageSearchResultItem>& items) {
        if (code != 0) return v2kev::PostError(kFile, ref, code, message);
        v2kev::PostValue(kFile, ref, ConvertSearchResult(total, items));
      });
}

void V2KEVMessageManagerImpl::SearchCloudMessages(const V2KEVMessageSearchParam& searchParam,
                                                  V2KEVValueCallback<V2KEVMessageSearchResult>* callback) {
  im::MessageSearchParam param;
  if (!BuildSearchParam(searchParam, true, &param)) return v2kev::RejectNow(callback, "invalid conversationID");
  auto ref = v2kev::Capture(callback);
  im::IMEngine::GetInstance()->SearchCloudMessage(
      param, [ref](int32_t code, const std::string& message, uint32_t total, const std::string& cursor,
                   const std::vector<im::MessageSearchResultItem>& items) {
        if (code != 0) return v2kev::PostError(kFile, ref, code, message);
        V2KEVMessageSearchResult result = ConvertSearchResult(total, items);
        result.searchCursor = ConvertToV2KEVString(cursor);
        v2kev::PostValue(kFile, ref, std::move(result));
      });
}
