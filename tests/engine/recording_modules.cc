/*
 * Doubles for the engine's modules turn the calls made on them into short text steps in one
 * journal. RecordingFactory owns that journal and the script of answers and gives the modules raw
 * pointers to them, so the factory must outlive what it creates. A call is usually journalled
 * first, then answered from the script, passed on to the real base class, or left at that.
 * Scripted answers run inside the call unless the script asks to hold them; then they wait in the
 * script until the test runs them. FakeLogin also drives the engine through its LoginObserver.
 */
#include "tests/engine/recording_modules.h"

#include <memory>
#include <utility>

#include "core/engine/core/im_engine_impl.h"
#include "core/engine/login/login_observer.h"
#include "core/storage/config/system_config.h"
#include "core/storage/notify/notify_center.h"
#include "platform/base/bind.h"
#include "platform/base/platform_thread.h"
#include "tests/engine/shared_engine.h"

namespace engine_test {

void Journal::Add(const std::string& step) {
  // The thread is judged by its name, and one step from a thread with another name sets
  // off_thread_ for good, since nothing here resets it.
  const bool on_logic = base::PlatformThread::GetName() == IMEngineImpl::kLogicThreadName;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    steps_.push_back(step);
    if (!on_logic) off_thread_ = true;
  }
  // Called with mutex_ already released. WaitUntil checks its condition under the change lock, and
  // a condition that calls Steps() then takes mutex_; notifying with mutex_ held would take the
  // two locks in the opposite order and could deadlock.
  NotifyChanged();
}

std::vector<std::string> Journal::Steps() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return steps_;
}

std::vector<std::string> Journal::StepsWith(const std::string& prefix) const {
  std::vector<std::string> out;
  for (const std::string& step : Steps()) {
    // With position 0, rfind can match only at the start, so this is a prefix test.
    // "group.GetJoinedGroupList" also picks up "group.GetJoinedGroupList(force)", and an empty
    // prefix returns every step.
    if (step.rfind(prefix, 0) == 0) out.push_back(step);
  }
  return out;
}

// Forgets the steps but not off_thread_, so AllOnLogicThread still answers for steps recorded
// before the call.
void Journal::Clear() {
  std::lock_guard<std::mutex> lock(mutex_);
  steps_.clear();
}

bool Journal::AllOnLogicThread() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return !off_thread_;
}

// ---- FakeLogin ----

FakeLogin::~FakeLogin() {
  // The bus holds an unretained pointer to this object. If Uninit has not run, the subscription
  // must end here, or a later network event would call a destroyed object.
  if (subscribed_) NotifyCenter::GetInstance()->Unregister(10001, this);
}

void FakeLogin::Init() {
  journal_->Add("login.Init");
  if (subscribed_) return;
  subscribed_ = true;
  NotifyCenter::GetInstance()->Register(10001, this,
                                        base::BindRepeating(&FakeLogin::OnNetworkChanged, base::Unretained(this)));
}

void FakeLogin::Uninit() {
  journal_->Add("login.Uninit");
  NotifyCenter::GetInstance()->Unregister(10001, this);
  // Lets a later Init subscribe again and spares the destructor a second Unregister.
  subscribed_ = false;
  status_ = kStatusUnLogined;
  user_id_.clear();
}

// Settles the login inside the call. Queued codes {6001, 0} make the first login fail and the
// second succeed; after that the empty queue gives 0. The signature is ignored.
void FakeLogin::AddLoginRequest(const std::string& user_id, const std::string&, ResultCallback callback) {
  journal_->Add("login.AddLoginRequest");
  int32_t code = 0;
  if (!codes_.empty()) {
    code = codes_.front();
    codes_.pop_front();
  }
  // Must be worked out before status_ and user_id_ change below. With "a" logged in, another login
  // of "a" gives true even if its code makes it fail; a login of "b", or a first login, gives
  // false.
  const bool same_user = status_ == kStatusLogined && user_id_ == user_id;
  if (code == 0) {
    SystemConfig::TicketPtr ticket = SystemConfig::MakeEmptyTicket();
    ticket->sdk_app_id = SystemConfig::GetInstance()->GetSDKAppID();
    ticket->user_id = user_id;
    ticket->tiny_id = 10001;
    // Stored before the callbacks run, so that whatever they start already finds the new ticket.
    SystemConfig::GetInstance()->SetLoginUserTicket(ticket);
    status_ = kStatusLogined;
    user_id_ = user_id;
  } else {
    // A failure logs out whoever was logged in before, also when the same user tried again.
    status_ = kStatusUnLogined;
    user_id_.clear();
  }
  // As the real module: the app hears the result before the observer.
  std::move(callback).Run(code, code == 0 ? "OK" : "failed");
  if (observer_) observer_->OnLoginComplete(code, code == 0 ? "OK" : "failed", same_user);
}

void FakeLogin::AddLogoutRequest(ResultCallback callback) {
  journal_->Add("login.AddLogoutRequest");
  status_ = kStatusUnLogined;
  user_id_.clear();
  // The observer hears of the logout before the app's callback, the reverse of the login order.
  // The status is already cleared, so both see a logged-out module.
  if (observer_) observer_->OnLogout();
  std::move(callback).Run(0, "");
}

// Leaves no step in the journal. The state is cleared before the observer runs, and OnLogout comes
// before OnKickout; without an observer only the state changes.
void FakeLogin::KickOut(uint32_t kick_offline_type, uint32_t platform) {
  status_ = kStatusUnLogined;
  user_id_.clear();
  if (!observer_) return;
  observer_->OnLogout();
  observer_->OnKickout(kick_offline_type, platform);
}

void FakeLogin::OnNetworkChanged(bool connected) {
  // A connection counts only while logged in, so a loss, or an event after logout, changes
  // nothing. online_count_ thus counts returns to the network, not logins.
  if (!connected || status_ != kStatusLogined) return;
  ++online_count_;
  if (observer_) observer_->OnReconnect();
}

// ---- The recording modules ----

namespace {

class RecordingRelationship : public RelationshipModule {
 public:
  explicit RecordingRelationship(Journal* journal) : journal_(journal) {}
  void OnLogin() override { journal_->Add("relationship.OnLogin"); }
  void OnLogout() override { journal_->Add("relationship.OnLogout"); }
  void SynchronizeReceiveMessageOption() override { journal_->Add("relationship.SynchronizeReceiveMessageOption"); }
  void GetUsersBriefInfo(const std::vector<std::string>& user_ids, bool friend_query,
                         BriefUserInfoCallback callback) override {
    // Two ids with the friend query give "relationship.GetUsersBriefInfo|2|friend"; without it the
    // step ends after the count.
    journal_->Add("relationship.GetUsersBriefInfo|" + std::to_string(user_ids.size()) + (friend_query ? "|friend" : ""));
    RelationshipModule::GetUsersBriefInfo(user_ids, friend_query, std::move(callback));
  }
  BriefUserInfoMap GetCachedUsersBriefInfo(const std::vector<std::string>& user_ids) override {
    journal_->Add("relationship.GetCachedUsersBriefInfo");
    return RelationshipModule::GetCachedUsersBriefInfo(user_ids);
  }

 private:
  Journal* const journal_;
};

class RecordingGroup : public GroupModule {
 public:
  RecordingGroup(Journal* journal, SyncScript* script) : journal_(journal), script_(script) {}
  void OnLogin() override { journal_->Add("group.OnLogin"); }
  void OnLogout() override { journal_->Add("group.OnLogout"); }
  void GetJoinedGroupList(bool force_update, JoinedGroupListCallback callback) override {
    journal_->Add(force_update ? "group.GetJoinedGroupList(force)" : "group.GetJoinedGroupList");
    // Answers before returning, so the caller's continuation runs inside its own call. The
    // scripted groups go along even with a failure code.
    std::move(callback).Run(script_->joined_group_code, script_->joined_group_code == 0 ? "OK" : "failed",
                            script_->joined_groups);
  }
  void GetBriefGroupInfo(const std::vector<std::string>& group_ids, BriefGroupInfoCallback callback) override {
    journal_->Add("group.GetBriefGroupInfo|" + std::to_string(group_ids.size()));
    GroupModule::GetBriefGroupInfo(group_ids, std::move(callback));
  }
  void GetBriefGroupMemberInfo(const std::string& group_id, const std::vector<std::string>& user_ids,
                               GroupMemberInfoCallback callback) override {
    // The callback must be tested here, before the next line moves it away. A call without one is
    // marked "|no callback" and still passed on.
    journal_->Add("group.GetBriefGroupMemberInfo|" + group_id + (callback ? "" : "|no callback"));
    GroupModule::GetBriefGroupMemberInfo(group_id, user_ids, std::move(callback));
  }

 private:
  Journal* const journal_;
  SyncScript* const script_;
};

class RecordingConversation : public ConversationModule {
 public:
  RecordingConversation(Journal* journal, SyncScript* script) : journal_(journal), script_(script) {}
  void Init() override { journal_->Add("conversation.Init"); }
  void Uninit() override { journal_->Add("conversation.Uninit"); }
  void SynchronizeConversationList(ResultCallback callback) override {
    journal_->Add("conversation.SynchronizeConversationList");
    // There is one slot for the held callback, so a second held call replaces the first; a test
    // that needs both must move the first out in between.
    if (script_->hold_conversation_list) {
      script_->held_conversation_list = std::move(callback);
      return;
    }
    std::move(callback).Run(script_->conversation_list_code, script_->conversation_list_message);
  }
  void GetConversationInfo(const im::ConversationKey& key, uint32_t flags, ConversationCallback callback) override {
    journal_->Add("conversation.GetConversationInfo|" + key.conversation_id + "|" + std::to_string(flags));
    ConversationModule::GetConversationInfo(key, flags, std::move(callback));
  }
  void GetConversationInfoList(const std::vector<im::ConversationKey>& keys, uint32_t flags,
                               ConversationListCallback callback) override {
    journal_->Add("conversation.GetConversationInfoList(" + std::to_string(flags) + ")");
    std::vector<std::unique_ptr<im::Conversation>> list;
    for (const im::ConversationKey& key : keys) {
      auto it = script_->group_conversations.find(key.conversation_id);
      // A group the script does not know is left out, so the answer can be shorter than keys:
      // asked for "a" and "b" with only "a" scripted, the list holds one conversation.
      if (it == script_->group_conversations.end()) continue;
      auto conversation = std::make_unique<im::Conversation>();
      conversation->conversation_type = key.conversation_type;
      conversation->group_id = key.conversation_id;
      conversation->group_latest_sequence = it->second.first;
      conversation->group_revoke_timestamp = it->second.second;
      list.push_back(std::move(conversation));
    }
    if (script_->hold_group_conversations) {
      // Binds the finished list along with the callback, so the held answer shows the script as it
      // was at the request and later changes do not reach it. The list owns its conversations
      // through unique_ptr and can only be moved.
      script_->held_group_conversations = base::BindOnce(
          [](ConversationListCallback callback, std::vector<std::unique_ptr<im::Conversation>> list) {
            std::move(callback).Run(0, "OK", std::move(list));
          },
          std::move(callback), std::move(list));
      return;
    }
    std::move(callback).Run(0, "OK", std::move(list));
  }
  void ProcessGroupUnreadInfo(bool, const std::vector<GroupUnreadInfo>& infos, ResultCallback callback) override {
    // One step covers the whole batch: group "a" with latest 10 and read 4 adds "|a:10/4". An
    // empty batch leaves the bare name.
    std::string step = "conversation.ProcessGroupUnreadInfo";
    for (const GroupUnreadInfo& info : infos) {
      step += "|" + info.group_id + ":" + std::to_string(info.group_latest_sequence) + "/" +
              std::to_string(info.group_read_sequence);
    }
    journal_->Add(step);
    std::move(callback).Run(0, "OK");
  }
  void ProcessC2CUnreadInfo(const std::vector<C2CUnreadInfo>&, ResultCallback callback) override {
    journal_->Add("conversation.ProcessC2CUnreadInfo");
    std::move(callback).Run(0, "OK");
  }
  void SynchronizeConversationMarkList() override { journal_->Add("conversation.SynchronizeConversationMarkList"); }

 private:
  Journal* const journal_;
  SyncScript* const script_;
};

class RecordingMessage : public MessageModule {
 public:
  RecordingMessage(Journal* journal, SyncScript* script) : journal_(journal), script_(script) {}
  void Init() override { journal_->Add("message.Init"); }
  void Uninit() override { journal_->Add("message.Uninit"); }
  void SynchronizeC2CMessage(C2CUnreadInfoCallback callback) override {
    journal_->Add("message.SynchronizeC2CMessage");
    // The third argument is empty whatever the code; the script chooses only between success and
    // failure.
    std::move(callback).Run(script_->c2c_code, script_->c2c_code == 0 ? "OK" : "failed", {});
  }
  void SynchronizeGroupMessage(const std::string& group_id, uint32_t count, uint32_t time_period,
                               uint64_t latest_sequence) override {
    journal_->Add("message.SynchronizeGroupMessage|" + group_id + "|" + std::to_string(count) + "|" +
                  std::to_string(time_period) + "|" + std::to_string(latest_sequence));
  }
  void NoteGroupLatestSequence(const std::string& group_id, uint64_t sequence) override {
    // Goes to the script and not to the journal, so it does not appear in Steps() and does not
    // wake WaitUntil.
    script_->latest_noted.push_back(group_id + "|" + std::to_string(sequence));
  }
  void SynchronizeGroupRevokeMessage(const std::vector<GroupRevokeRecord>& records) override {
    std::string step = "message.SynchronizeGroupRevokeMessage";
    for (const GroupRevokeRecord& record : records) {
      // The "<" is plain text between the conversation's revoke time and the group's, not a
      // comparison: 300 and 500 give "|a:300<500".
      step += "|" + record.group_id + ":" + std::to_string(record.conversation_revoke_timestamp) + "<" +
              std::to_string(record.group_revoke_timestamp);
    }
    journal_->Add(step);
  }

 private:
  Journal* const journal_;
  SyncScript* const script_;
};

class RecordingOfflinePush : public OfflinePushModule {
 public:
  explicit RecordingOfflinePush(Journal* journal) : journal_(journal) {}
  void Init() override { journal_->Add("offline_push.Init"); }
  void Uninit() override { journal_->Add("offline_push.Uninit"); }
  // Drops the request unanswered: the engine must still answer the app.
  void SetToken(const im::OfflinePushToken&, ResultCallback) override { journal_->Add("offline_push.SetToken"); }

 private:
  Journal* const journal_;
};

// Only OnLogin and Uninit are recorded; other calls run SignalingModule's own code and leave no
// step.
class RecordingSignaling : public SignalingModule {
 public:
  explicit RecordingSignaling(Journal* journal) : journal_(journal) {}
  void OnLogin() override { journal_->Add("signaling.OnLogin"); }
  void Uninit() override { journal_->Add("signaling.Uninit"); }

 private:
  Journal* const journal_;
};

class RecordingMisc : public MiscModule {
 public:
  explicit RecordingMisc(Journal* journal) : journal_(journal) {}
  void OnLogin() override { journal_->Add("misc.OnLogin"); }
  void Uninit() override { journal_->Add("misc.Uninit"); }

 private:
  Journal* const journal_;
};

class RecordingServices : public SessionServices {
 public:
  explicit RecordingServices(Journal* journal) : journal_(journal) {}
  void StartQualityReport() override { journal_->Add("services.StartQualityReport"); }
  void StopQualityReport() override { journal_->Add("services.StopQualityReport"); }
  void IDConvertorInit() override { journal_->Add("services.IDConvertorInit"); }
  void IDConvertorOnLogin() override { journal_->Add("services.IDConvertorOnLogin"); }
  void IDConvertorOnLogout() override { journal_->Add("services.IDConvertorOnLogout"); }
  void IDConvertorUninit() override { journal_->Add("services.IDConvertorUninit"); }
  void InitSensitiveWordFilter() override { journal_->Add("services.InitSensitiveWordFilter"); }
  void ClearSensitiveWordFilter() override { journal_->Add("services.ClearSensitiveWordFilter"); }

 private:
  Journal* const journal_;
};

}  // namespace

std::unique_ptr<LoginModule> RecordingFactory::CreateLogin() {
  auto fake = std::make_unique<FakeLogin>(&journal);
  // Keeps a plain pointer before ownership moves to the caller, so that the test can still reach
  // the fake. It dangles once the caller destroys the module, and a second CreateLogin replaces
  // it.
  login = fake.get();
  return fake;
}
std::unique_ptr<RelationshipModule> RecordingFactory::CreateRelationship() {
  return std::make_unique<RecordingRelationship>(&journal);
}
std::unique_ptr<GroupModule> RecordingFactory::CreateGroup() {
  return std::make_unique<RecordingGroup>(&journal, &script);
}
std::unique_ptr<ConversationModule> RecordingFactory::CreateConversation() {
  return std::make_unique<RecordingConversation>(&journal, &script);
}
std::unique_ptr<MessageModule> RecordingFactory::CreateMessage() {
  return std::make_unique<RecordingMessage>(&journal, &script);
}
std::unique_ptr<OfflinePushModule> RecordingFactory::CreateOfflinePush() {
  return std::make_unique<RecordingOfflinePush>(&journal);
}
std::unique_ptr<SignalingModule> RecordingFactory::CreateSignaling() {
  return std::make_unique<RecordingSignaling>(&journal);
}
std::unique_ptr<MiscModule> RecordingFactory::CreateMisc() { return std::make_unique<RecordingMisc>(&journal); }
// As with the modules, objects from repeated calls share the one journal, so their steps mix in
// call order until the test clears it.
std::unique_ptr<SessionServices> RecordingFactory::CreateSessionServices() {
  return std::make_unique<RecordingServices>(&journal);
}

}  // namespace engine_test
