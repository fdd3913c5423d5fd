// Creating, dismissing, joining and quitting groups and inviting and
// removing members through the engine against the local test service: the
// answers, the server's refusals, what the server's group then holds, and
// the joined and left events the group manager posts.
#include <atomic>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "core/group/common/group_common_logic.h"
#include "core/group/common/group_common_logic_delegate.h"
#include "core/group/manager/group_manager.h"
#include "platform/base/bind.h"
#include "tests/group/group_road_fixture.h"

namespace group_test {
namespace {

using Results = std::vector<im::GroupMemberOperationResult>;
using Event = std::pair<int32_t, std::string>;

// Only the user ID is filled in; the other member fields keep their defaults, so the tests check
// results by ID alone.
im::GroupMemberInfo MemberNamed(const std::string& user_id) {
  im::GroupMemberInfo member;
  member.user_id = user_id;
  return member;
}

im::GroupInfo Group(const std::string& type, const std::string& name) {
  im::GroupInfo info;
  info.group_type = type;
  info.group_name = name;
  return info;
}

// Reads the group from the test service, not from the engine, so a check on it proves what the
// server holds. A set makes the comparison independent of the order in which the service lists its
// members.
std::set<std::string> ServiceMembers(nerova::testing::MessageService& messages, const std::string& group_id) {
  std::vector<std::string> members = messages.groups().Members(group_id);
  return {members.begin(), members.end()};
}

TEST_F(GroupRoadTest, CreateThenDismissByTheOwnerOnly) {
  Login("alice");
  // "Work" is created as a private group; an empty member ID is dropped.
  auto created = Call<const std::string&>([&](auto cb) {
    engine_->CreateGroup(Group("Work", "team"), {MemberNamed("bob"), MemberNamed("")}, cb);
  });
  ASSERT_TRUE(created.answered);
  ASSERT_EQ(created.code, 0) << created.message;
  // The service hands out the ID, and the later steps need it, hence the ASSERT checks around this
  // line: with a failed create there is nothing left to dismiss.
  const std::string group_id = std::get<0>(created.results);
  ASSERT_FALSE(group_id.empty());
  EXPECT_EQ(messages_->groups().Type(group_id), "Private");
  EXPECT_EQ(ServiceMembers(*messages_, group_id), (std::set<std::string>{"alice", "bob"}));
  // The answer and the event are waited for separately, so Events() is compared only after one
  // event has been counted.
  ASSERT_TRUE(WaitForEvents(1));
  EXPECT_EQ(Events(), (std::vector<Event>{{GroupManager::kGroupJoinedEvent, group_id}}));

  // The create made bob a member, so the refusal below shows that membership is not enough to
  // dismiss a group.
  Logout();
  Login("bob");
  auto refused = Call<>([&](auto cb) { engine_->DeleteGroup(group_id, cb); });
  EXPECT_EQ(refused.code, static_cast<int32_t>(nerova::testing::GroupService::kPermissionCode)) << refused.message;
  // The code alone would not prove that the refusal had no effect, so the service is asked whether
  // the group still stands.
  EXPECT_TRUE(messages_->groups().HasGroup(group_id));

  Logout();
  Login("alice");
  auto dismissed = Call<>([&](auto cb) { engine_->DeleteGroup(group_id, cb); });
  EXPECT_EQ(dismissed.code, 0) << dismissed.message;
  EXPECT_FALSE(messages_->groups().HasGroup(group_id));
  // Left once, only for the dismiss that went through.
  ASSERT_TRUE(WaitForEvents(2));
  // Events add up across the logouts: the joined entry from alice's first login still comes first,
  // and the 2 waited for covers the whole test. A left event from bob's refused attempt would show
  // here as an extra entry.
  EXPECT_EQ(Events(), (std::vector<Event>{{GroupManager::kGroupJoinedEvent, group_id},
                                          {GroupManager::kGroupLeftEvent, group_id}}));
}

TEST_F(GroupRoadTest, CreateRefusalsBeforeAnythingIsSent) {
  Login("alice");
  struct Case {
    // Each case breaks one rule and names the message expected for it; the code is 6017 for all
    // three.
    im::GroupInfo info;
    size_t members;
    std::string message;
  } cases[] = {
      {Group("Public", ""), 0, "invalid group_name"},
      {Group("BChatRoom", "n"), 0, "invalid group type"},
      {Group("Public", "n"), 21, "member list count must be less than or equal to 20"},
  };
  // Built apart from the table because the table cases rely on Group(), which leaves the topic
  // flag at its default.
  im::GroupInfo topics = Group("Public", "n");
  topics.is_support_topic = true;
  for (const Case& c : cases) {
    auto answer = Call<const std::string&>([&](auto cb) {
      // The list is |members| copies of the same "bob", so the limit counts entries, not different
      // users: 21 copies are refused although they name one person.
      engine_->CreateGroup(c.info, std::vector<im::GroupMemberInfo>(c.members, MemberNamed("bob")), cb);
    });
    EXPECT_EQ(answer.code, 6017);
    EXPECT_EQ(answer.message, c.message);
    // A refused create still answers with a group ID, an empty one.
    EXPECT_TRUE(std::get<0>(answer.results).empty());
  }
  auto answer = Call<const std::string&>([&](auto cb) { engine_->CreateGroup(topics, {}, cb); });
  EXPECT_EQ(answer.message, "only Community support topic");
  // Twenty members pass; a community goes by the community command.
  auto twenty = Call<const std::string&>([&](auto cb) {
    engine_->CreateGroup(Group("Community", "c"), std::vector<im::GroupMemberInfo>(20, MemberNamed("bob")), cb);
  });
  EXPECT_EQ(twenty.code, 0) << twenty.message;
  // rfind with position 0 can match only at the start, so the result 0 means that the ID begins
  // with this prefix.
  EXPECT_EQ(std::get<0>(twenty.results).rfind("@QRV#_", 0), 0u);
  ASSERT_TRUE(WaitForEvents(1));
  // The one event belongs to the community; the four refused creates before it posted nothing.
  EXPECT_EQ(Events().size(), 1u);
}

TEST_F(GroupRoadTest, JoinAndQuitByGroupType) {
  messages_->groups().AddGroup("room", "ChatRoom", {"alice"});
  messages_->groups().AddGroup("open", "Public", {"alice"});
  messages_->groups().AddGroup("closed", "Private", {"alice"});
  // AddGroup lists members only, so the owner is set separately. The last step of this test needs
  // it, when alice tries to quit the room she owns.
  groups_->SetOwner("room", "alice");
  Login("carol");

  auto joined = Call<bool>([&](auto cb) { engine_->JoinGroup("room", "hello", cb); });
  EXPECT_EQ(joined.code, 0) << joined.message;
  // The boolean tells the two successful outcomes apart: true for joined at once, false for an
  // application still waiting. Both come with code 0, so the code alone does not say whether the
  // user is in the group.
  EXPECT_TRUE(std::get<0>(joined.results));
  EXPECT_TRUE(messages_->groups().IsMember("room", "carol"));

  // A public group waits for an administrator: no joined event.
  auto pending = Call<bool>([&](auto cb) { engine_->JoinGroup("open", "", cb); });
  EXPECT_EQ(pending.code, 0);
  EXPECT_FALSE(std::get<0>(pending.results));
  EXPECT_FALSE(messages_->groups().IsMember("open", "carol"));

  auto refused = Call<bool>([&](auto cb) { engine_->JoinGroup("closed", "", cb); });
  EXPECT_EQ(refused.code, static_cast<int32_t>(nerova::testing::GroupService::kPrivateApplyCode));
  auto empty = Call<bool>([&](auto cb) { engine_->JoinGroup("", "", cb); });
  EXPECT_EQ(empty.code, 6017);
  ASSERT_TRUE(WaitForEvents(1));
  // Four joins were tried, for "room", "open", "closed" and the empty ID, and only the first one
  // made carol a member and posted an event.
  EXPECT_EQ(Events(), (std::vector<Event>{{GroupManager::kGroupJoinedEvent, "room"}}));

  auto quit = Call<>([&](auto cb) { engine_->QuitGroup("room", cb); });
  EXPECT_EQ(quit.code, 0) << quit.message;
  EXPECT_FALSE(messages_->groups().IsMember("room", "carol"));
  // Not a member any more: the server's 10010 counts as left.
  auto again = Call<>([&](auto cb) { engine_->QuitGroup("room", cb); });
  EXPECT_EQ(again.code, 0);
  EXPECT_EQ(again.message, "OK");
  // The count runs from the start of the test: one joined event and two left events. The second
  // quit posts its own left event too, since its 10010 is turned into a success.
  ASSERT_TRUE(WaitForEvents(3));
  EXPECT_EQ(Events(), (std::vector<Event>{{GroupManager::kGroupJoinedEvent, "room"},
                                          {GroupManager::kGroupLeftEvent, "room"},
                                          {GroupManager::kGroupLeftEvent, "room"}}));

  Logout();
  Login("alice");
  // The room still exists with alice as its owner, so this quit reaches the rule for owners rather
  // than the one for people who are not members.
  auto owner = Call<>([&](auto cb) { engine_->QuitGroup("room", cb); });
  EXPECT_EQ(owner.code, static_cast<int32_t>(nerova::testing::GroupService::kOwnerQuitCode));
}

TEST_F(GroupRoadTest, InviteAndRemoveMembers) {
  // Carol is an ordinary member and alice the owner, so the same calls can be tried with and
  // without the right to remove members.
  messages_->groups().AddGroup("g", "Public", {"alice", "carol"});
  groups_->SetOwner("g", "alice");
  Login("carol");
  // An added member is 2 (the server's 1), a member already there 3; unknown
  // users never reach the server and keep tiny ID 0 and result 1.
  auto invited = Call<const Results&>([&](auto cb) {
    engine_->InviteGroupMembers("g", {"bob", "nobody", "alice", "bob"}, "", cb);
  });
  ASSERT_EQ(invited.code, 0) << invited.message;
  const Results& results = std::get<0>(invited.results);
  // One result comes back for each entry asked for, in the same order, repeated and unknown IDs
  // included. For bob, nobody, alice, bob the results are 2, 1, 3, 1.
  ASSERT_EQ(results.size(), 4u);
  EXPECT_EQ(results[0].user_id, "bob");
  EXPECT_EQ(results[0].result, 2u);
  EXPECT_NE(results[0].tiny_id, 0u);
  EXPECT_EQ(results[1].tiny_id, 0u);
  EXPECT_EQ(results[1].result, 1u);
  EXPECT_EQ(results[2].result, 3u);
  // The second "bob" keeps the initial result 1; only the first entry with that ID receives the
  // server's answer.
  EXPECT_EQ(results[3].result, 1u);
  EXPECT_TRUE(messages_->groups().IsMember("g", "bob"));

  auto nobody = Call<const Results&>([&](auto cb) { engine_->InviteGroupMembers("g", {"x", "y"}, "", cb); });
  // With no known user left there is nothing to send, so the whole call fails, yet the caller
  // still gets an entry for each of the two IDs.
  EXPECT_EQ(nobody.code, 6017);
  EXPECT_EQ(nobody.message, "invalid member userid");
  EXPECT_EQ(std::get<0>(nobody.results).size(), 2u);

  // Only the owner and administrators remove members.
  auto refused = Call<const Results&>([&](auto cb) { engine_->DeleteGroupMembers("g", {"bob"}, "", cb); });
  EXPECT_EQ(refused.code, static_cast<int32_t>(nerova::testing::GroupService::kPermissionCode));
  // Unlike the failed mute below, a refused removal hands back an empty list.
  EXPECT_TRUE(std::get<0>(refused.results).empty());
  EXPECT_TRUE(messages_->groups().IsMember("g", "bob"));
  // A mute that fails hands back the whole list, untouched.
  auto muted = Call<const Results&>([&](auto cb) { engine_->BanGroupMembers("g", {"bob"}, "", 60, cb); });
  EXPECT_EQ(muted.code, static_cast<int32_t>(nerova::testing::GroupService::kPermissionCode));
  ASSERT_EQ(std::get<0>(muted.results).size(), 1u);
  EXPECT_EQ(std::get<0>(muted.results)[0].result, 1u);

  Logout();
  Login("alice");
  auto removed = Call<const Results&>([&](auto cb) { engine_->DeleteGroupMembers("g", {"bob", "nobody"}, "", cb); });
  ASSERT_EQ(removed.code, 0) << removed.message;
  ASSERT_EQ(std::get<0>(removed.results).size(), 2u);
  // "nobody" is reported as 2 along with bob, so for a removal an unknown user counts as done,
  // where the invitation above left it at 1.
  for (const auto& result : std::get<0>(removed.results)) EXPECT_EQ(result.result, 2u);
  EXPECT_FALSE(messages_->groups().IsMember("g", "bob"));
  // A mute of no duration removes.
  auto zero = Call<const Results&>([&](auto cb) { engine_->BanGroupMembers("g", {"carol"}, "", 0, cb); });
  EXPECT_EQ(zero.code, 0);
  EXPECT_FALSE(messages_->groups().IsMember("g", "carol"));
}

TEST_F(GroupRoadTest, EngineRefusesWithoutLoginAndTheServerRefusalPassesThrough) {
  // No Login comes before this call, so the engine itself refuses it with 6014. The callback still
  // runs, with an empty ID here and false for the join below.
  auto not_login = Call<const std::string&>([&](auto cb) { engine_->CreateGroup(Group("Public", "n"), {}, cb); });
  EXPECT_EQ(not_login.code, 6014);
  EXPECT_EQ(not_login.message, "not login");
  auto join = Call<bool>([&](auto cb) { engine_->JoinGroup("g", "", cb); });
  EXPECT_EQ(join.code, 6014);
  EXPECT_FALSE(std::get<0>(join.results));

  Login("alice");
  // Makes the service answer this command with 10016; the caller must see that same number, not
  // one of the engine's own codes.
  groups_->Refuse("group_open_svc.create_group", 10016);
  auto refused = Call<const std::string&>([&](auto cb) { engine_->CreateGroup(Group("Public", "n"), {}, cb); });
  EXPECT_EQ(refused.code, 10016);
  EXPECT_TRUE(std::get<0>(refused.results).empty());
  // Covers the whole test: neither the calls before the login nor the refused create posted an
  // event.
  EXPECT_TRUE(Events().empty());
}

// What the common logic tells its delegate, as "<what> <group>".
class RecordingCommonDelegate : public GroupCommonLogicDelegate {
 public:
  // Has no lock, so the test reads it in a task on the engine's logic thread.
  std::vector<std::string> events;
  void OnGroupCreated(const std::string& group_id, const std::string&, const std::string&) override {
    events.push_back("created " + group_id);
  }
  void OnGroupDeleted(const std::string& group_id) override { events.push_back("deleted " + group_id); }
  void OnGroupJoined(const std::string& group_id, const std::string&, const std::string&, uint32_t) override {
    events.push_back("joined " + group_id);
  }
  void OnGroupQuit(const std::string& group_id) override { events.push_back("quit " + group_id); }
};

TEST_F(GroupRoadTest, AJoinOrQuitAnsweredAfterALogoutLeavesTheNextLoginsGroupsAlone) {
  // Carol starts outside "room" and inside "hall", so that her join and her quit both change
  // something on the server. Alice owns both groups, which keeps carol's quits clear of the
  // refusal for owners.
  messages_->groups().AddGroup("room", "ChatRoom", {"alice"});
  messages_->groups().AddGroup("hall", "ChatRoom", {"alice", "carol"});
  groups_->SetOwner("room", "alice");
  groups_->SetOwner("hall", "alice");
  Login("carol");
  std::unique_ptr<GroupCommonLogic> logic;
  RecordingCommonDelegate delegate;
  // Shared with the callbacks, so that both stay alive for an answer that arrives after the test
  // body has returned early.
  auto codes = std::make_shared<std::vector<std::string>>();
  auto answers = std::make_shared<std::atomic<int>>(0);
  auto heard = [codes, answers](const std::string& call, int32_t code) {
    // The code is stored before the count goes up, and the waiters are woken last, so a waiter
    // that sees the new count finds the code already in the list.
    codes->push_back(call + ":" + std::to_string(code));
    ++*answers;
    nerova::testing::EngineWaiters().Changed();
  };
  // Both answers come back after the logout (asked in the same turn).
  ASSERT_TRUE(nerova::testing::RunOnEngineLogicThread(engine_, [&] {
    logic = std::make_unique<GroupCommonLogic>();
    logic->SetDelegate(&delegate);
    logic->JoinGroup("room", "", base::BindOnce([](decltype(heard) heard, int32_t code, const std::string&,
                                                   bool) { heard("join", code); },
                                                heard));
    logic->QuitGroup("hall", base::BindOnce([](decltype(heard) heard, int32_t code,
                                               const std::string&) { heard("quit", code); },
                                            heard));
    // The next login starts in the same task. When the answers arrive the logic is therefore
    // logged in again, and checking only for a login would not be enough to recognise them as
    // belonging to the earlier one.
    logic->OnLogout();
    logic->OnLogin();
  }));
  ASSERT_TRUE(nerova::testing::EngineWaiters().WaitUntil([&] { return answers->load() == 2; }));
  // The server did both, and the callers hear so.
  EXPECT_TRUE(messages_->groups().IsMember("room", "carol"));
  EXPECT_FALSE(messages_->groups().IsMember("hall", "carol"));
  // A quit in the current login reaches the delegate.
  ASSERT_TRUE(nerova::testing::RunOnEngineLogicThread(engine_, [&] {
    // Shows that the delegate is connected; without this quit, an empty event list would prove
    // nothing about the two late answers.
    logic->QuitGroup("room", base::BindOnce([](decltype(heard) heard, int32_t code,
                                               const std::string&) { heard("quit", code); },
                                            heard));
  }));
  // The count goes on from the two earlier answers, so 3 means one new answer.
  ASSERT_TRUE(nerova::testing::EngineWaiters().WaitUntil([&] { return answers->load() == 3; }));
  ASSERT_TRUE(nerova::testing::RunOnEngineLogicThread(engine_, [&] {
    EXPECT_EQ(*codes, (std::vector<std::string>{"join:0", "quit:0", "quit:0"}));
    // "joined room" and "quit hall" are absent although both callers got code 0: a late answer
    // goes to its caller but not to the delegate.
    EXPECT_EQ(delegate.events, std::vector<std::string>{"quit room"});
    // Destroyed on the logic thread, where it was made, and while the delegate it points to still
    // exists.
    logic.reset();
  }));
}

}  // namespace
}  // namespace group_test
