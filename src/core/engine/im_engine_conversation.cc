// im::IMEngine: Conversations (the conversation module): each call passes on unchanged to the engine.
#include <utility>

#include "core/engine/core/im_engine_impl.h"
#include "core/engine/im_engine.h"

namespace im {

// Forwards the facade's conversation operations to the object behind impl_: listing, drafts,
// pinning, marks, custom data, conversation groups and unread counts. Arguments taken by constant
// reference reach impl_ as the caller's own objects, so whatever is needed after the call returns
// has to be copied on that side. Callbacks and owned arguments come by value and are moved on, so
// nothing here may read them after the forward. No argument is checked and no result is kept;
// outcomes arrive through the callback, except for the two subscription calls, which take none.
void IMEngine::GetConversationList(
    const im::ConversationListFilter& filter,
    IMResultCallback<std::vector<std::unique_ptr<im::Conversation>>, uint64_t, bool> callback) {
  impl_->GetConversationList(filter, std::move(callback));
}

void IMEngine::GetConversationInfoList(const std::vector<im::ConversationKey>& keys,
                                       IMResultCallback<std::vector<std::unique_ptr<im::Conversation>>> callback) {
  impl_->GetConversationInfoList(keys, std::move(callback));
}

void IMEngine::GetConversationInfo(const im::ConversationKey& key,
                                   IMResultCallback<std::unique_ptr<im::Conversation>> callback) {
  impl_->GetConversationInfo(key, std::move(callback));
}

// The draft's ownership goes to impl_ with the call: a caller that passes std::move(draft) is left
// with a null pointer, whatever code the callback later reports. A null draft is not filtered out
// here and reaches impl_ as null.
void IMEngine::SetDraftMessage(const im::ConversationKey& key, std::unique_ptr<im::DraftMessage> draft,
                               IMResultCallback<> callback) {
  impl_->SetDraftMessage(key, std::move(draft), std::move(callback));
}

void IMEngine::PinConversation(const im::ConversationKey& key, bool place_head, IMResultCallback<> callback) {
  impl_->PinConversation(key, place_head, std::move(callback));
}

// The callback gets a list of per-conversation results besides the overall code, so a handler
// should look at both. The list is lent by reference: copy what must outlive the callback.
void IMEngine::DeleteConversationList(const std::vector<im::ConversationKey>& keys, bool clear_messages,
                                      IMResultCallback<const std::vector<im::ConversationOperationResult>&> callback) {
  impl_->DeleteConversationList(keys, clear_messages, std::move(callback));
}

// The filter comes back ahead of the count, so one handler can serve several queries and still
// tell which filter a count belongs to.
void IMEngine::GetUnreadMessageCount(const im::ConversationListFilter& filter,
                                     IMResultCallback<const im::ConversationListFilter&, uint64_t> callback) {
  impl_->GetUnreadMessageCount(filter, std::move(callback));
}

void IMEngine::SetQormSaveRegionForConversation(const im::ConversationKey& key, const std::string& region,
                                                IMResultCallback<> callback) {
  impl_->SetQormSaveRegionForConversation(key, region, std::move(callback));
}

void IMEngine::ClearAllUnreadMessage(bool clear_c2c, bool clear_group, IMResultCallback<> callback) {
  impl_->ClearAllUnreadMessage(clear_c2c, clear_group, std::move(callback));
}

// mark_types is a set taken by value, so duplicates are gone before the forward: {2, 1, 2} arrives
// as {1, 2}. The keys are a vector and keep their order and any repeats.
void IMEngine::MarkConversation(const std::vector<im::ConversationKey>& keys, std::set<uint64_t> mark_types,
                                bool enable_mark,
                                IMResultCallback<const std::vector<im::ConversationOperationResult>&> callback) {
  impl_->MarkConversation(keys, std::move(mark_types), enable_mark, std::move(callback));
}

void IMEngine::SetConversationCustomData(
    const std::vector<im::ConversationKey>& keys, const std::string& custom_data,
    IMResultCallback<const std::vector<im::ConversationOperationResult>&> callback) {
  impl_->SetConversationCustomData(keys, custom_data, std::move(callback));
}

void IMEngine::CreateConversationGroup(const std::string& name, const std::vector<im::ConversationKey>& keys,
                                       IMResultCallback<const std::vector<im::ConversationOperationResult>&> callback) {
  impl_->CreateConversationGroup(name, keys, std::move(callback));
}

void IMEngine::GetConversationGroupList(IMResultCallback<const std::vector<std::string>&> callback) {
  impl_->GetConversationGroupList(std::move(callback));
}

void IMEngine::DeleteConversationGroup(const std::string& name, IMResultCallback<> callback) {
  impl_->DeleteConversationGroup(name, std::move(callback));
}

// Both names have the same type, so the compiler won't catch a swap; the old name goes first here
// and in the forward.
void IMEngine::RenameConversationGroup(const std::string& old_name, const std::string& new_name,
                                       IMResultCallback<> callback) {
  impl_->RenameConversationGroup(old_name, new_name, std::move(callback));
}

void IMEngine::AddConversationsToGroup(const std::string& name, const std::vector<im::ConversationKey>& keys,
                                       IMResultCallback<const std::vector<im::ConversationOperationResult>&> callback) {
  impl_->AddConversationsToGroup(name, keys, std::move(callback));
}

void IMEngine::DeleteConversationsFromGroup(
    const std::string& name, const std::vector<im::ConversationKey>& keys,
    IMResultCallback<const std::vector<im::ConversationOperationResult>&> callback) {
  impl_->DeleteConversationsFromGroup(name, keys, std::move(callback));
}

void IMEngine::SetConversationGroupOrderData(const std::string& order_data, IMResultCallback<> callback) {
  impl_->SetConversationGroupOrderData(order_data, std::move(callback));
}

void IMEngine::GetConversationGroupOrderData(IMResultCallback<const std::string&> callback) {
  impl_->GetConversationGroupOrderData(std::move(callback));
}

// With no callback and no return value, the caller learns nothing from this call about whether the
// subscription took effect.
void IMEngine::SubscribeUnreadMessageCount(const ConversationListFilter& filter) {
  impl_->SubscribeUnreadMessageCount(filter);
}

// Subscribing hands out no token, so the filter is all a caller has to say which subscription
// should end.
void IMEngine::UnsubscribeUnreadMessageCount(const ConversationListFilter& filter) {
  impl_->UnsubscribeUnreadMessageCount(filter);
}

}  // namespace im
