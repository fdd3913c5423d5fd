// What the engine does when the login module reports a login, a logout, a
// kick-out and a re-online after the network came back.
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <string>
#include <vector>

#include "core/engine/core/im_engine_impl.h"
#include "core/storage/config/system_config.h"
#include "core/storage/notify/notify_center.h"
#include "platform/base/bind.h"
#include "tests/engine/recording_observers.h"
#include "tests/engine/shared_engine.h"

namespace engine_test {
namespace {

using Strings = std::vector<std::string>;

const Strings kLoginSteps = {"services.StartQualityReport",
                             "services.IDConvertorOnLogin",
                             "relationship.OnLogin",
                             "group.OnLogin",
                             "conversation.Init",
                             "message.Init",
                             "services.InitSensitiveWordFilter",
                             "signaling.OnLogin",
                             "misc.OnLogin"};
const Strings kLogoutSteps = {"services.StopQualityReport",  "relationship.OnLogout",
                              "group.OnLogout",              "conversation.Uninit",
                              "message.Uninit",              "services.IDConvertorOnLogout",
                              "services.ClearSensitiveWordFilter", "signaling.Uninit",
                              "misc.Uninit"};

// One joined group: next message sequence 41, read up to 30; its
// conversation holds messages up to 10, so 30 are missing.
im::GroupInfo MissingGroup() {
  im::GroupInfo group;
  group.group_id = "g1";
  group.next_message_sequence = 41;
  group.self_member_info.message_read_sequence = 30;
  return group;
}

class EngineSessionTest : public ::testing::Test {
 protected:
  void SetUp() override {
    shared_ = SharedEngine::Get();
    engine_ = shared_->engine();
    script()->hold_conversation_list = false;
    script()->joined_groups = {MissingGroup()};
    script()->group_conversations = {{"g1", {10, 0}}};
    engine_->SetConversationObserver(conversation_);
    engine_->SetUserStatusObserver(user_status_);
    engine_->SetConnectionObserver(connection_);
    shared_->InitEngine();
    // Logged in before the connection is up, the login module would go
    // online again as soon as it is; the tests start from a steady link.
    ASSERT_TRUE(WaitUntil([&] { return connection_->success.load() >= 1; }));
    ASSERT_TRUE(shared_->Flush());
    shared_->journal()->Clear();
  }

  void TearDown() override { shared_->UninitEngine(); }

  SyncScript* script() { return &shared_->factory()->script; }
  Journal* journal() { return shared_->journal(); }

  // Logs |user_id| in and waits for the answer, which it returns.
  int32_t LoginAndWait(const std::string& user_id) {
    std::atomic<int32_t> code{-1};
    std::atomic<int> answers{0};
    engine_->Login(user_id, "sig", [&](int32_t c, const std::string&) {
      code = c;
      ++answers;
      NotifyChanged();
    });
    EXPECT_TRUE(WaitUntil([&] { return answers.load() > 0; }));
    EXPECT_TRUE(shared_->Flush());
    EXPECT_EQ(answers.load(), 1);
    return code.load();
  }

  // The user the transport would send for (read on the logic thread, which
  // owns the configuration).
  std::string TransportTicketUser() {
    std::string user;
    EXPECT_TRUE(shared_->RunOnLogicThread([&] {
      SystemConfig::TicketPtr ticket = SystemConfig::GetInstance()->GetLoginUserTicket();
      if (ticket) user = ticket->user_id;
    }));
    return user;
  }

  SharedEngine* shared_ = nullptr;
  IMEngineImpl* engine_ = nullptr;
  std::shared_ptr<ConversationRecorder> conversation_ = std::make_shared<ConversationRecorder>();
  std::shared_ptr<UserStatusRecorder> user_status_ = std::make_shared<UserStatusRecorder>();
  std::shared_ptr<ConnectionRecorder> connection_ = std::make_shared<ConnectionRecorder>();
};

TEST_F(EngineSessionTest, LoginStartsTheModulesThenSynchronisesAndLogoutStopsThem) {
  ASSERT_EQ(LoginAndWait("alice"), 0);
  EXPECT_EQ(engine_->GetLoginUserID(), "alice");
  EXPECT_GT(SystemConfig::GetInstance()->GetLoginTimestamp(), 0u);

  Strings expected = {"login.AddLoginRequest"};
  expected.insert(expected.end(), kLoginSteps.begin(), kLoginSteps.end());
  const Strings sync = {"conversation.SynchronizeConversationList",
                        "group.GetJoinedGroupList(force)",
                        "conversation.GetConversationInfoList(0)",
                        // At login the missed messages are fetched with
                        // signaling off too, at most 20.
                        "message.SynchronizeGroupMessage|g1|20|0|40",
                        // The group keeps its latest sequence (10) while
                        // its missed messages are fetched.
                        "conversation.ProcessGroupUnreadInfo|g1:10/30",
                        "message.SynchronizeC2CMessage",
                        "conversation.ProcessC2CUnreadInfo",
                        "conversation.SynchronizeConversationMarkList",
                        "relationship.SynchronizeReceiveMessageOption"};
  expected.insert(expected.end(), sync.begin(), sync.end());
  EXPECT_EQ(journal()->Steps(), expected);
  EXPECT_EQ(conversation_->starts.load(), 1);
  EXPECT_EQ(conversation_->finish_codes(), std::vector<int32_t>{0});

  // The same user again: a new synchronisation, no module started again.
  journal()->Clear();
  ASSERT_EQ(LoginAndWait("alice"), 0);
  EXPECT_TRUE(journal()->StepsWith("services.Start").empty());
  EXPECT_TRUE(journal()->StepsWith("relationship.OnLogin").empty());
  EXPECT_EQ(journal()->StepsWith("conversation.SynchronizeConversationList").size(), 1u);
  EXPECT_EQ(conversation_->finish_codes().size(), 2u);

  journal()->Clear();
  std::atomic<int> logout_answers{0};
  engine_->Logout([&](int32_t code, const std::string&) {
    EXPECT_EQ(code, 0);
    ++logout_answers;
  });
  ASSERT_TRUE(shared_->Flush());
  EXPECT_EQ(logout_answers.load(), 1);
  Strings logout = {"login.AddLogoutRequest"};
  logout.insert(logout.end(), kLogoutSteps.begin(), kLogoutSteps.end());
  EXPECT_EQ(journal()->Steps(), logout);
  EXPECT_EQ(engine_->GetLoginUserID(), "");
  EXPECT_EQ(TransportTicketUser(), "");
  EXPECT_TRUE(journal()->AllOnLogicThread());
}

TEST_F(EngineSessionTest, LoginKickedByAnotherIsTriedOnceMoreAndAFailureDropsTheTicket) {
  shared_->factory()->login->QueueLoginCodes({6208, 0});
  EXPECT_EQ(LoginAndWait("alice"), 0);
  EXPECT_EQ(journal()->StepsWith("login.AddLoginRequest").size(), 2u);
  EXPECT_EQ(engine_->GetLoginUserID(), "alice");

  journal()->Clear();
  shared_->factory()->login->QueueLoginCodes({6208, 6208});
  EXPECT_EQ(LoginAndWait("bob"), 6208);
  EXPECT_EQ(journal()->StepsWith("login.AddLoginRequest").size(), 2u);
  EXPECT_EQ(engine_->GetLoginUserID(), "");

  shared_->factory()->login->QueueLoginCodes({70001});
  EXPECT_EQ(LoginAndWait("carol"), 70001);
  EXPECT_EQ(engine_->GetLoginUserID(), "");
}

TEST_F(EngineSessionTest, AModuleThatDropsARequestStillAnswersTheAppOnce) {
  ASSERT_EQ(LoginAndWait("alice"), 0);
  std::atomic<int> answers{0};
  std::atomic<int32_t> code{-1};
  // The recording offline-push module drops the request unanswered.
  engine_->SetOfflinePushToken(im::OfflinePushToken(), [&](int32_t c, const std::string&) {
    code = c;
    ++answers;
  });
  ASSERT_TRUE(shared_->Flush());
  EXPECT_EQ(journal()->StepsWith("offline_push.SetToken").size(), 1u);
  EXPECT_EQ(answers.load(), 1);
  EXPECT_EQ(code.load(), 6013);
}

TEST_F(EngineSessionTest, KickOutLogsOutTellsTheAppAndStopsTheRunningSynchronisation) {
  script()->hold_conversation_list = true;
  ASSERT_EQ(LoginAndWait("alice"), 0);
  ASSERT_EQ(conversation_->starts.load(), 1);

  journal()->Clear();
  ASSERT_TRUE(shared_->RunOnLogicThread([&] { shared_->factory()->login->KickOut(2, 7); }));
  EXPECT_EQ(user_status_->kicked.load(), 1);
  EXPECT_EQ(engine_->GetLoginUserID(), "");
  EXPECT_EQ(TransportTicketUser(), "");
  // Logged out once by the logout, once more as the first step of the
  // kick-out.
  Strings twice = kLogoutSteps;
  twice.insert(twice.end(), kLogoutSteps.begin(), kLogoutSteps.end());
  EXPECT_EQ(journal()->Steps(), twice);

  // The conversation list of the old session answers late: its run is
  // stale, nothing more happens and the app hears no result.
  journal()->Clear();
  ASSERT_TRUE(shared_->RunOnLogicThread([&] {
    ResultCallback held = std::move(script()->held_conversation_list);
    std::move(held).Run(0, "OK");
  }));
  EXPECT_TRUE(journal()->Steps().empty());
  EXPECT_TRUE(conversation_->finish_codes().empty());
}

TEST_F(EngineSessionTest, NetworkDownAndUpSynchronisesAgainAndPosts10029) {
  ASSERT_EQ(LoginAndWait("alice"), 0);
  std::atomic<int> reconnected{0};
  const int owner = 0;
  ASSERT_TRUE(shared_->RunOnLogicThread([&] {
    NotifyCenter::GetInstance()->Register(10029, &owner, base::BindRepeating([](std::atomic<int>* count) {
                                                           ++*count;
                                                           NotifyChanged();
                                                         },
                                                                             &reconnected));
  }));
  journal()->Clear();

  // The service drops the connection; the long connection reports it down
  // (10001 false) and, connected again, up (10001 true): the login module
  // goes online again and the engine synchronises.
  shared_->service()->ResetConnections();
  EXPECT_TRUE(WaitUntil([&] { return reconnected.load() >= 1; }, 30000));
  ASSERT_TRUE(shared_->Flush());
  EXPECT_EQ(reconnected.load(), 1);
  EXPECT_EQ(conversation_->starts.load(), 2);
  EXPECT_EQ(conversation_->finish_codes().size(), 2u);
  // After a re-online every missing message is fetched, with time period 0.
  EXPECT_EQ(journal()->StepsWith("message.SynchronizeGroupMessage"),
            Strings{"message.SynchronizeGroupMessage|g1|30|0|40"});
  EXPECT_EQ(engine_->GetLoginUserID(), "alice");
  ASSERT_TRUE(shared_->RunOnLogicThread([&] { NotifyCenter::GetInstance()->Unregister(10029, &owner); }));

  // Shut down while logged in: nobody is left logged in anywhere.
  shared_->UninitEngine();
  EXPECT_EQ(engine_->GetLoginUserID(), "");
  EXPECT_EQ(TransportTicketUser(), "");
}

}  // namespace
}  // namespace engine_test
