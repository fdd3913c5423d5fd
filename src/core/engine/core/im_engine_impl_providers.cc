// IMEngineImpl: the provider interfaces, each forwarding to the module that
// owns the data. Called by module code on the logic thread; nothing posts.
#include <memory>
#include <utility>

#include "core/engine/core/im_engine_impl.h"
#include "core/engine/module/conversation_module.h"
#include "core/engine/module/group_module.h"
#include "core/engine/module/message_module.h"
#include "core/engine/module/relationship_module.h"
#include "core/foundation/log/logger.h"

// Guards arguments, then hands the request to the relationship, group, conversation or message
// module. Bad input is treated in three ways: the brief-info and conversation lookups drop it
// without running the callback, the group lookups also log an error, and the message calls answer
// with kInvalidParameterCode if there is a callback. The cached lookups and IsJoinedGroup return
// their value directly, while the others deliver through a callback that is moved into the module.
// SendMessage goes through another overload of this class instead of calling the message module
// itself.
void IMEngineImpl::GetUsersBriefInfo(const std::vector<std::string>& user_ids, bool friend_query,
                                     BriefUserInfoCallback callback) {
  if (user_ids.empty() || !callback) return;
  relationship_->GetUsersBriefInfo(user_ids, friend_query, std::move(callback));
}

// Returns the map at once instead of through a callback, so an empty id list gives an empty map.
BriefUserInfoMap IMEngineImpl::GetCachedUsersBriefInfo(const std::vector<std::string>& user_ids) {
  if (user_ids.empty()) return {};
  return relationship_->GetCachedUsersBriefInfo(user_ids);
}

void IMEngineImpl::FetchUsersBriefInfo(const std::vector<std::string>& user_ids, BriefUserInfoCallback callback) {
  if (user_ids.empty() || !callback) return;
  relationship_->FetchUsersBriefInfo(user_ids, std::move(callback));
}

ReceiveMessageOptionMap IMEngineImpl::GetCachedReceiveMessageOptions(const std::set<std::string>& user_ids) {
  return relationship_->GetUserReceiveMessageOption(user_ids);
}

void IMEngineImpl::GetBriefGroupInfo(const std::vector<std::string>& group_ids, BriefGroupInfoCallback callback) {
  // Both verdicts are taken before anything returns, so a call with an empty list and a null
  // callback logs two errors.
  const bool valid_list = !group_ids.empty();
  const bool valid_callback = !callback.is_null();
  if (!valid_list) NEROVA_LOG(kLogError, "invalid group_id_list");
  if (!valid_callback) NEROVA_LOG(kLogError, "invalid callback");
  if (!valid_list || !valid_callback) return;
  group_->GetBriefGroupInfo(group_ids, std::move(callback));
}

bool IMEngineImpl::IsJoinedGroup(const std::string& group_id) { return group_->IsJoinedGroup(group_id); }

void IMEngineImpl::GetBriefGroupMemberInfo(const std::string& group_id, const std::vector<std::string>& user_ids,
                                           GroupMemberInfoCallback callback) {
  // The group id is tested first, so if both arguments are empty only "invalid group_id" is
  // logged. Neither failure runs the callback.
  if (group_id.empty()) {
    NEROVA_LOG(kLogError, "invalid group_id");
    return;
  }
  if (user_ids.empty()) {
    NEROVA_LOG(kLogError, "invalid user_id_list");
    return;
  }
  group_->GetBriefGroupMemberInfo(group_id, user_ids, std::move(callback));
}

void IMEngineImpl::GetConversation(const im::ConversationKey& key, uint32_t flags, ConversationCallback callback) {
  if (key.conversation_id.empty() || !callback) return;
  conversation_->GetConversationInfo(key, flags, std::move(callback));
}

void IMEngineImpl::GetConversationListByKeys(const std::vector<im::ConversationKey>& keys,
                                             ConversationListCallback callback) {
  if (keys.empty() || !callback) return;
  // This variant has no flags parameter and asks for kAllDetails for every key, while
  // GetConversation passes on the flags its caller chose.
  conversation_->GetConversationInfoList(keys, kAllDetails, std::move(callback));
}

void IMEngineImpl::AfterConversationUpdates(const im::ConversationKey& key, base::OnceClosure done) {
  conversation_->AfterConversationUpdates(key, std::move(done));
}

void IMEngineImpl::SendMessage(std::unique_ptr<im::Message> message, OwnedMessageCallback callback) {
  if (!message) {
    // The refusal runs inside this call, so the caller's callback can fire before SendMessage
    // returns.
    if (callback) std::move(callback).Run(kInvalidParameterCode, "invalid message", nullptr);
    return;
  }
  // The same road as the app's send: stamped (time, random, the logged-in
  // sender) and checked before the message center gets it.
  auto answer = std::make_shared<OwnedMessageCallback>(std::move(callback));
  // The empty progress callback makes this a three-argument call, which selects the other overload
  // instead of recursing into this one.
  SendMessage(std::move(message), im::IMProgressCallback(),
              [answer](int32_t code, const std::string& text, std::unique_ptr<im::Message> result) {
                if (*answer) std::move(*answer).Run(code, text, std::move(result));
              });
}

// Ownership of the message passes to the message module along with the callback.
void IMEngineImpl::ModifyMessage(std::unique_ptr<im::Message> message, OwnedMessageCallback callback) {
  message_->ModifyMessage(std::move(message), std::move(callback));
}

void IMEngineImpl::GetC2CLastMessage(const std::string& user_id, SharedMessageCallback callback) {
  if (user_id.empty()) {
    if (callback) std::move(callback).Run(kInvalidParameterCode, "user_id is empty", nullptr);
    return;
  }
  message_->GetC2CLastMessage(user_id, std::move(callback));
}

void IMEngineImpl::GetGroupLastMessage(const std::string& group_id, SharedMessageCallback callback) {
  if (group_id.empty()) {
    if (callback) std::move(callback).Run(kInvalidParameterCode, "group_id is empty", nullptr);
    return;
  }
  message_->GetGroupLastMessage(group_id, std::move(callback));
}

void IMEngineImpl::GetLocalMessageList(const std::vector<im::MessageKey>& keys, LocalMessageListCallback callback) {
  if (keys.empty()) {
    // The error answer carries an empty list, so the callback must look at the code to tell it
    // from a lookup that found nothing.
    if (callback) std::move(callback).Run(kInvalidParameterCode, "message_key_list is empty", {});
    return;
  }
  message_->GetLocalMessageList(keys, std::move(callback));
}
