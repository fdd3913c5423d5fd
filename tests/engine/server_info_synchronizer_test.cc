// The synchronisation after login and re-online, step by step, against
// recording modules. Runs on the shared engine's logic thread, which owns
// the configuration and the event bus.
#include "core/engine/sync/server_info_synchronizer.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "core/engine/observer/im_observer_proxy.h"
#include "core/storage/config/system_config.h"
#include "core/storage/notify/notify_center.h"
#include "platform/base/bind.h"
#include "tests/engine/recording_observers.h"
#include "tests/engine/shared_engine.h"

namespace engine_test {
namespace {

using Strings = std::vector<std::string>;

// The next sequence is one past the latest message: 41 means that the latest is 40, and the
// expected fetches below are worked out from that.
im::GroupInfo Group(const std::string& id, uint32_t next_sequence, uint32_t read_sequence) {
  im::GroupInfo group;
  group.group_id = id;
  group.next_message_sequence = next_sequence;
  group.self_member_info.message_read_sequence = read_sequence;
  return group;
}

// A synchroniser over fresh recording modules, with the bus events it posts.
class SyncHarness {
 public:
  // The proxy and the recorder come from their member initialisers, which run before this body.
  // The modules must be made before the synchroniser, which is given raw pointers to them.
  SyncHarness() {
    relationship_ = factory_.CreateRelationship();
    group_ = factory_.CreateGroup();
    conversation_module_ = factory_.CreateConversation();
    message_ = factory_.CreateMessage();
    proxy_->AddConversationObserver(conversation_);
    synchronizer_ = std::make_unique<ServerInfoSynchronizer>(proxy_.get(), relationship_.get(), group_.get(),
                                                             conversation_module_.get(), message_.get());
    NotifyCenter* bus = NotifyCenter::GetInstance();
    bus->Register(10036, this, base::BindRepeating(&SyncHarness::Add, base::Unretained(this), std::string("10036")));
    bus->Register(10009, this, base::BindRepeating(&SyncHarness::Add2, base::Unretained(this), std::string("10009")));
    bus->Register(10021, this, base::BindRepeating(&SyncHarness::AddSet, base::Unretained(this)));
    bus->Register(10030, this, base::BindRepeating(&SyncHarness::AddAt, base::Unretained(this)));
  }
  ~SyncHarness() {
    // The bus outlives the harness and holds unretained pointers to it; without this, events of a
    // later run would reach a destroyed harness.
    for (int id : {10036, 10009, 10021, 10030}) NotifyCenter::GetInstance()->Unregister(id, this);
  }

  SyncScript* script() { return &factory_.script; }
  Journal* journal() { return &factory_.journal; }
  ServerInfoSynchronizer* synchronizer() { return synchronizer_.get(); }
  ConversationRecorder* conversation() { return conversation_.get(); }
  const Strings& events() const { return events_; }

 private:
  // Keeps the event number and the entry count, not the entries: a map of two groups gives
  // "10036:2". Add2 exists apart because 10009 carries numbers where 10036 carries strings.
  void Add(std::string id, const std::map<std::string, std::string>& map) {
    events_.push_back(id + ":" + std::to_string(map.size()));
  }
  void Add2(std::string id, const std::map<std::string, uint64_t>& map) {
    events_.push_back(id + ":" + std::to_string(map.size()));
  }
  void AddSet(const std::set<std::string>& muted) { events_.push_back("10021:" + std::to_string(muted.size())); }
  void AddAt(const std::map<std::string, std::vector<im::GroupAtInfo>>& at, const bool& notify) {
    events_.push_back("10030:" + std::to_string(at.size()) + (notify ? ":true" : ":false"));
  }

  // Declared first and so destroyed last: the modules below use its journal and script through raw
  // pointers. In the same way synchronizer_ stands after the modules it is given.
  RecordingFactory factory_;
  std::unique_ptr<RelationshipModule> relationship_;
  std::unique_ptr<GroupModule> group_;
  std::unique_ptr<ConversationModule> conversation_module_;
  std::unique_ptr<MessageModule> message_;
  std::shared_ptr<IMObserverProxy> proxy_ = std::make_shared<IMObserverProxy>();
  std::shared_ptr<ConversationRecorder> conversation_ = std::make_shared<ConversationRecorder>();
  std::unique_ptr<ServerInfoSynchronizer> synchronizer_;
  Strings events_;
};

// The expected step reads group|count|period|latest. After a login, next 41 and local 10 leave 40
// - 10 = 30 missing, cut to the default 20; with max_count 5, next 4 and local 1 leave 2, which is
// under the limit. On re-online all 12 missing are fetched with period 0, whatever the
// configuration says.
TEST(ServerInfoSynchronizerTest, MissedGroupMessagesAreFetchedAsTheRunAndTheConfigurationSay) {
  struct Case {
    const char* name;
    bool from_login;
    const char* config;  // "synchronize_group_message_config", null: none
    uint32_t next_sequence;
    // The latest sequence the group's conversation already has. With 9 here against the group's 4,
    // an unsigned difference would wrap to a huge count, so that case expects no fetch.
    uint64_t local_sequence;
    Strings fetches;
  };
  const std::vector<Case> cases = {
      {"login, no configuration: at most 20", true, nullptr, 41, 10, {"message.SynchronizeGroupMessage|g|20|0|40"}},
      {"login, configured count and period", true, R"({"max_count":5,"time_period":7})", 13, 0,
       {"message.SynchronizeGroupMessage|g|5|7|12"}},
      {"login, count that is not an integer", true, R"({"max_count":"5"})", 41, 10,
       {"message.SynchronizeGroupMessage|g|20|0|40"}},
      {"login, fewer missing than the limit", true, R"({"max_count":5})", 4, 1,
       {"message.SynchronizeGroupMessage|g|2|0|3"}},
      {"re-online: every missing one, period 0", false, R"({"max_count":5,"time_period":7})", 13, 0,
       {"message.SynchronizeGroupMessage|g|12|0|12"}},
      {"next sequence 1: nothing missing", true, nullptr, 1, 0, {}},
      {"next sequence 0: nothing missing", false, nullptr, 0, 0, {}},
      {"conversation ahead of the group", true, nullptr, 5, 9, {}},
  };
  SharedEngine* shared = SharedEngine::Get();
  for (const Case& c : cases) {
    ASSERT_TRUE(shared->RunOnLogicThread([&] {
      SystemConfig* config = SystemConfig::GetInstance();
      config->SetFileWriter([](const std::string&, std::string_view) { return true; });
      // Structured values of the server configuration travel as JSON texts.
      std::string inner = c.config ? c.config : "";
      std::string escaped;
      for (char ch : inner) {
        // Only quotes need escaping, as no case contains a backslash: {"max_count":5} becomes
        // {\"max_count\":5} and can sit as a string inside the outer object.
        if (ch == '"') escaped += '\\';
        escaped += ch;
      }
      config->SetServerConfig(
          1, c.config ? R"({"synchronize_group_message_config":")" + escaped + "\"}" : std::string("{}"), 0);
      SyncHarness harness;
      harness.script()->joined_groups = {Group("g", c.next_sequence, 0)};
      harness.script()->group_conversations = {{"g", {c.local_sequence, 0}}};
      harness.synchronizer()->SynchronizeServerInfo(c.from_login);
      // The recording modules answer inside the call, so the run is over and the journal complete
      // by now.
      EXPECT_EQ(harness.journal()->StepsWith("message.SynchronizeGroupMessage"), c.fetches) << c.name;
      // SystemConfig is one instance for the process; an empty configuration keeps this case's
      // limits out of the tests that follow.
      config->SetServerConfig(2, "{}", 0);
    }));
  }
}

// The user leaves a group (10012) while the run reads the joined groups'
// conversations: the plan leaves it out (no fetch, which would save the
// mark the message module has just dropped, no latest sequence, no unread
// record), and goes on with the others. The next run starts afresh.
TEST(ServerInfoSynchronizerTest, AGroupLeftWhileTheRunReadsTheJoinedGroupsIsLeftOutOfThePlan) {
  SharedEngine* shared = SharedEngine::Get();
  ASSERT_TRUE(shared->RunOnLogicThread([&] {
    SyncHarness harness;
    SyncScript* script = harness.script();
    script->joined_groups = {Group("left", 41, 0), Group("kept", 41, 0)};
    script->group_conversations = {{"left", {10, 0}}, {"kept", {10, 0}}};
    // Stops the run after it has asked for the groups' conversations, which is the window the
    // leave has to fall into.
    script->hold_group_conversations = true;
    harness.synchronizer()->SynchronizeServerInfo(true);
    // Shows that the run got as far as the held answer. A failure returns from the lambda only,
    // before an empty closure is run.
    ASSERT_TRUE(script->held_group_conversations);
    NotifyCenter::GetInstance()->Post(10012, std::string("left"));
    // The held list was built before the leave and still contains "left", so it is the
    // synchroniser that must drop it.
    std::move(script->held_group_conversations).Run();
    EXPECT_EQ(harness.journal()->StepsWith("message.SynchronizeGroupMessage"),
              Strings{"message.SynchronizeGroupMessage|kept|20|0|40"});
    EXPECT_EQ(script->latest_noted, Strings{"kept|40"});
    // The 10 is the sequence the conversation had, not the group's latest 40.
    EXPECT_EQ(harness.journal()->StepsWith("conversation.ProcessGroupUnreadInfo"),
              Strings{"conversation.ProcessGroupUnreadInfo|kept:10/0"});
    EXPECT_EQ(harness.conversation()->finish_codes(), std::vector<int32_t>{0});

    // Joined again by the next run: planned as any other.
    harness.journal()->Clear();
    script->latest_noted.clear();
    script->hold_group_conversations = false;
    harness.synchronizer()->SynchronizeServerInfo(false);
    // This run is not from a login, so all 30 missing messages are fetched without the limit of
    // 20. Order counts: the fetches follow the joined list, while the noted sequences below have
    // "kept" first. The outer parentheses keep the commas in the braces from splitting the macro's
    // arguments.
    EXPECT_EQ(harness.journal()->StepsWith("message.SynchronizeGroupMessage"),
              (Strings{"message.SynchronizeGroupMessage|left|30|0|40", "message.SynchronizeGroupMessage|kept|30|0|40"}));
    EXPECT_EQ(script->latest_noted, (Strings{"kept|40", "left|40"}));
  }));
}

TEST(ServerInfoSynchronizerTest, UnreadRevokesAndSideEventsComeFromTheJoinedGroups) {
  SharedEngine* shared = SharedEngine::Get();
  ASSERT_TRUE(shared->RunOnLogicThread([&] {
    SyncHarness harness;
    // Latest 10 and read 4 make this group unread. Of its mentions at 3 and 8, only the second
    // lies past the read sequence.
    im::GroupInfo unread = Group("a", 11, 4);
    unread.message_revoke_timestamp = 500;
    unread.self_member_info.ignored_unread_sequence = {5, 6};
    unread.self_member_info.message_receive_option = 2;
    im::GroupAtInfo old_at;
    old_at.message_sequence = 3;
    im::GroupAtInfo new_at;
    new_at.message_sequence = 8;
    unread.group_at_info_list = {old_at, new_at};
    // Read up to its next sequence: no unread record, still in the maps.
    im::GroupInfo wrong = Group("b", 4, 4);
    harness.script()->joined_groups = {unread, wrong};
    // The conversation of "a" has revoke time 300, behind the group's 500, and the revoke step is
    // expected for that group alone.
    harness.script()->group_conversations = {{"a", {10, 300}}, {"b", {3, 0}}};
    harness.synchronizer()->SynchronizeServerInfo(true);

    EXPECT_EQ(harness.journal()->StepsWith("conversation.ProcessGroupUnreadInfo"),
              Strings{"conversation.ProcessGroupUnreadInfo|a:10/4"});
    EXPECT_EQ(harness.journal()->StepsWith("message.SynchronizeGroupRevokeMessage"),
              Strings{"message.SynchronizeGroupRevokeMessage|a:300<500"});
    // The sizes count groups: both in 10036 and 10009, only "a" in 10021 and 10030. The order of
    // posting is checked too.
    EXPECT_EQ(harness.events(), (Strings{"10036:2", "10009:2", "10021:1", "10030:1:true"}));
    EXPECT_EQ(harness.conversation()->finish_codes(), std::vector<int32_t>{0});
  }));

  // Without an unread mention 10030 is not posted; the others always are.
  ASSERT_TRUE(shared->RunOnLogicThread([&] {
    SyncHarness harness;
    harness.script()->joined_groups = {Group("a", 11, 4)};
    // No group conversation is scripted, so that answer is empty, yet the events still follow from
    // the joined groups.
    harness.synchronizer()->SynchronizeServerInfo(true);
    EXPECT_EQ(harness.events(), (Strings{"10036:1", "10009:1", "10021:0"}));
  }));
}

TEST(ServerInfoSynchronizerTest, TheResultIsTheConversationListsAndFailedBranchesStillFinish) {
  SharedEngine* shared = SharedEngine::Get();
  ASSERT_TRUE(shared->RunOnLogicThread([&] {
    SyncHarness harness;
    // Three different codes show whose is reported: 7777 of the conversation list, not 10010 or
    // 6001. The single finish code shows that the failed branches neither block the finish nor
    // repeat it.
    harness.script()->conversation_list_code = 7777;
    harness.script()->joined_group_code = 10010;
    harness.script()->c2c_code = 6001;
    harness.synchronizer()->SynchronizeServerInfo(true);
    EXPECT_EQ(harness.conversation()->finish_codes(), std::vector<int32_t>{7777});
    // Marks are synchronised only after a good conversation list.
    EXPECT_TRUE(harness.journal()->StepsWith("conversation.SynchronizeConversationMarkList").empty());
    EXPECT_TRUE(harness.journal()->StepsWith("conversation.ProcessC2CUnreadInfo").empty());
  }));

  // A newer run makes the older one stale at its next step.
  ASSERT_TRUE(shared->RunOnLogicThread([&] {
    SyncHarness harness;
    harness.script()->hold_conversation_list = true;
    harness.synchronizer()->SynchronizeServerInfo(true);
    // Moved out before the second run, which stores its own callback in the same slot.
    ResultCallback first = std::move(harness.script()->held_conversation_list);
    harness.synchronizer()->SynchronizeServerInfo(false);
    std::move(first).Run(0, "OK");
    // The first run's answer was a good one, so only its being stale keeps the group step away.
    EXPECT_TRUE(harness.journal()->StepsWith("group.GetJoinedGroupList").empty());
    std::move(harness.script()->held_conversation_list).Run(0, "OK");
    // Both runs announce a start, but the stale one reports no finish: two starts, one code.
    EXPECT_EQ(harness.conversation()->starts.load(), 2);
    EXPECT_EQ(harness.conversation()->finish_codes(), std::vector<int32_t>{0});
  }));
}

}  // namespace
}  // namespace engine_test
