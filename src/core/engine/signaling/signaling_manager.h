// SignalingManager: invitations between users (one invitee, or members of a
// group) carried in ordinary custom messages. Every step (invite, cancel,
// accept, reject, time-out) is one message whose first custom element holds
// a JSON payload (EncodeSignalingInfo, signaling_manager_payload.cc); the step is sent through the engine's
// MessageProvider, so it is stored, synchronised and shown like any other
// message unless its data asks to be left out of unread counts and last
// messages. Received steps come from the event bus (10032: a delivered
// message; 10033: a modified one). The component keeps a table of the
// invitations that are still open here and reports to the app through the
// signaling and message observers.
//
// Who may do what: only the inviter cancels; only an open invitee accepts or
// rejects. Received steps are checked against their message's sender (the
// payload alone is anyone's to write): an invitation counts only when its
// sender is the inviter it names, and never replaces an open invitation of
// another inviter under the same invite ID; an accept or reject only when sent by the
// invitee it names; a time-out only when sent by the invitation's inviter or
// by the one invitee it names; a cancel or a modification only when sent by
// the invitation's inviter. The user's own other devices send as the user,
// so their steps count like anyone else's.
//
// Time-outs (signaling_manager_timeout.cc): the inviter's timer starts when
// its invitation was sent (timeout + 5 s), an invitee's when the invitation
// arrived (timeout s); when one fires while the invitation is still open for
// that side, an action 5 step is sent and the app hears
// OnInvitationTimeout. Timers are delayed tasks on the current thread's
// runner bound to a weak reference; they are never cancelled, and check the
// table and the current user when they fire.
//
// Logic thread only, except GetSignalingInfo (no state). Built by the
// engine's module factory and owned by the engine, which outlives the
// observers' proxy and the provider it hands over.
#ifndef NEROVA_CORE_ENGINE_SIGNALING_SIGNALING_MANAGER_H_
#define NEROVA_CORE_ENGINE_SIGNALING_SIGNALING_MANAGER_H_

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "core/engine/module/signaling_module.h"
#include "core/model/message/message.h"
#include "core/model/signaling/signaling_info.h"
#include "platform/base/weak_ptr.h"

class MessageProvider;
class NotifyCenter;

class SignalingManager : public SignalingModule {
 public:
  static constexpr int32_t kNewMessageEvent = 10032;
  static constexpr int32_t kModifiedMessageEvent = 10033;
  static constexpr int32_t kActionInvite = 1;
  static constexpr int32_t kActionCancel = 2;
  static constexpr int32_t kActionAccept = 3;
  static constexpr int32_t kActionReject = 4;
  static constexpr int32_t kActionTimeout = 5;
  // The inviter's timer waits this much longer than the invitation's
  // timeout, so that the invitees' own time-outs arrive first.
  static constexpr uint32_t kInviterGraceSeconds = 5;
  // A timeout above this is treated as this many seconds: a timer must end
  // within a day whatever a peer's payload says.
  static constexpr uint32_t kMaxTimeoutSeconds = 86400;

  // Which side a send is made for: decides what a time-out send's result
  // does to the table.
  enum class Side { kInviter, kInvitee };

  using SelfUserIDSource = std::function<std::string()>;
  // (event code, type) of one invitation's usage report.
  using UsageReporter = std::function<void(uint32_t code, uint32_t type)>;

  // |notify_center| null: the process-wide one. |self_user_id| null: the
  // user of the current login ticket (tests hand their own).
  explicit SignalingManager(NotifyCenter* notify_center = nullptr, SelfUserIDSource self_user_id = nullptr);
  ~SignalingManager() override;
  SignalingManager(const SignalingManager&) = delete;
  SignalingManager& operator=(const SignalingManager&) = delete;

  // ---- SignalingModule ----
  void SetSignalingObserver(std::weak_ptr<im::IMSignalingObserver> observer) override;
  void SetMessageObserver(std::weak_ptr<im::IMMessageObserver> observer) override;
  void SetMessageProvider(MessageProvider* provider) override { message_delegate_ = provider; }
  // The engine's login step: Init.
  void OnLogin() override { Init(); }
  // Stops listening and empties the table (logout, shutdown).
  void Uninit() override;

  // Each answers once through |callback| (never for a time-out step): the
  // checks' 6017, 8010 and 8011, 7012 without a provider, the provider's
  // code and text for a failed send, (0, "") on success.
  void Invite(const std::string& invite_id, const std::string& invitee, const std::string& data, int32_t timeout,
              bool online_user_only, const im::MessageOfflinePushInfo& push_info, ModuleCallback<> callback) override;
  void InviteInGroup(const std::string& invite_id, const std::string& group_id,
                     const std::vector<std::string>& invitee_list, const std::string& data, bool online_user_only,
                     int32_t timeout, ModuleCallback<> callback) override;
  void Cancel(const std::string& invite_id, const std::string& data, ModuleCallback<> callback) override;
  void Accept(const std::string& invite_id, const std::string& data, ModuleCallback<> callback) override;
  void Reject(const std::string& invite_id, const std::string& data, ModuleCallback<> callback) override;
  void ModifyInvitation(const std::string& invite_id, const std::string& data, ModuleCallback<> callback) override;
  // Answers (0, "") and changes nothing.
  void AddInvitedSignaling(const im::SignalingInfo& info, ModuleCallback<> callback) override;
  im::SignalingInfo GetSignalingInfo(const im::Message* message) const override;

  // Replaces the API-call report of invitations (DataReport by default).
  void SetUsageReporterForTesting(UsageReporter reporter) { usage_reporter_ = std::move(reporter); }

  // Registers the 10033 and 10032 listeners (once).
  void Init();

  // Event 10032 and 10033 handlers (work on a copy of the message).
  void OnReceiveSignalingIncomingNotify(const std::shared_ptr<im::Message>& message);
  void OnReceiveSignalingModifyNotify(const std::shared_ptr<im::Message>& message);

  // The open invitation |invite_id|; null when there is none (tests).
  const im::SignalingInfo* FindInvitation(const std::string& invite_id) const;

  // The payload text of |info| (keys in byte order, "businessID" always 1,
  // empty invitees left out) and the record read back from one. A text that
  // is not a JSON object reads as an empty record; a key of another type
  // leaves its field empty. The record read carries a copy of |message|.
  static std::string EncodeSignalingInfo(const im::SignalingInfo& info, bool online_user_only);
  static im::SignalingInfo ParseSignalingInfo(const std::string& text, const im::Message* message);

  // The usage report of one invitation: the scene named by the data's
  // business ID (when the data is a JSON object with "version",
  // "businessID", "platform" and "data"), else "OriginalUser".
  static std::string SignalingScene(const std::string& data);
  // Whether the data asks to leave the step out of unread counts and last
  // messages (a plain text search, as peers do it).
  static bool IsExcludedFromHistory(const im::SignalingInfo& info);

 private:
  using Callback = ModuleCallback<>;

  void ReportSignalingUsage(const std::string& tag, const std::string& data);
  // A new message carrying |info|: type and peer from the group ID, the
  // current user as sender, the online-only setting, one custom element.
  std::unique_ptr<im::Message> MakeSignalingMessage(const im::SignalingInfo& info, const std::string& c2c_receiver,
                                                    bool online_user_only) const;
  void SendSignalingMessage(im::SignalingInfo info, std::unique_ptr<im::Message> message, Side side,
                            Callback callback);
  void HandleSignalingMessageResponse(im::SignalingInfo info, Side side, Callback callback, int32_t code,
                                      const std::string& text, std::unique_ptr<im::Message> message);
  void DoResponse(int32_t action, const std::string& invite_id, const std::string& data, Callback callback);
  void SendModifyMessageRequest(const std::string& invite_id, const std::string& data, Callback callback);
  void HandleModifyMessageReponse(std::string invite_id, std::string old_data, std::string old_payload,
                                  Callback callback, int32_t code, const std::string& text,
                                  std::unique_ptr<im::Message> message);
  void NotifyNewMessage(std::unique_ptr<im::Message> message);
  // Removes the first entry equal to |user_id| from the invitation's list;
  // erases the invitation when the list becomes empty.
  void RemoveInvitee(const std::string& invite_id, const std::string& user_id);

  void HandleReceivedInvite(const im::SignalingInfo& info, const im::Message& message);
  void HandleReceivedCancel(const im::SignalingInfo& info, const im::Message& message);
  void HandleReceivedAnswer(const im::SignalingInfo& info, const im::Message& message);
  void HandleReceivedTimeout(const im::SignalingInfo& info, const im::Message& message);

  // ---- Time-outs (signaling_manager_timeout.cc) ----
  void CheckInvitationTimeout(const im::SignalingInfo& info);
  void HandleInvitationTimeout(const im::SignalingInfo& info);
  void CheckSignalingTimeout(const im::SignalingInfo& info);
  void HandleSignalingTimeout(const im::SignalingInfo& info);
  void HandleTimeoutResponse(const im::SignalingInfo& info, Side side, int32_t code, const std::string& text);
  // Posts |task| with |info| after |seconds| on the current thread's runner;
  // false (logged) when the thread has none.
  bool PostTimer(const char* name, void (SignalingManager::*task)(const im::SignalingInfo&),
                 const im::SignalingInfo& info, uint64_t seconds);

  std::string SelfUserID() const;

  NotifyCenter* const notify_center_;
  SelfUserIDSource self_user_id_;
  UsageReporter usage_reporter_;
  std::weak_ptr<im::IMSignalingObserver> signaling_observer_;
  std::weak_ptr<im::IMMessageObserver> message_observer_;
  MessageProvider* message_delegate_ = nullptr;
  // Open invitations by invite ID.
  std::map<std::string, im::SignalingInfo> invitations_;
  bool listening_ = false;
  base::WeakPtrFactory<SignalingManager> weak_factory_{this};
};

#endif  // NEROVA_CORE_ENGINE_SIGNALING_SIGNALING_MANAGER_H_
