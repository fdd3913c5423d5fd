// Module stand-ins for the engine tests. Each records the steps the engine
// calls on it, in one shared journal, together with whether the call came on
// "im_logic_thread"; the synchronisation steps answer with what the test
// arranged. FakeLogin plays the login module: it answers logins with the
// codes a test queues, stores the ticket of a successful login where the
// transport reads it, reports to the engine as the real module does, and
// follows the network events (10001) to go online again after a loss.
//
// The journal is locked (the engine writes on its logic thread, the test
// reads on its own); the arranged answers are set before the engine runs.
#ifndef TESTS_ENGINE_RECORDING_MODULES_H_
#define TESTS_ENGINE_RECORDING_MODULES_H_

#include <atomic>
#include <cstdint>
#include <deque>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "core/engine/module/engine_module_factory.h"
#include "platform/base/callback.h"

class LoginObserver;

namespace engine_test {

class Journal {
 public:
  void Add(const std::string& step);
  std::vector<std::string> Steps() const;
  // The steps whose name begins with |prefix|, in order.
  std::vector<std::string> StepsWith(const std::string& prefix) const;
  void Clear();
  // False once any step was recorded off the logic thread.
  bool AllOnLogicThread() const;

 private:
  mutable std::mutex mutex_;
  std::vector<std::string> steps_;
  bool off_thread_ = false;
};

// What the synchronisation steps answer; read on the logic thread.
struct SyncScript {
  int32_t conversation_list_code = 0;
  std::string conversation_list_message = "OK";
  // Held instead of answered, for the tests of stale runs.
  bool hold_conversation_list = false;
  ResultCallback held_conversation_list;
  int32_t joined_group_code = 0;
  std::vector<im::GroupInfo> joined_groups;
  // Latest sequence and revoke time per group conversation.
  std::map<std::string, std::pair<uint64_t, uint64_t>> group_conversations;
  // The group conversations' answer held instead of given (run it to
  // answer).
  bool hold_group_conversations = false;
  base::OnceClosure held_group_conversations;
  // The message module's NoteGroupLatestSequence calls, "group|sequence".
  std::vector<std::string> latest_noted;
  int32_t c2c_code = 0;
};

class FakeLogin : public LoginModule {
 public:
  explicit FakeLogin(Journal* journal) : journal_(journal) {}
  ~FakeLogin() override;

  void SetObserver(LoginObserver* observer) override { observer_ = observer; }
  void Init() override;
  void Uninit() override;
  uint32_t GetLoginStatus() const override { return status_; }
  std::string GetLoginUserID() const override { return user_id_; }
  void AddLoginRequest(const std::string& user_id, const std::string& user_sig, ResultCallback callback) override;
  void AddLogoutRequest(ResultCallback callback) override;

  // The answers of the next logins (0 when none is queued).
  void QueueLoginCodes(std::deque<int32_t> codes) { codes_ = std::move(codes); }
  // The server pushed a kick-out: logs out and reports it.
  void KickOut(uint32_t kick_offline_type, uint32_t platform);
  uint32_t online_count() const { return online_count_; }

 private:
  void OnNetworkChanged(bool connected);

  Journal* const journal_;
  LoginObserver* observer_ = nullptr;
  std::atomic<uint32_t> status_{3};
  std::string user_id_;
  std::deque<int32_t> codes_;
  std::atomic<uint32_t> online_count_{0};
  bool subscribed_ = false;
};

class RecordingFactory : public EngineModuleFactory {
 public:
  Journal journal;
  SyncScript script;
  FakeLogin* login = nullptr;

  std::unique_ptr<LoginModule> CreateLogin() override;
  std::unique_ptr<RelationshipModule> CreateRelationship() override;
  std::unique_ptr<GroupModule> CreateGroup() override;
  std::unique_ptr<ConversationModule> CreateConversation() override;
  std::unique_ptr<MessageModule> CreateMessage() override;
  std::unique_ptr<OfflinePushModule> CreateOfflinePush() override;
  std::unique_ptr<SignalingModule> CreateSignaling() override;
  std::unique_ptr<MiscModule> CreateMisc() override;
  std::unique_ptr<SessionServices> CreateSessionServices() override;
};

}  // namespace engine_test

#endif  // TESTS_ENGINE_RECORDING_MODULES_H_
