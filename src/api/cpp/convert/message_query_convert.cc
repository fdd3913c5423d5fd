/*
 * Translates an app's history and search requests into engine parameters, and the engine's search
 * hits back into interface values. The two request converters fill a record owned by the caller
 * and append to some of its lists, so they expect a fresh one. Each reports a refusal through its
 * return value, and the caller must then not use the record.
 */
#include "api/cpp/convert/message_query_convert.h"

#include <memory>
#include <string>
#include <utility>

#include "api/cpp/convert/conversation_convert.h"
#include "api/cpp/convert/message_convert.h"

namespace {

// Engine conversation types, used both to accept a search's conversation and to pick the ID prefix
// of a hit.
constexpr int32_t kC2CType = 1;
constexpr int32_t kGroupType = 2;

}  // namespace

// The refusal is a string literal, so nobody frees it. By then count and the time range are
// already written, so a refused |out| is only partly filled.
const char* ConvertToIMMessageListGetOption(const V2KEVMessageListGetOption& option, im::MessageListGetOption* out) {
  out->count = option.count;
  out->begin_time = option.getTimeBegin;
  out->period_time = option.getTimePeriod;
  switch (option.getType) {
    case V2KEV_GET_CLOUD_OLDER_MSG:
    case V2KEV_GET_CLOUD_NEWER_MSG:
      // Both cloud kinds share this branch, so the comparison alone sets the direction: the older
      // kind gives true, the newer one false.
      out->to_older_message = option.getType == V2KEV_GET_CLOUD_OLDER_MSG;
      out->get_cloud_message = true;
      break;
    case V2KEV_GET_LOCAL_OLDER_MSG:
    case V2KEV_GET_LOCAL_NEWER_MSG:
      out->to_older_message = option.getType == V2KEV_GET_LOCAL_OLDER_MSG;
      out->get_cloud_message = false;
      // The kind filter applies to the local store only.
      for (size_t i = 0; i < option.messageTypeList.Size(); ++i) {
        out->message_type_list.push_back(static_cast<uint32_t>(option.messageTypeList[i]));
      }
      break;
    default:
      return "getType is invalid";
  }
  // lastMsg wins over lastMsgSeq. Without it, the sequence counts only with a group ID and when it
  // is not 0: group "g1" with lastMsgSeq 120 starts at a key whose sequence is 120, while 0 leaves
  // from_position unset.
  if (option.lastMsg != nullptr) {
    // The converted message is a temporary that lives until the end of this statement, so its key
    // is copied into a key of its own here.
    out->from_position = std::make_unique<im::MessageKey>(ConvertToIMMessage(*option.lastMsg)->GetMessageKey());
  } else if (!option.groupID.Empty() && option.lastMsgSeq != 0) {
    out->from_position = std::make_unique<im::MessageKey>();
    out->from_position->sequence = option.lastMsgSeq;
  }
  for (size_t i = 0; i < option.messageSeqList.Size(); ++i) out->sequence_list.push_back(option.messageSeqList[i]);
  return nullptr;
}

// The conversation is checked before the first write, so a refusal leaves |out| untouched.
bool ConvertToIMMessageSearchParam(const V2KEVMessageSearchParam& param, bool cloud, im::MessageSearchParam* out) {
  im::ConversationKey key;
  if (!param.conversationID.Empty()) {
    key = ConvertToIMConversationKey(param.conversationID);
    const bool known_type = key.conversation_type == kC2CType || key.conversation_type == kGroupType;
    if (!known_type || (!cloud && key.conversation_id.empty())) return false;
  }
  out->keyword_list = ConvertToStdStringVector(param.keywordList);
  for (size_t i = 0; i < param.messageTypeList.Size(); ++i) {
    out->message_type_list.push_back(static_cast<uint32_t>(param.messageTypeList[i]));
  }
  out->search_time_position = param.searchTimePosition;
  out->search_time_period = param.searchTimePeriod;
  // The two searches page differently: the cloud by count and cursor, the local store by page
  // index and size. The pair that does not apply keeps its defaults, as does the cursor when the
  // app gives none.
  if (cloud) {
    out->search_count = param.searchCount;
    if (!param.searchCursor.Empty()) out->search_cursor = ConvertToStdString(param.searchCursor);
  } else {
    out->page_index = param.pageIndex;
    out->page_size = param.pageSize;
  }
  out->keyword_list_match_type = param.keywordListMatchType == V2KEV_KEYWORD_LIST_MATCH_TYPE_AND ? 1 : 0;
  for (size_t i = 0; i < param.senderUserIDList.Size(); ++i) {
    if (!param.senderUserIDList[i].Empty()) {
      out->sender_user_id_list.push_back(ConvertToStdString(param.senderUserIDList[i]));
    }
  }
  // A conversation without an ID searches every conversation.
  if (!key.conversation_id.empty()) out->conversation_key = std::make_unique<im::ConversationKey>(key);
  return true;
}

V2KEVMessageSearchResult ConvertToV2KEVMessageSearchResult(uint32_t total_count,
                                                           const std::vector<im::MessageSearchResultItem>& items) {
  V2KEVMessageSearchResult out;
  out.totalCount = total_count;
  for (const im::MessageSearchResultItem& item : items) {
    V2KEVMessageSearchResultItem converted;
    // Builds the same form that conversationID takes in a search parameter, so the ID of a hit of
    // type 1 or 2 can go straight into a search of that conversation.
    const char* prefix = item.conversation_type == kC2CType     ? "c2c_"
                         : item.conversation_type == kGroupType ? "group_"
                                                                : "";
    converted.conversationID = ConvertToV2KEVString(prefix + item.conversation_id);
    converted.messageCount = item.message_count;
    for (const auto& message : item.message_list) converted.messageList.PushBack(ConvertToV2KEVMessage(message.get()));
    out.messageSearchResultItems.PushBack(converted);
  }
  return out;
}
