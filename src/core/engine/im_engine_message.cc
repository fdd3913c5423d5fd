// im::IMEngine: Messages (the message center): each call passes on unchanged to the engine.
#include <utility>

#include "core/engine/core/im_engine_impl.h"
#include "core/engine/im_engine.h"

namespace im {

// Forwards the facade's message operations to the object behind impl_: revoking, editing, read
// state, history, search, deletion, receipts, extensions, reactions, text conversion and
// downloads. Messages are named in two ways: by key or id, which are borrowed, or as an owned
// Message, which is moved through and lost to the caller. Results follow the same split: owned
// messages pass to the callback, while other lists are lent for its duration. Two read-state
// queries break the pattern by returning a bool directly instead of taking a callback.
void IMEngine::RevokeMessage(const im::MessageKey& key, const std::string& reason, IMResultCallback<> callback) {
  impl_->RevokeMessage(key, reason, std::move(callback));
}

// The message makes a round trip: ownership goes in with the call, and the callback owns the
// Message it is given, which may be null. The caller should not count on its former raw pointer
// staying valid in between.
void IMEngine::ModifyMessage(std::unique_ptr<im::Message> message,
                             IMResultCallback<std::unique_ptr<im::Message>> callback) {
  impl_->ModifyMessage(std::move(message), std::move(callback));
}

void IMEngine::SetC2CMessageRead(const std::string& user_id, uint64_t read_time, IMResultCallback<> callback) {
  impl_->SetC2CMessageRead(user_id, read_time, std::move(callback));
}

// Group reads are marked by a sequence, one-to-one reads by a time. Both are uint64_t, so a time
// passed here by mistake compiles and is forwarded as a sequence.
void IMEngine::SetGroupMessageRead(const std::string& group_id, uint64_t read_sequence, IMResultCallback<> callback) {
  impl_->SetGroupMessageRead(group_id, read_sequence, std::move(callback));
}

void IMEngine::GetC2CHistoryMessageList(const std::string& user_id, const im::MessageListGetOption& option,
                                        IMResultCallback<std::vector<std::unique_ptr<im::Message>>> callback) {
  impl_->GetC2CHistoryMessageList(user_id, option, std::move(callback));
}

void IMEngine::GetGroupHistoryMessageList(const std::string& group_id, const im::MessageListGetOption& option,
                                          IMResultCallback<std::vector<std::unique_ptr<im::Message>>> callback) {
  impl_->GetGroupHistoryMessageList(group_id, option, std::move(callback));
}

// The three local queries differ only in how a message is named: key, id or locator. All of them
// give the callback a vector of owned messages, so a handler must move out the ones it wants to
// keep; the rest are freed with the vector.
void IMEngine::QueryLocalMessageByMessageKey(const std::vector<im::MessageKey>& keys,
                                             IMResultCallback<std::vector<std::unique_ptr<im::Message>>> callback) {
  impl_->QueryLocalMessageByMessageKey(keys, std::move(callback));
}

void IMEngine::QueryLocalMessageByMessageID(const std::vector<std::string>& message_ids,
                                            IMResultCallback<std::vector<std::unique_ptr<im::Message>>> callback) {
  impl_->QueryLocalMessageByMessageID(message_ids, std::move(callback));
}

void IMEngine::QueryLocalMessageByMessageLocator(const std::vector<im::MessageLocator>& locators,
                                                 IMResultCallback<std::vector<std::unique_ptr<im::Message>>> callback) {
  impl_->QueryLocalMessageByMessageLocator(locators, std::move(callback));
}

void IMEngine::SearchLocalMessage(
    const im::MessageSearchParam& param,
    IMResultCallback<uint32_t, const std::vector<im::MessageSearchResultItem>&> callback) {
  impl_->SearchLocalMessage(param, std::move(callback));
}

// The cloud search passes a string between the count and the items, which the local search does
// not, so a handler written for one won't fit the other although both take the same parameter
// type.
void IMEngine::SearchCloudMessage(
    const im::MessageSearchParam& param,
    IMResultCallback<uint32_t, const std::string&, const std::vector<im::MessageSearchResultItem>&> callback) {
  impl_->SearchCloudMessage(param, std::move(callback));
}

// Unlike ModifyMessage, this hands no message back. A caller that still needs the content
// afterwards must copy it before giving up the pointer.
void IMEngine::UpdateLocalMessageContent(std::unique_ptr<im::Message> message, IMResultCallback<> callback) {
  impl_->UpdateLocalMessageContent(std::move(message), std::move(callback));
}

void IMEngine::DeleteLocalMessage(const im::MessageKey& key, IMResultCallback<> callback) {
  impl_->DeleteLocalMessage(key, std::move(callback));
}

void IMEngine::DeleteCloudMessageList(const std::vector<im::MessageKey>& keys, IMResultCallback<> callback) {
  impl_->DeleteCloudMessageList(keys, std::move(callback));
}

// The two bounds are adjacent and of one type, and their order is not checked here: a begin of 200
// with an end of 100 is forwarded just so.
void IMEngine::ClearLocalHistoryMessage(const im::ConversationKey& key, uint64_t begin_time, uint64_t end_time,
                                        IMResultCallback<> callback) {
  impl_->ClearLocalHistoryMessage(key, begin_time, end_time, std::move(callback));
}

void IMEngine::ClearC2CCloudMessage(const std::string& user_id, IMResultCallback<> callback) {
  impl_->ClearC2CCloudMessage(user_id, std::move(callback));
}

void IMEngine::ClearGroupCloudMessage(const std::string& group_id, IMResultCallback<> callback) {
  impl_->ClearGroupCloudMessage(group_id, std::move(callback));
}

// One owned message goes in and a vector of owned messages comes out; the one passed in is not
// returned separately.
void IMEngine::DownloadRelayMessageList(std::unique_ptr<im::Message> message,
                                        IMResultCallback<std::vector<std::unique_ptr<im::Message>>> callback) {
  impl_->DownloadRelayMessageList(std::move(message), std::move(callback));
}

void IMEngine::SendMessageReceipts(const std::vector<im::MessageKey>& keys, IMResultCallback<> callback) {
  impl_->SendMessageReceipts(keys, std::move(callback));
}

void IMEngine::GetGroupMessageReceipts(const std::vector<im::MessageKey>& keys,
                                       IMResultCallback<const std::vector<im::GroupMessageReceiptInfo>&> callback) {
  impl_->GetGroupMessageReceipts(keys, std::move(callback));
}

// Message ownership passes on even though this only reads. To ask for a further page, the caller
// needs another Message object, as the first pointer is null after the move.
void IMEngine::GetGroupMessageReadMembers(std::unique_ptr<im::Message> message, uint32_t filter, uint64_t next_sequence,
                                          uint32_t count,
                                          IMResultCallback<const im::GroupMessageReadMembers&> callback) {
  impl_->GetGroupMessageReadMembers(std::move(message), filter, next_sequence, count, std::move(callback));
}

// The message is moved but the extensions are borrowed, so the caller keeps its list and loses its
// message. Results come per extension item, next to the overall code.
void IMEngine::SetMessageExtensions(std::unique_ptr<im::Message> message,
                                    const std::vector<im::MessageExtensionItem>& extensions,
                                    IMResultCallback<const std::vector<im::MessageExtensionResultItem>&> callback) {
  impl_->SetMessageExtensions(std::move(message), extensions, std::move(callback));
}

void IMEngine::GetMessageExtensions(std::unique_ptr<im::Message> message,
                                    IMResultCallback<const std::vector<im::MessageExtensionItem>&> callback) {
  impl_->GetMessageExtensions(std::move(message), std::move(callback));
}

void IMEngine::DeleteMessageExtensions(std::unique_ptr<im::Message> message, const std::vector<std::string>& keys,
                                       IMResultCallback<const std::vector<im::MessageExtensionResultItem>&> callback) {
  impl_->DeleteMessageExtensions(std::move(message), keys, std::move(callback));
}

void IMEngine::AddMessageReaction(std::unique_ptr<im::Message> message, const std::string& reaction_id,
                                  IMResultCallback<> callback) {
  impl_->AddMessageReaction(std::move(message), reaction_id, std::move(callback));
}

void IMEngine::RemoveMessageReaction(std::unique_ptr<im::Message> message, const std::string& reaction_id,
                                     IMResultCallback<> callback) {
  impl_->RemoveMessageReaction(std::move(message), reaction_id, std::move(callback));
}

// Takes borrowed keys, so several messages can be asked about in one call and the caller gives up
// nothing, unlike the reaction calls that work on an owned Message.
void IMEngine::GetMessageReactions(const std::vector<im::MessageKey>& keys, uint32_t max_user_count,
                                   IMResultCallback<const std::vector<im::MessageReactionResultItem>&> callback) {
  impl_->GetMessageReactions(keys, max_user_count, std::move(callback));
}

// next_sequence is 32-bit here, against 64-bit in GetGroupMessageReadMembers. Sharing one paging
// variable between them would narrow it: 4294967296 would arrive as 0.
void IMEngine::GetMessageReactionUserList(std::unique_ptr<im::Message> message, const std::string& reaction_id,
                                          uint32_t next_sequence, uint32_t count,
                                          IMResultCallback<const std::vector<im::UserInfo>&, uint32_t, bool> callback) {
  impl_->GetMessageReactionUserList(std::move(message), reaction_id, next_sequence, count, std::move(callback));
}

// Source language goes before target; both are strings, so a swap is not caught. Because the
// result is a map, repeated input texts can't produce separate entries under the same key.
void IMEngine::TranslateText(const std::vector<std::string>& texts, const std::string& source_language,
                             const std::string& target_language,
                             IMResultCallback<const std::map<std::string, std::string>&> callback) {
  impl_->TranslateText(texts, source_language, target_language, std::move(callback));
}

void IMEngine::ConvertVoiceToText(const std::string& url, const std::string& language,
                                  IMResultCallback<const std::string&> callback) {
  impl_->ConvertVoiceToText(url, language, std::move(callback));
}

// Answers on the calling thread through the return value. There is no code or message, so a caller
// can't tell a failed lookup from a plain false.
bool IMEngine::IsMessageSelfRead(const MessageKey& key) { return impl_->IsMessageSelfRead(key); }

bool IMEngine::IsMessagePeerRead(const MessageKey& key) { return impl_->IsMessagePeerRead(key); }

// Takes two function objects, moved separately: progress has code and message ahead of its two
// numbers, unlike IMProgressCallback, which starts with an index. IMCallback is the same type as
// IMResultCallback<>, so the final callback fits handlers used elsewhere.
void IMEngine::DownloadMessageElement(const DownloadParam& param, IMResultCallback<uint32_t, uint32_t> progress,
                                      IMCallback callback) {
  impl_->DownloadMessageElement(param, std::move(progress), std::move(callback));
}

}  // namespace im
