/*
 * Translates conversations, their IDs, list filters and receive options between the engine's types
 * and those of the C++ interface. An interface ID is one string, a prefix plus a user or group ID,
 * while the engine keeps a numeric type and a bare ID, so both directions share the same two
 * prefixes. Single items are converted first and the list functions loop over them. The functions
 * keep no state; values outside the known ranges fall back to a default instead of failing.
 */
#include "api/cpp/convert/conversation_convert.h"

#include "api/cpp/convert/message_convert.h"

namespace {

// Arrays rather than pointers, so that sizeof gives the prefix length plus the closing zero: 5 - 1
// = 4 characters for "c2c_".
constexpr char kC2CPrefix[] = "c2c_";
constexpr char kGroupPrefix[] = "group_";

bool StartsWith(const std::string& text, const std::string& prefix) {
  return text.size() >= prefix.size() && text.compare(0, prefix.size(), prefix) == 0;
}

// The interface shows two group types under their app-facing names.
std::string ShownGroupType(const std::string& type) {
  if (type == "Private") return "Work";
  if (type == "ChatRoom") return "Meeting";
  return type;
}

// In |at_types| 1 stands for the user and 2 for everyone. A set with neither is also shown as
// V2KEV_AT_ME.
V2KEVGroupAtType AtTypeOf(const im::GroupAtInfo& info) {
  const bool at_me = info.at_types.count(1) > 0;
  const bool at_all = info.at_types.count(2) > 0;
  if (at_me && at_all) return V2KEV_AT_ALL_AT_ME;
  if (at_all) return V2KEV_AT_ALL;
  return V2KEV_AT_ME;
}

}  // namespace

// Uses just the ID that fits the type: type 2 with group "g1" gives "group_g1" and ignores
// |user_id|. Types other than 1 and 2 have no ID and give an empty string.
std::string ConversationIDFor(int32_t engine_type, const std::string& user_id, const std::string& group_id) {
  if (engine_type == 1) return kC2CPrefix + user_id;
  if (engine_type == 2) return kGroupPrefix + group_id;
  return std::string();
}

// Splits an interface ID: "c2c_bob" becomes type 1 with "bob". A bare "c2c" or "group" sets the
// type and leaves the ID unset, and an empty string selects type 3. Text that matches no form
// returns the key as constructed, so callers get no error.
im::ConversationKey ConvertToIMConversationKey(const V2KEVString& conversation_id) {
  const std::string id = ConvertToStdString(conversation_id);
  im::ConversationKey key;
  if (StartsWith(id, kC2CPrefix)) {
    key.conversation_type = 1;
    key.conversation_id = id.substr(sizeof(kC2CPrefix) - 1);
  } else if (StartsWith(id, kGroupPrefix)) {
    key.conversation_type = 2;
    key.conversation_id = id.substr(sizeof(kGroupPrefix) - 1);
  } else if (id == "c2c") {
    key.conversation_type = 1;
  } else if (id == "group") {
    key.conversation_type = 2;
  } else if (id.empty()) {
    key.conversation_type = 3;
  }
  return key;
}

std::vector<im::ConversationKey> ConvertToIMConversationKeyList(const NQV2KEVStringVector& conversation_ids) {
  std::vector<im::ConversationKey> keys;
  keys.reserve(conversation_ids.Size());
  for (size_t i = 0; i < conversation_ids.Size(); ++i) keys.push_back(ConvertToIMConversationKey(conversation_ids[i]));
  return keys;
}

im::ConversationListFilter ConvertToIMConversationListFilter(const V2KEVConversationListFilter& filter) {
  im::ConversationListFilter out;
  // Types other than C2C and group become 0, which the reverse conversion shows as V2KEV_UNKNOWN.
  out.conversation_type = (filter.type == V2KEV_C2C || filter.type == V2KEV_GROUP) ? filter.type : 0;
  out.conversation_group_name = ConvertToStdString(filter.conversationGroup);
  out.mark_type = filter.markType;
  out.has_unread_count = filter.hasUnreadCount;
  out.has_group_at_info = filter.hasGroupAtInfo;
  return out;
}

V2KEVConversationListFilter ConvertToV2KEVConversationListFilter(const im::ConversationListFilter& filter) {
  V2KEVConversationListFilter out;
  out.type = filter.conversation_type == 1 ? V2KEV_C2C : filter.conversation_type == 2 ? V2KEV_GROUP : V2KEV_UNKNOWN;
  out.conversationGroup = ConvertToV2KEVString(filter.conversation_group_name);
  out.markType = filter.mark_type;
  out.hasUnreadCount = filter.has_unread_count;
  out.hasGroupAtInfo = filter.has_group_at_info;
  return out;
}

V2KEVConversation ConvertToV2KEVConversation(const im::Conversation& in) {
  V2KEVConversation out;
  const int32_t engine_type = in.conversation_type;
  // Engine type 3 is presented as a group, although ConversationIDFor gives it an empty
  // conversation ID.
  out.type = engine_type == 1 ? V2KEV_C2C : (engine_type == 2 || engine_type == 3) ? V2KEV_GROUP : V2KEV_UNKNOWN;
  out.conversationID = ConvertToV2KEVString(ConversationIDFor(engine_type, in.user_id, in.group_id));
  out.userID = ConvertToV2KEVString(in.user_id);
  out.groupID = ConvertToV2KEVString(in.group_id);
  out.groupType = ConvertToV2KEVString(ShownGroupType(in.group_type));
  if (out.type == V2KEV_GROUP) {
    out.showName = ConvertToV2KEVString(in.group_name.empty() ? in.group_id : in.group_name);
    out.faceUrl = ConvertToV2KEVString(in.group_face_url);
  } else {
    // The first non-empty of remark, nickname and user ID wins. All three are members of |in|, so
    // the reference binds without a copy.
    const std::string& name = !in.remark.empty() ? in.remark : !in.nick_name.empty() ? in.nick_name : in.user_id;
    out.showName = ConvertToV2KEVString(name);
    out.faceUrl = ConvertToV2KEVString(in.c2c_face_url);
  }
  out.unreadCount = static_cast<int32_t>(in.unread_message_count);
  out.recvOpt = ConvertToV2KEVReceiveMessageOpt(out.type == V2KEV_C2C ? in.c2c_receive_message_option
                                                                       : in.group_receive_message_option);
  for (const auto& at : in.group_at_info_list) {
    V2KEVGroupAtInfo info;
    info.seq = at.at_message_sequence;
    info.atType = AtTypeOf(at);
    out.groupAtInfolist.PushBack(info);
  }
  if (in.last_message) out.lastMessage = new V2KEVMessage(ConvertToV2KEVMessage(in.last_message.get()));
  out.isPinned = in.IsPlaceHead();
  out.orderKey = in.active_time;
  // A draft with empty text counts as no draft, and its edit time is then not passed on either.
  if (in.draft && !in.draft->custom_info.empty()) {
    out.draftText = ConvertToV2KEVString(in.draft->custom_info);
    out.draftTimestamp = in.draft->edit_time;
  }
  // Splits the mark bits into separate values, lowest first: 5 yields 1 and 4. The one being
  // shifted must be 64 bits wide, since shifting an int by 32 or more is undefined.
  for (int bit = 0; bit < 64; ++bit) {
    const uint64_t mark = uint64_t{1} << bit;
    if (in.mark_value & mark) out.markList.PushBack(mark);
  }
  out.customData = ConvertToV2KEVBuffer(in.custom_data);
  for (const auto& name : in.conversation_group_names) out.conversationGroupList.PushBack(ConvertToV2KEVString(name));
  out.c2cReadTimestamp = in.c2c_read_timestamp;
  out.groupReadSequence = in.group_read_sequence;
  return out;
}

namespace {

// Shared by the shared_ptr and unique_ptr overloads. Null entries are skipped, so the result can
// be shorter than the input and positions need not match.
template <typename Pointer>
NQV2KEVConversationVector ConvertList(const std::vector<Pointer>& conversations) {
  NQV2KEVConversationVector out;
  for (const auto& conversation : conversations) {
    if (conversation) out.PushBack(ConvertToV2KEVConversation(*conversation));
  }
  return out;
}

}  // namespace

NQV2KEVConversationVector ConvertToNQV2KEVConversationVector(
    const std::vector<std::shared_ptr<im::Conversation>>& conversations) {
  return ConvertList(conversations);
}

NQV2KEVConversationVector ConvertToNQV2KEVConversationVector(
    const std::vector<std::unique_ptr<im::Conversation>>& conversations) {
  return ConvertList(conversations);
}

NQV2KEVStringVector ConvertToConversationIDList(const std::vector<im::ConversationKey>& keys) {
  std::vector<std::string> ids;
  ids.reserve(keys.size());
  for (const auto& key : keys) ids.push_back((key.conversation_type == 1 ? kC2CPrefix : kGroupPrefix) + key.conversation_id);
  return ConvertToNQV2KEVStringVector(ids);
}

NQV2KEVConversationOperationResultVector ConvertToNQV2KEVConversationOperationResultVector(
    const std::vector<im::ConversationOperationResult>& results) {
  NQV2KEVConversationOperationResultVector out;
  for (const auto& result : results) {
    V2KEVConversationOperationResult item;
    const auto& conversation = result.conversation_item;
    // The ID is rebuilt from the conversation in the result, so the app can match each outcome to
    // the ID it passed in.
    item.conversationID = ConvertToV2KEVString(
        ConversationIDFor(conversation.conversation_type, conversation.user_id, conversation.group_id));
    item.resultCode = static_cast<int32_t>(result.result_code);
    item.resultInfo = ConvertToV2KEVString(result.result_info);
    out.PushBack(item);
  }
  return out;
}

V2KEVReceiveMessageOpt ConvertToV2KEVReceiveMessageOpt(int32_t engine_option) {
  if (engine_option == 3) return V2KEV_RECEIVE_NOT_NOTIFY_MESSAGE;
  if (engine_option == 2) return V2KEV_NOT_RECEIVE_MESSAGE;
  return V2KEV_RECEIVE_MESSAGE;
}

// Interface options 0 to 2 are engine options 1 to 3, so 2 becomes 3. Other values give 0, which
// the function above reads back as V2KEV_RECEIVE_MESSAGE.
int32_t ConvertToIMReceiveMessageOpt(int32_t option) {
  if (option >= 0 && option <= 2) return option + 1;
  return 0;
}
