/*
 * Answers every request inside the call itself, without storing or starting anything. The C2C
 * synchronisation, the two last-message reads and the local list read report code 0 with an empty
 * result, so a caller that goes on only after success can go on; the other operations report
 * kModuleMissingCode. Because the callback runs before the method returns, a caller must have its
 * own state ready before it calls. Apart from the ClearLocalHistoryMessage overload with the bool,
 * the bodies run the callback without testing it, so it must not be empty.
 */
#include "core/engine/module/message_module.h"

#include <utility>

#include "core/engine/module/module_callbacks.h"

namespace {
// Goes with the code for sending, cancelling, inserting and modifying; the app operations further
// down use kAppOperationMissing, so the text tells the two groups apart.
constexpr char kMissing[] = "invalid message_center";
}  // namespace

// The {} becomes an empty vector, so the caller sees a finished synchronisation with no unread
// records, not an error.
void MessageModule::SynchronizeC2CMessage(C2CUnreadInfoCallback callback) { std::move(callback).Run(0, "OK", {}); }

void MessageModule::SendMessage(std::unique_ptr<im::Message> message, OwnedMessageCallback callback) {
  // Ownership of the message goes back through the callback even on failure, so the caller can
  // still mark or show the message it tried to send.
  std::move(callback).Run(kModuleMissingCode, kMissing, std::move(message));
}

void MessageModule::SendMessageWithProgress(std::unique_ptr<im::Message> message, SendProgressCallback /*progress*/,
                                            OwnedMessageCallback callback) {
  // Goes through the virtual SendMessage, so a subclass that overrides only that method serves
  // both ways of sending. The progress callback is dropped here and never runs.
  SendMessage(std::move(message), std::move(callback));
}

void MessageModule::CancelSendingMessage(const std::string&, OwnedMessageCallback callback) {
  // Only an ID came in, so there is no message to hand back and the result is null.
  std::move(callback).Run(kModuleMissingCode, kMissing, nullptr);
}

void MessageModule::InsertLocalMessage(std::unique_ptr<im::Message> message, OwnedMessageCallback callback) {
  // As in SendMessage, the caller gets its own object back along with the failure, not a stored
  // copy.
  std::move(callback).Run(kModuleMissingCode, kMissing, std::move(message));
}

void MessageModule::ModifyMessage(std::unique_ptr<im::Message> message, OwnedMessageCallback callback) {
  std::move(callback).Run(kModuleMissingCode, kMissing, std::move(message));
}

void MessageModule::GetC2CLastMessage(const std::string&, SharedMessageCallback callback) {
  // Code 0 with a null message means that there is no last message. A callback must test the
  // pointer as well as the code.
  std::move(callback).Run(0, "OK", nullptr);
}

void MessageModule::GetGroupLastMessage(const std::string&, SharedMessageCallback callback) {
  std::move(callback).Run(0, "OK", nullptr);
}

void MessageModule::GetLocalMessageList(const std::vector<im::MessageKey>&, LocalMessageListCallback callback) {
  // The list is empty whatever the number of keys: asking for three keys gives zero entries, so
  // results can't be matched to keys by position.
  std::move(callback).Run(0, "OK", {});
}

void MessageModule::RevokeMessage(const im::MessageKey&, const std::string&, ModuleCallback<> callback) {
  // ModuleCallback<> has no result types, so its signature is just code and text, the same as
  // ResultCallback.
  std::move(callback).Run(kModuleMissingCode, kAppOperationMissing);
}

void MessageModule::SetC2CMessageRead(const std::string&, uint64_t, ModuleCallback<> callback) {
  std::move(callback).Run(kModuleMissingCode, kAppOperationMissing);
}

void MessageModule::SetGroupMessageRead(const std::string&, uint64_t, ModuleCallback<> callback) {
  std::move(callback).Run(kModuleMissingCode, kAppOperationMissing);
}

void MessageModule::GetC2CHistoryMessageList(const std::string&, const im::MessageListGetOption&,
                                             ModuleCallback<std::vector<std::unique_ptr<im::Message>>> callback) {
  // The vector is passed by value because it holds unique_ptrs: a callback of this shape becomes
  // the owner of the messages. Here it gets an empty one.
  std::move(callback).Run(kModuleMissingCode, kAppOperationMissing, {});
}

void MessageModule::GetGroupHistoryMessageList(const std::string&, const im::MessageListGetOption&,
                                               ModuleCallback<std::vector<std::unique_ptr<im::Message>>> callback) {
  std::move(callback).Run(kModuleMissingCode, kAppOperationMissing, {});
}

void MessageModule::QueryLocalMessageByMessageKey(const std::vector<im::MessageKey>&,
                                                  ModuleCallback<std::vector<std::unique_ptr<im::Message>>> callback) {
  std::move(callback).Run(kModuleMissingCode, kAppOperationMissing, {});
}

void MessageModule::QueryLocalMessageByMessageID(const std::vector<std::string>&,
                                                 ModuleCallback<std::vector<std::unique_ptr<im::Message>>> callback) {
  std::move(callback).Run(kModuleMissingCode, kAppOperationMissing, {});
}

void MessageModule::QueryLocalMessageByMessageLocator(
    const std::vector<im::MessageLocator>&, ModuleCallback<std::vector<std::unique_ptr<im::Message>>> callback) {
  std::move(callback).Run(kModuleMissingCode, kAppOperationMissing, {});
}

void MessageModule::SearchLocalMessage(
    const im::MessageSearchParam&, ModuleCallback<uint32_t, const std::vector<im::MessageSearchResultItem>&> callback) {
  // The two {} stand for a count of 0 and an empty item list. The list is a temporary bound to a
  // const reference, so a callback that needs it after Run must copy it.
  std::move(callback).Run(kModuleMissingCode, kAppOperationMissing, {}, {});
}

void MessageModule::SearchCloudMessage(
    const im::MessageSearchParam&,
    ModuleCallback<uint32_t, const std::string&, const std::vector<im::MessageSearchResultItem>&> callback) {
  // One {} for each result type, in order: 0, an empty string and an empty item list. Changing the
  // result types in the signature means changing these too.
  std::move(callback).Run(kModuleMissingCode, kAppOperationMissing, {}, {}, {});
}

// The message is taken by value and is not handed back: it is destroyed with the parameter, unlike
// in SendMessage, where the callback returns it.
void MessageModule::UpdateLocalMessageContent(std::unique_ptr<im::Message>, ModuleCallback<> callback) {
  std::move(callback).Run(kModuleMissingCode, kAppOperationMissing);
}

void MessageModule::DeleteLocalMessage(const im::MessageKey&, ModuleCallback<> callback) {
  std::move(callback).Run(kModuleMissingCode, kAppOperationMissing);
}

void MessageModule::DeleteCloudMessageList(const std::vector<im::MessageKey>&, ModuleCallback<> callback) {
  std::move(callback).Run(kModuleMissingCode, kAppOperationMissing);
}

void MessageModule::ClearLocalHistoryMessage(const im::ConversationKey&, uint64_t, uint64_t,
                                             ModuleCallback<> callback) {
  std::move(callback).Run(kModuleMissingCode, kAppOperationMissing);
}

// A separate body, not a forward to the overload above, since this one accepts an empty callback.
// A subclass that overrides just one of the two hides the other from calls made through the
// subclass type.
void MessageModule::ClearLocalHistoryMessage(const im::ConversationKey&, uint64_t, uint64_t, bool,
                                             ModuleCallback<> callback) {
  if (callback) std::move(callback).Run(kModuleMissingCode, kAppOperationMissing);
}

void MessageModule::ClearC2CCloudMessage(const std::string&, ModuleCallback<> callback) {
  std::move(callback).Run(kModuleMissingCode, kAppOperationMissing);
}

void MessageModule::ClearGroupCloudMessage(const std::string&, ModuleCallback<> callback) {
  std::move(callback).Run(kModuleMissingCode, kAppOperationMissing);
}

void MessageModule::DownloadRelayMessageList(std::unique_ptr<im::Message>,
                                             ModuleCallback<std::vector<std::unique_ptr<im::Message>>> callback) {
  std::move(callback).Run(kModuleMissingCode, kAppOperationMissing, {});
}

void MessageModule::SendMessageReceipts(const std::vector<im::MessageKey>&, ModuleCallback<> callback) {
  std::move(callback).Run(kModuleMissingCode, kAppOperationMissing);
}

void MessageModule::GetGroupMessageReceipts(const std::vector<im::MessageKey>&,
                                            ModuleCallback<const std::vector<im::GroupMessageReceiptInfo>&> callback) {
  std::move(callback).Run(kModuleMissingCode, kAppOperationMissing, {});
}

void MessageModule::GetGroupMessageReadMembers(std::unique_ptr<im::Message>, uint32_t, uint64_t, uint32_t,
                                               ModuleCallback<const im::GroupMessageReadMembers&> callback) {
  // The {} builds a GroupMessageReadMembers with no values from the request; the filter, sequence
  // and count play no part in it.
  std::move(callback).Run(kModuleMissingCode, kAppOperationMissing, {});
}

void MessageModule::SetMessageExtensions(std::unique_ptr<im::Message>, const std::vector<im::MessageExtensionItem>&,
                                         ModuleCallback<const std::vector<im::MessageExtensionResultItem>&> callback) {
  std::move(callback).Run(kModuleMissingCode, kAppOperationMissing, {});
}

void MessageModule::GetMessageExtensions(std::unique_ptr<im::Message>,
                                         ModuleCallback<const std::vector<im::MessageExtensionItem>&> callback) {
  std::move(callback).Run(kModuleMissingCode, kAppOperationMissing, {});
}

void MessageModule::DeleteMessageExtensions(
    std::unique_ptr<im::Message>, const std::vector<std::string>&,
    ModuleCallback<const std::vector<im::MessageExtensionResultItem>&> callback) {
  std::move(callback).Run(kModuleMissingCode, kAppOperationMissing, {});
}

void MessageModule::AddMessageReaction(std::unique_ptr<im::Message>, const std::string&, ModuleCallback<> callback) {
  std::move(callback).Run(kModuleMissingCode, kAppOperationMissing);
}

void MessageModule::RemoveMessageReaction(std::unique_ptr<im::Message>, const std::string&, ModuleCallback<> callback) {
  std::move(callback).Run(kModuleMissingCode, kAppOperationMissing);
}

void MessageModule::GetMessageReactions(const std::vector<im::MessageKey>&, uint32_t,
                                        ModuleCallback<const std::vector<im::MessageReactionResultItem>&> callback) {
  std::move(callback).Run(kModuleMissingCode, kAppOperationMissing, {});
}

void MessageModule::GetMessageReactionUserList(
    std::unique_ptr<im::Message>, const std::string&, uint32_t, uint32_t,
    ModuleCallback<const std::vector<im::UserInfo>&, uint32_t, bool> callback) {
  // The results are an empty user list, 0 and false, in that order.
  std::move(callback).Run(kModuleMissingCode, kAppOperationMissing, {}, {}, {});
}

void MessageModule::TranslateText(const std::vector<std::string>&, const std::string&, const std::string&,
                                  ModuleCallback<const std::map<std::string, std::string>&> callback) {
  // The map is empty and does not fall back to the source texts, so a lookup by text finds
  // nothing.
  std::move(callback).Run(kModuleMissingCode, kAppOperationMissing, {});
}

void MessageModule::ConvertVoiceToText(const std::string&, const std::string&,
                                       ModuleCallback<const std::string&> callback) {
  std::move(callback).Run(kModuleMissingCode, kAppOperationMissing, {});
}

// The progress callback is left unnamed and never runs; the failure reaches the caller through the
// result callback alone.
void MessageModule::DownloadMessageElement(const im::DownloadParam&, DownloadProgressCallback,
                                           ResultCallback callback) {
  std::move(callback).Run(kModuleMissingCode, kAppOperationMissing);
}
