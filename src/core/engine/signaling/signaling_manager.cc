/*
 * Runs call-style invitations over ordinary messages and keeps the open ones in invitations_,
 * keyed by invite ID. An operation of the app checks its arguments against that table, builds a
 * message and hands it to the message provider; the table follows a sent invite, cancel or answer
 * only once the provider reports success. Messages from others arrive through the notify center,
 * and their sender is checked before the table changes and the observer is told. A modification is
 * the exception: it edits the stored entry first and puts the old content back when the request
 * fails.
 */
#include "core/engine/signaling/signaling_manager.h"

#include <algorithm>
#include <utility>

#include "core/engine/provider/message_provider.h"
#include "core/engine/util/module_util.h"
#include "core/foundation/enum/enum_texts.h"
#include "core/foundation/log/logger.h"
#include "core/foundation/time/time_util.h"
#include "core/model/element/custom_element.h"
#include "core/services/report/data_report.h"
#include "core/storage/config/user_config.h"
#include "core/storage/notify/notify_center.h"
#include "platform/base/bind.h"

namespace {

// Codes for refusals made here, without asking the server: 6017 for a bad argument or a stored
// message that cannot be edited, 7012 when no message provider is set, 8010 when the invitation is
// not open or the user is not among its invitees, 8011 for a cancel by someone other than the
// inviter. Codes from the provider are passed on unchanged.
constexpr int32_t kInvalidParamsCode = 6017;
constexpr int32_t kMissingCode = 7012;
constexpr int32_t kInvalidInvitationCode = 8010;
constexpr int32_t kNotInviterCode = 8011;

// A finished invitation is erased from the table, so it cannot be told from an ID that never
// existed; the text therefore names both cases.
constexpr char kNoEntry[] = "invite_id is invalid or the invitation has been processed";
constexpr char kNotInvited[] = "you're not invited or the invitation has been processed";
constexpr char kMissingProvider[] = "invalid message_delegate_";

// Running the callback consumes it, which is why it is taken by reference and moved: a caller must
// not use it afterwards. A null callback is skipped.
void Answer(ModuleCallback<>& callback, int32_t code, const std::string& message) {
  if (callback) std::move(callback).Run(code, message);
}

// Logged at level 6, then answered.
void Refuse(ModuleCallback<>& callback, int32_t code, const std::string& message, const std::string& line) {
  NEROVA_LOG(kLogError, "%s", line.c_str());
  Answer(callback, code, message);
}

bool Contains(const std::vector<std::string>& list, const std::string& item) {
  return std::find(list.begin(), list.end(), item) != list.end();
}

// Removes the first entry equal to |item|.
void RemoveFirst(std::vector<std::string>* list, const std::string& item) {
  auto it = std::find(list->begin(), list->end(), item);
  if (it != list->end()) list->erase(it);
}

// A null message counts as not online-only. Cancels and answers pass the stored invitation's
// message here, so they are sent with the same delivery mode as the invitation they refer to.
bool IsOnlineOnly(const std::unique_ptr<im::Message>& message) {
  return message != nullptr && message->IsOnlineOnly();
}

}  // namespace

SignalingManager::SignalingManager(NotifyCenter* notify_center, SelfUserIDSource self_user_id)
    : notify_center_(notify_center != nullptr ? notify_center : NotifyCenter::GetInstance()),
      self_user_id_(std::move(self_user_id)) {}

// Does the unregistering of Uninit for an owner that did not call it, so the center is not left
// with registrations under a destroyed object.
SignalingManager::~SignalingManager() {
  if (listening_) {
    notify_center_->Unregister(kModifiedMessageEvent, this);
    notify_center_->Unregister(kNewMessageEvent, this);
  }
}

// Held weakly, so this does not extend the observer's life. Each use locks it first, and a
// released observer means the event is not reported while the table is still updated.
void SignalingManager::SetSignalingObserver(std::weak_ptr<im::IMSignalingObserver> observer) {
  signaling_observer_ = std::move(observer);
}

void SignalingManager::SetMessageObserver(std::weak_ptr<im::IMMessageObserver> observer) {
  message_observer_ = std::move(observer);
}

// The injected source wins over the engine's own lookup. It is asked on each call, so a change of
// user is seen without a new Init.
std::string SignalingManager::SelfUserID() const { return self_user_id_ ? self_user_id_() : GetSelfUserID(); }

void SignalingManager::Init() {
  // A repeated Init would register the handlers again and have each event handled more than once.
  if (listening_) return;
  listening_ = true;
  auto weak = weak_factory_.GetWeakPtr();
  notify_center_->Register(kModifiedMessageEvent, this,
                           base::BindRepeating(&SignalingManager::OnReceiveSignalingModifyNotify, weak));
  // The modification component may post the modified message by value.
  notify_center_->Register(kModifiedMessageEvent, this,
                           base::BindRepeating(
                               [](base::WeakPtr<SignalingManager> self, const im::Message& message) {
                                 // A lambda has no receiver for the binding to check, so it tests
                                 // the weak pointer itself. The clone gives the shared-pointer
                                 // handler a message of its own, independent of the poster's.
                                 if (self) self->OnReceiveSignalingModifyNotify(message.Clone());
                               },
                               weak));
  notify_center_->Register(kNewMessageEvent, this,
                           base::BindRepeating(&SignalingManager::OnReceiveSignalingIncomingNotify, weak));
}

void SignalingManager::Uninit() {
  if (listening_) {
    listening_ = false;
    notify_center_->Unregister(kModifiedMessageEvent, this);
    notify_center_->Unregister(kNewMessageEvent, this);
  }
  // Outside the condition, so open invitations are dropped even when nothing was registered; none
  // of them carries over to a later Init.
  invitations_.clear();
}

// The result points into the table: it must not be kept across a call that can erase the entry,
// such as an answer or a cancel being handled. Null when the ID is not open.
const im::SignalingInfo* SignalingManager::FindInvitation(const std::string& invite_id) const {
  auto it = invitations_.find(invite_id);
  return it != invitations_.end() ? &it->second : nullptr;
}

// ---- The app's operations ----

void SignalingManager::Invite(const std::string& invite_id, const std::string& invitee, const std::string& data,
                              int32_t timeout, bool online_user_only, const im::MessageOfflinePushInfo& push_info,
                              ModuleCallback<> callback) {
  if (invite_id.empty()) return Answer(callback, kInvalidParamsCode, "invite_id is empty");
  if (invitee.empty()) return Answer(callback, kInvalidParamsCode, "invitee is empty");
  // Must come before the cast to unsigned below, where -1 would turn into 4294967295 seconds. Zero
  // is accepted and means no expiry to the check in HandleReceivedInvite.
  if (timeout < 0) return Answer(callback, kInvalidParamsCode, "timeout is invalid");
  ReportSignalingUsage("C2CSignaling", data);

  im::SignalingInfo info;
  info.invite_id = invite_id;
  info.inviter = SelfUserID();
  info.invitee_list = {invitee};
  info.data = data;
  info.action_type = kActionInvite;
  info.timeout = static_cast<uint32_t>(timeout);
  // The single invitee is also the receiver, and group_id stays empty.
  std::unique_ptr<im::Message> message = MakeSignalingMessage(info, invitee, online_user_only);
  constexpr int32_t kPushDefault = 0;
  constexpr int32_t kPushNone = 1;
  // Flag 1 sends without push information and flag 0 attaches the caller's. Any other value leaves
  // the message as MakeSignalingMessage built it.
  if (push_info.push_flag == kPushNone) {
    message->has_offline_push_info = false;
  } else if (push_info.push_flag == kPushDefault) {
    message->has_offline_push_info = true;
    message->offline_push_info = push_info;
  }
  // The original is moved into the send, so the record keeps a clone. It becomes the stored
  // invitation's message if the provider answers without one.
  info.message = message->Clone();
  SendSignalingMessage(std::move(info), std::move(message), Side::kInviter, std::move(callback));
}

// Differs from Invite in naming a group with several invitees: the receiver is passed empty and
// group_id goes into the record. There is no push parameter, so the message keeps what
// MakeSignalingMessage gave it.
void SignalingManager::InviteInGroup(const std::string& invite_id, const std::string& group_id,
                                     const std::vector<std::string>& invitee_list, const std::string& data,
                                     bool online_user_only, int32_t timeout, ModuleCallback<> callback) {
  if (group_id.empty()) return Answer(callback, kInvalidParamsCode, "group_id is empty");
  if (invitee_list.empty()) return Answer(callback, kInvalidParamsCode, "invitee_list is empty");
  if (timeout < 0) return Answer(callback, kInvalidParamsCode, "timeout is invalid");
  ReportSignalingUsage("GroupSignaling", data);

  im::SignalingInfo info;
  info.invite_id = invite_id;
  info.group_id = group_id;
  info.inviter = SelfUserID();
  info.invitee_list = invitee_list;
  info.data = data;
  info.action_type = kActionInvite;
  info.timeout = static_cast<uint32_t>(timeout);
  std::unique_ptr<im::Message> message = MakeSignalingMessage(info, std::string(), online_user_only);
  info.message = message->Clone();
  SendSignalingMessage(std::move(info), std::move(message), Side::kInviter, std::move(callback));
}

// Sends the cancel but leaves the entry in place; HandleSignalingMessageResponse erases it on
// success. A cancel that fails can therefore be tried again.
void SignalingManager::Cancel(const std::string& invite_id, const std::string& data, ModuleCallback<> callback) {
  if (invite_id.empty()) return Refuse(callback, kInvalidParamsCode, "invite_id is empty", "invite_id is empty");
  auto it = invitations_.find(invite_id);
  if (it == invitations_.end()) {
    return Refuse(callback, kInvalidInvitationCode, kNoEntry,
                  FormatString("%s|invite_id:%s", kNoEntry, invite_id.c_str()));
  }
  const im::SignalingInfo& entry = it->second;
  if (SelfUserID() != entry.inviter) {
    return Refuse(callback, kNotInviterCode, "you are not the inviter", "you are not the inviter");
  }
  im::SignalingInfo info;
  info.invite_id = entry.invite_id;
  info.group_id = entry.group_id;
  info.inviter = entry.inviter;
  // The list holds the invitees still waiting, since those who answered were removed. After
  // inviting a, b and c, a rejection by a makes the cancel name b and c, with b as receiver.
  info.invitee_list = entry.invitee_list;
  info.data = data;
  info.action_type = kActionCancel;
  info.timeout = 0;
  // front() on an empty list is undefined behaviour, hence the test.
  const std::string receiver = entry.invitee_list.empty() ? std::string() : entry.invitee_list.front();
  std::unique_ptr<im::Message> message = MakeSignalingMessage(info, receiver, IsOnlineOnly(entry.message));
  info.message = message->Clone();
  SendSignalingMessage(std::move(info), std::move(message), Side::kInviter, std::move(callback));
}

void SignalingManager::Accept(const std::string& invite_id, const std::string& data, ModuleCallback<> callback) {
  DoResponse(kActionAccept, invite_id, data, std::move(callback));
}

void SignalingManager::Reject(const std::string& invite_id, const std::string& data, ModuleCallback<> callback) {
  DoResponse(kActionReject, invite_id, data, std::move(callback));
}

// Shared by Accept and Reject, which differ only in the action. The entry stays until the send
// succeeds; then RemoveInvitee takes the user off its list.
void SignalingManager::DoResponse(int32_t action, const std::string& invite_id, const std::string& data,
                                  Callback callback) {
  if (invite_id.empty()) return Refuse(callback, kInvalidParamsCode, "invite_id is empty", "invite_id is empty");
  auto it = invitations_.find(invite_id);
  if (it == invitations_.end()) {
    return Refuse(callback, kInvalidInvitationCode, kNoEntry,
                  FormatString("%s|invite_id:%s", kNoEntry, invite_id.c_str()));
  }
  const im::SignalingInfo& entry = it->second;
  const std::string self = SelfUserID();
  // Without a known user there is nobody to answer for, so an empty ID is refused before the list
  // is searched.
  if (self.empty() || !Contains(entry.invitee_list, self)) {
    return Refuse(callback, kInvalidInvitationCode, kNotInvited,
                  FormatString("%s|invite_id:%s", kNotInvited, invite_id.c_str()));
  }
  im::SignalingInfo info;
  info.action_type = action;
  info.invite_id = entry.invite_id;
  info.group_id = entry.group_id;
  info.inviter = entry.inviter;
  info.data = data;
  // The answer names only the user. The receiving side reads the first invitee as the one
  // answering and requires it to be the message's sender.
  info.invitee_list = {self};
  info.timeout = 0;
  std::unique_ptr<im::Message> message = MakeSignalingMessage(info, entry.inviter, IsOnlineOnly(entry.message));
  info.message = message->Clone();
  SendSignalingMessage(std::move(info), std::move(message), Side::kInviter, std::move(callback));
}

void SignalingManager::ModifyInvitation(const std::string& invite_id, const std::string& data,
                                        ModuleCallback<> callback) {
  if (invite_id.empty()) return Refuse(callback, kInvalidParamsCode, "invite_id is empty", "invite_id is empty");
  if (data.empty()) return Refuse(callback, kInvalidParamsCode, "data is empty", "data is empty");
  // SendModifyMessageRequest fetches the entry with at(), which throws for a missing key, so this
  // check has to precede it.
  if (invitations_.count(invite_id) == 0) {
    return Refuse(callback, kInvalidInvitationCode, kNoEntry,
                  FormatString("%s|invite_id:%s", kNoEntry, invite_id.c_str()));
  }
  SendModifyMessageRequest(invite_id, data, std::move(callback));
}

void SignalingManager::AddInvitedSignaling(const im::SignalingInfo&, ModuleCallback<> callback) {
  Answer(callback, 0, "");
}

// ---- Sending ----

void SignalingManager::ReportSignalingUsage(const std::string& tag, const std::string& data) {
  // The scene is derived from the invitation's data and, with the tag, selects the event code; the
  // type depends on the tag alone.
  const std::string scene = SignalingScene(data);
  const auto code = static_cast<uint32_t>(SignalingSceneToEventCode(scene, tag));
  const auto type = static_cast<uint32_t>(SignalingTagToType(tag));
  // An injected reporter replaces the process-wide report instead of adding to it.
  if (usage_reporter_) return usage_reporter_(code, type);
  DataReport::GetInstance()->ReportAPICall(code, type);
}

// Common exit for invites, cancels and answers. The record travels inside the answer's binding, so
// the table needs no pending state; side is carried along for the timeout branch of the answer.
void SignalingManager::SendSignalingMessage(im::SignalingInfo info, std::unique_ptr<im::Message> message, Side side,
                                            Callback callback) {
  NEROVA_LOG(kLogInfo, "send signaling_info: %s", info.ToString().c_str());
  // One decision drives both flags below, so a message left out of the unread count is also left
  // out as a conversation's last message.
  const bool excluded = IsExcludedFromHistory(info);
  message->excluded_from_unread_count = excluded;
  message->excluded_from_last_message = excluded;
  message->excluded_from_content_moderation = true;
  if (message_delegate_ == nullptr) {
    NEROVA_LOG(kLogWarn, "%s", kMissingProvider);
    return Answer(callback, kMissingCode, kMissingProvider);
  }
  // The binding holds a weak reference, so an answer that arrives after the manager is destroyed
  // does not touch it.
  message_delegate_->SendMessage(
      std::move(message), base::BindOnce(&SignalingManager::HandleSignalingMessageResponse,
                                         weak_factory_.GetWeakPtr(), std::move(info), side, std::move(callback)));
}

void SignalingManager::HandleSignalingMessageResponse(im::SignalingInfo info, Side side, Callback callback,
                                                      int32_t code, const std::string& text,
                                                      std::unique_ptr<im::Message> message) {
  // The provider's returned message replaces the clone taken before sending, so the stored entry
  // holds the message as sent. A null one leaves the clone.
  if (message != nullptr) info.message = std::move(message);
  // Taken before the code is examined because the timeout handler receives the code and text and
  // deals with failure itself.
  if (info.action_type == kActionTimeout) return HandleTimeoutResponse(info, side, code, text);
  // A failed send changes nothing in the table: an invite was not yet stored, and a cancelled or
  // answered entry is still open.
  if (code != 0) {
    NEROVA_LOG(kLogError, "error_code:%d|error_message:%s|inviteID:%s|actionType:%d", code, text.c_str(),
               info.invite_id.c_str(), info.action_type);
    return Answer(callback, code, text);
  }
  std::shared_ptr<im::IMSignalingObserver> observer = signaling_observer_.lock();
  switch (info.action_type) {
    case kActionInvite:
      // Stores a copy, as info.message is still needed for the notification below. emplace leaves
      // an entry already held under this ID as it is.
      invitations_.emplace(info.invite_id, info);
      CheckInvitationTimeout(info);
      break;
    case kActionCancel:
      if (observer) observer->OnInvitationCancelled(info.invite_id, info.inviter, info.data);
      invitations_.erase(info.invite_id);
      break;
    case kActionAccept:
    case kActionReject: {
      const std::string invitee = info.invitee_list.empty() ? std::string() : info.invitee_list.front();
      if (observer && info.action_type == kActionAccept) observer->OnInviteeAccepted(info.invite_id, invitee, info.data);
      if (observer && info.action_type == kActionReject) observer->OnInviteeRejected(info.invite_id, invitee, info.data);
      // Does nothing if the entry was closed while the answer was on its way, for example by a
      // received cancel.
      RemoveInvitee(info.invite_id, invitee);
      break;
    }
    default:
      return;
  }
  // The message observer sees the user's own signaling message before the operation's callback
  // runs.
  if (info.message != nullptr) NotifyNewMessage(info.message->Clone());
  Answer(callback, 0, "");
}

void SignalingManager::NotifyNewMessage(std::unique_ptr<im::Message> message) {
  // Online-only messages are not reported as new messages; they reach the app only through the
  // signaling events.
  if (message == nullptr || message->IsOnlineOnly()) return;
  std::shared_ptr<im::IMMessageObserver> observer = message_observer_.lock();
  if (!observer) return;
  im::IMMessageObserver::MessageList messages;
  messages.push_back(std::shared_ptr<im::Message>(std::move(message)));
  observer->OnReceiveNewMessages(messages);
}

// An entry lives as long as someone has yet to answer. With a and b invited, b's answer leaves a;
// a's answer then empties the list and erases the entry, after which its ID is refused with 8010.
void SignalingManager::RemoveInvitee(const std::string& invite_id, const std::string& user_id) {
  auto it = invitations_.find(invite_id);
  if (it == invitations_.end()) return;
  RemoveFirst(&it->second.invitee_list, user_id);
  if (it->second.invitee_list.empty()) invitations_.erase(it);
}

// ---- Modification ----

void SignalingManager::SendModifyMessageRequest(const std::string& invite_id, const std::string& data,
                                                Callback callback) {
  im::SignalingInfo& entry = invitations_.at(invite_id);
  im::Message* message = entry.message.get();
  // The cast below is valid only for a custom element, so the first element's type must be
  // confirmed before it.
  if (message == nullptr || message->message_elements.empty() || message->message_elements.front() == nullptr ||
      message->message_elements.front()->element_type != im::kElementTypeCustom) {
    return Refuse(callback, kInvalidParamsCode, "invalid message", "invalid message");
  }
  auto* custom = static_cast<im::CustomElement*>(message->message_elements.front().get());
  std::string old_data = entry.data;
  // Encoded before entry.data changes, since the encoding reads the entry; one line later it would
  // capture the new data and there would be nothing to go back to.
  std::string old_payload = EncodeSignalingInfo(entry, message->IsOnlineOnly());
  entry.data = data;
  custom->data = EncodeSignalingInfo(entry, message->IsOnlineOnly());
  NEROVA_LOG(kLogInfo, "modify signaling_info: %s", entry.ToString().c_str());
  if (message_delegate_ == nullptr) {
    NEROVA_LOG(kLogWarn, "%s", kMissingProvider);
    return Answer(callback, kMissingCode, kMissingProvider);
  }
  // A clone is sent so that the stored message stays here for the answer to confirm or restore.
  // The old values travel with the callback.
  message_delegate_->ModifyMessage(
      message->Clone(),
      base::BindOnce(&SignalingManager::HandleModifyMessageReponse, weak_factory_.GetWeakPtr(), invite_id,
                     std::move(old_data), std::move(old_payload), std::move(callback)));
}

void SignalingManager::HandleModifyMessageReponse(std::string invite_id, std::string old_data,
                                                  std::string old_payload, Callback callback, int32_t code,
                                                  const std::string& text, std::unique_ptr<im::Message> message) {
  // Looked up again by ID, because the entry may have been closed during the request. In that case
  // the caller gets 8010 even if the modification itself succeeded.
  auto it = invitations_.find(invite_id);
  if (it == invitations_.end()) {
    constexpr char kClosed[] = "invite_id is invalid or invitation has been processed";
    return Refuse(callback, kInvalidInvitationCode, kClosed,
                  FormatString("%s|invite_id:%s", kClosed, invite_id.c_str()));
  }
  im::SignalingInfo& entry = it->second;
  if (code == 0) {
    // The returned message takes over; without one, the edit made before sending simply stands.
    if (message != nullptr) entry.message = std::move(message);
    return Answer(callback, 0, "");
  }
  // Undoes the edit made before sending, first in the record and then in the message's payload, so
  // that the two agree again.
  entry.data = old_data;
  im::Message* stored = entry.message.get();
  // Tested anew, since a modification received in the meantime may have replaced the stored
  // message.
  if (stored != nullptr && !stored->message_elements.empty() && stored->message_elements.front() != nullptr &&
      stored->message_elements.front()->element_type == im::kElementTypeCustom) {
    static_cast<im::CustomElement*>(stored->message_elements.front().get())->data = old_payload;
    return Refuse(callback, code, text, FormatString("error_code:%d|error_message:%s", code, text.c_str()));
  }
  Refuse(callback, kInvalidParamsCode, "invalid message", "invalid message");
}

// ---- Receiving ----

void SignalingManager::OnReceiveSignalingIncomingNotify(const std::shared_ptr<im::Message>& shared) {
  if (!UserConfig::GetInstance()->IsSignalingEnabled() || shared == nullptr) return;
  // Decoding works on a clone, so the shared message stays as it is for its other holders.
  std::unique_ptr<im::Message> message = shared->Clone();
  const im::SignalingInfo info = GetSignalingInfo(message.get());
  // A message that yields no invite ID is not treated as signaling and is passed over without a
  // log line.
  if (info.invite_id.empty()) return;
  NEROVA_LOG(kLogInfo, "received signaling_info: %s", info.ToString().c_str());
  switch (info.action_type) {
    case kActionInvite:
      return HandleReceivedInvite(info, *message);
    case kActionCancel:
      return HandleReceivedCancel(info, *message);
    case kActionAccept:
    case kActionReject:
      return HandleReceivedAnswer(info, *message);
    case kActionTimeout:
      return HandleReceivedTimeout(info, *message);
    default:
      NEROVA_LOG(kLogWarn, "unknown action type:%d", info.action_type);
  }
}

void SignalingManager::HandleReceivedInvite(const im::SignalingInfo& info, const im::Message& message) {
  // Only the inviter named in the payload may invite in its name.
  if (message.sender_user_id != info.inviter) {
    NEROVA_LOG(kLogError, "invite sender is not the inviter, ignore|invite_id:%s", info.invite_id.c_str());
    return;
  }
  // An open invitation stays its inviter's: whoever learnt its ID (an
  // invitee) cannot put an invitation of its own in its place.
  auto held = invitations_.find(info.invite_id);
  // The same inviter passes, and its repeated invitation replaces the entry below.
  if (held != invitations_.end() && held->second.inviter != info.inviter) {
    NEROVA_LOG(kLogError, "invite_id is held for another inviter, ignore|invite_id:%s", info.invite_id.c_str());
    return;
  }
  // The client's time stands in when the message carries no server time.
  const uint64_t signaling_time = message.server_time != 0 ? message.server_time : message.client_time;
  const uint64_t now = GetServerTimeSeconds();
  // Unsigned subtraction wraps, and the cast turns the result back into a signed difference. At
  // time 1000 with a timeout of 30, an invitation from 970 has lifetime 30 and is kept, one from
  // 969 has 31 and is dropped, and one stamped 1005 gives -5 and is kept.
  const int64_t lifetime = static_cast<int64_t>(now - signaling_time);
  if (info.timeout != 0 && lifetime > static_cast<int64_t>(info.timeout)) {
    NEROVA_LOG(kLogWarn,
               "invite is timeout, inviteID:%s|current_timestamp:%llu|signaling_timestamp:%llu|signaling_lifetime:%lld",
               info.invite_id.c_str(), static_cast<unsigned long long>(now),
               static_cast<unsigned long long>(signaling_time), static_cast<long long>(lifetime));
    return;
  }
  // Stored before the observer is told, so an app that accepts or rejects from inside the callback
  // finds the invitation open.
  invitations_[info.invite_id] = info;
  if (auto observer = signaling_observer_.lock()) {
    observer->OnReceiveNewInvitation(info.invite_id, info.inviter, info.group_id, info.invitee_list, info.data);
  }
  CheckSignalingTimeout(info);
}

void SignalingManager::HandleReceivedCancel(const im::SignalingInfo& info, const im::Message& message) {
  // Only the inviter cancels: the open entry's, else the payload's.
  auto it = invitations_.find(info.invite_id);
  // A reference into the entry when there is one, so the sender must be compared before the erase
  // below.
  const std::string& inviter = it != invitations_.end() ? it->second.inviter : info.inviter;
  if (message.sender_user_id != inviter) {
    NEROVA_LOG(kLogError, "cancel sender is not the inviter, ignore|invite_id:%s", info.invite_id.c_str());
    return;
  }
  if (it != invitations_.end()) invitations_.erase(it);
  // Reported even when no entry is held; the sender has then been matched against the payload's
  // inviter.
  if (auto observer = signaling_observer_.lock()) {
    observer->OnInvitationCancelled(info.invite_id, info.inviter, info.data);
  }
}

void SignalingManager::HandleReceivedAnswer(const im::SignalingInfo& info, const im::Message& message) {
  const char* kind = info.action_type == kActionAccept ? "accept" : "reject";
  if (info.invitee_list.empty()) {
    NEROVA_LOG(kLogError, "receive %s response with empty invitee_list|invite_id:%s", kind, info.invite_id.c_str());
    return;
  }
  // Unlike a cancel, an answer needs an open entry, so a second answer that comes after the last
  // invitee was removed is not reported.
  if (invitations_.count(info.invite_id) == 0) {
    NEROVA_LOG(kLogError, "receive %s response with invalid invite_id|invite_id:%s", kind, info.invite_id.c_str());
    return;
  }
  const std::string invitee = info.invitee_list.front();
  // An invitee answers for itself only.
  if (message.sender_user_id != invitee) {
    NEROVA_LOG(kLogError, "%s sender is not the invitee, ignore|invite_id:%s", kind, info.invite_id.c_str());
    return;
  }
  // The table is updated first, so an observer that looks the invitation up sees the list without
  // this invitee.
  RemoveInvitee(info.invite_id, invitee);
  if (auto observer = signaling_observer_.lock()) {
    if (info.action_type == kActionAccept) {
      observer->OnInviteeAccepted(info.invite_id, invitee, info.data);
    } else {
      observer->OnInviteeRejected(info.invite_id, invitee, info.data);
    }
  }
}

void SignalingManager::HandleReceivedTimeout(const im::SignalingInfo& info, const im::Message& message) {
  if (info.invitee_list.empty()) {
    NEROVA_LOG(kLogError, "received timeout response with empty invite_list|invite_id:%s", info.invite_id.c_str());
    return;
  }
  auto it = invitations_.find(info.invite_id);
  if (it == invitations_.end()) {
    NEROVA_LOG(kLogError, "received timeout response with invalid invite_id|invite_id:%s", info.invite_id.c_str());
    return;
  }
  // The inviter times out any invitees; an invitee only itself.
  const bool from_inviter = message.sender_user_id == it->second.inviter;
  // An invitee's report must name exactly one user, itself: from b the list {b} passes, while {b,
  // c} is refused unless b is the inviter.
  const bool from_invitee = info.invitee_list.size() == 1 && info.invitee_list.front() == message.sender_user_id;
  if (!from_inviter && !from_invitee) {
    NEROVA_LOG(kLogError, "timeout sender is neither the inviter nor the invitee, ignore|invite_id:%s",
               info.invite_id.c_str());
    return;
  }
  // Names no longer on the list are skipped, so a timeout that crosses with an answer does no harm
  // to the rest. The observer still receives the list as sent.
  for (const std::string& invitee : info.invitee_list) RemoveFirst(&it->second.invitee_list, invitee);
  if (it->second.invitee_list.empty()) invitations_.erase(it);
  if (auto observer = signaling_observer_.lock()) observer->OnInvitationTimeout(info.invite_id, info.invitee_list);
}

void SignalingManager::OnReceiveSignalingModifyNotify(const std::shared_ptr<im::Message>& shared) {
  if (!UserConfig::GetInstance()->IsSignalingEnabled() || shared == nullptr) return;
  std::unique_ptr<im::Message> message = shared->Clone();
  im::SignalingInfo info = GetSignalingInfo(message.get());
  if (info.invite_id.empty()) return;
  auto it = invitations_.find(info.invite_id);
  // A modification does not create an entry: it counts only for an invitation that is still open.
  if (it == invitations_.end()) {
    NEROVA_LOG(kLogInfo, "signaling info not exist, ignore");
    return;
  }
  // Only the inviter edits its invitation, and cannot hand it to another.
  if (message->sender_user_id != it->second.inviter || info.inviter != it->second.inviter) {
    NEROVA_LOG(kLogError, "modifier is not the inviter, ignore|invite_id:%s", info.invite_id.c_str());
    return;
  }
  // The whole record is replaced, invitee list included, not just the data. info is moved from
  // here, so the lines below read the stored entry.
  it->second = std::move(info);
  NEROVA_LOG(kLogInfo, "received modify invitation, signaling_info: %s", it->second.ToString().c_str());
  if (auto observer = signaling_observer_.lock()) observer->OnInvitationModified(it->second.invite_id, it->second.data);
}
