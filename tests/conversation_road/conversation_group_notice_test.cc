// Conversation groups beyond create, add, remove and delete: the exact
// bodies of every group command, renames and the order data through the
// test service (refusals included), and the server's group notices (kinds 5
// to 8) written by hand, applied to the device and reported to the app.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "core/conversation/store/conversation_storage.h"
#include "core/engine/util/module_util.h"
#include "core/model/conversation_change/conversation_system_element.h"
#include "core/storage/notify/notify_center.h"
#include "platform/base/bind.h"
#include "tests/conversation_road/conversation_notice_fixture.h"

namespace conversation_road {
namespace {

using nerova::testing::RecentContactService;
namespace h = hand;

// Drives conversation groups from both sides: commands sent through manager_ or engine_, whose
// bodies and answers are compared with what the test service in contacts_ recorded, and notices
// put in by hand, whose effects are read back. A test starts logged in as alice, with one stored
// message each from bob and carol. The helpers hand their reads to the logic thread and wait for
// the answer, so the assertions can stay in the test body. Membership is often polled after an
// answer or event has arrived, because the conversations may take the change later than the group
// list does.
class ConversationGroupNoticeTest : public ConversationNoticeTest {
 protected:
  void SetUp() override {
    ConversationNoticeTest::SetUp();
    // Both messages are in the service before the login, so the login finds a conversation with
    // bob and one with carol. The tests also rely on erin having none.
    messages_->store().AddC2CMessage(C2CText("bob", "alice", now_ - 100, "from bob"));
    messages_->store().AddC2CMessage(C2CText("carol", "alice", now_ - 90, "from carol"));
    // A fatal assertion inside Login returns only from Login; the wrapper makes SetUp stop there
    // too, before self_ is read.
    ASSERT_NO_FATAL_FAILURE(Login("alice"));
    self_ = TinyID("alice");
  }

  // Asks for the list on the logic thread and blocks until the callback has filled it in. The
  // callback copies the names before it sets done, so a caller that sees done also sees the full
  // list. The result code is dropped.
  std::vector<std::string> GroupNames() {
    std::vector<std::string> names;
    std::atomic<bool> done{false};
    OnLogicThread([&] {
      manager_->GetConversationGroupList(base::BindOnce(
          [](std::vector<std::string>* out, std::atomic<bool>* done, int32_t, const std::string&,
             const std::vector<std::string>& names) {
            *out = names;
            *done = true;
            Waiters().Changed();
          },
          &names, &done));
    });
    EXPECT_TRUE(Waiters().WaitUntil([&] { return done.load(); }));
    return names;
  }

  // Reads the groups out of a fresh listing of the conversations. A conversation that is listed
  // but in no group gives an empty set.
  std::set<std::string> GroupsOf(const std::string& key) {
    for (const auto& conversation : ListAll()) {
      if (conversation->GetConversationKey().ToString() == key) return conversation->conversation_group_names;
    }
    // A name no group in these tests has, so a conversation absent from the list cannot pass a
    // check for an empty set.
    return {"<missing>"};
  }

  // Adding, removing and renaming share one command, so only the newest body belongs to the step
  // just run; call this after that step's answer. With no request recorded it gives an empty
  // string, which matches none of the expected bodies.
  std::string LastBody(const char* command) {
    std::vector<std::string> bodies = contacts_->requests(command);
    return bodies.empty() ? std::string() : bodies.back();
  }

  // Compares the whole event text, not a part of it, and looks through everything recorded so far.
  // It says nothing about the order of events.
  bool HasEvent(const std::string& event) {
    auto events = recorder_->group_events();
    return std::find(events.begin(), events.end(), event) != events.end();
  }

  std::pair<int32_t, std::string> GetOrderData() {
    // The code starts at -1, so a read that was never answered cannot be taken for a success with
    // empty data.
    std::pair<int32_t, std::string> answer{-1, ""};
    std::atomic<bool> done{false};
    OnLogicThread([&] {
      manager_->GetConversationGroupOrderData(base::BindOnce(
          [](std::pair<int32_t, std::string>* out, std::atomic<bool>* done, int32_t code, const std::string&,
             const std::string& data) {
            *out = {code, data};
            *done = true;
            Waiters().Changed();
          },
          &answer, &done));
    });
    EXPECT_TRUE(Waiters().WaitUntil([&] { return done.load(); }));
    return answer;
  }

  // Alice's tiny ID, field 1 in the command bodies the first test expects.
  uint64_t self_ = 0;
};

// The steps build on each other: bob is in the group before he is removed, and the deletion has to
// name "home" because the rename came before it.
TEST_F(ConversationGroupNoticeTest, EveryGroupCommandSendsItsDocumentedBody) {
  // A member as the commands carry it: type 1 for a C2C conversation, the tiny ID, and field 3
  // present though empty. The comparison is byte for byte, so a body that left the empty field out
  // would fail.
  const std::string bob = h::Cat({h::Num(1, 1), h::Num(2, TinyID("bob")), h::Len(3, "")});
  // Create: erin has no row, so only bob is sent.
  OperationAnswer created = RunOperation(
      [&](auto done) { manager_->CreateConversationGroup("work", {{1, "bob"}, {1, "erin"}}, std::move(done)); });
  ASSERT_EQ(created.code, 0);
  EXPECT_EQ(LastBody(RecentContactService::kCreateGroupCommand),
            h::Cat({h::Num(1, self_), h::Len(2, h::Cat({h::Len(1, "work"), h::Len(2, bob)}))}));

  OperationAnswer added = RunOperation(
      [&](auto done) { manager_->AddConversationsToGroup("work", {{1, "carol"}}, std::move(done)); });
  ASSERT_EQ(added.code, 0);
  const std::string carol = h::Cat({h::Num(1, 1), h::Num(2, TinyID("carol")), h::Len(3, "")});
  // Inside field 3, operation 2 is a change of members; field 4 pairs the member with 1 for added.
  EXPECT_EQ(LastBody(RecentContactService::kUpdateGroupCommand),
            h::Cat({h::Num(1, self_), h::Num(2, 1),
                    h::Len(3, h::Cat({h::Num(1, 2), h::Len(2, "work"), h::Len(4, h::Len(1, carol) + h::Num(2, 1))}))}));

  OperationAnswer removed = RunOperation(
      [&](auto done) { manager_->DeleteConversationsFromGroup("work", {{1, "bob"}}, std::move(done)); });
  ASSERT_EQ(removed.code, 0);
  // The same shape as the addition, with 2 beside the member for removed.
  EXPECT_EQ(LastBody(RecentContactService::kUpdateGroupCommand),
            h::Cat({h::Num(1, self_), h::Num(2, 1),
                    h::Len(3, h::Cat({h::Num(1, 2), h::Len(2, "work"), h::Len(4, h::Len(1, bob) + h::Num(2, 2))}))}));

  OperationAnswer renamed =
      RunResult([&](ResultCallback done) { manager_->RenameConversationGroup("work", "home", std::move(done)); });
  ASSERT_EQ(renamed.code, 0);
  // Operation 1 is the rename: field 2 holds the old name and field 3 the new one. The rename
  // notice further down has these two the other way round.
  EXPECT_EQ(LastBody(RecentContactService::kUpdateGroupCommand),
            h::Cat({h::Num(1, self_), h::Num(2, 1),
                    h::Len(3, h::Cat({h::Num(1, 1), h::Len(2, "work"), h::Len(3, "home")}))}));

  OperationAnswer set = RunResult(
      [&](ResultCallback done) { manager_->SetConversationGroupOrderData("home,work", std::move(done)); });
  ASSERT_EQ(set.code, 0);
  EXPECT_EQ(LastBody(RecentContactService::kSetOrderDataCommand), h::Num(1, self_) + h::Len(2, "home,work"));
  EXPECT_EQ(GetOrderData(), (std::pair<int32_t, std::string>{0, "home,work"}));
  // The read just above is what sent this command: while connected, the order data is asked from
  // the server, with nothing but the own ID in the body.
  EXPECT_EQ(LastBody(RecentContactService::kGetOrderDataCommand), h::Num(1, self_));

  OperationAnswer deleted =
      RunResult([&](ResultCallback done) { manager_->DeleteConversationGroup("home", std::move(done)); });
  ASSERT_EQ(deleted.code, 0);
  EXPECT_EQ(LastBody(RecentContactService::kDeleteGroupCommand), h::Num(1, self_) + h::Len(2, "home"));
}

// Runs the same operations through engine_ with plain lambdas instead of manager_ with bound
// callbacks; only the group itself is made through manager_.
TEST_F(ConversationGroupNoticeTest, TheFacadeReachesRenameAndOrderData) {
  ASSERT_EQ(RunOperation([&](auto done) { manager_->CreateConversationGroup("work", {}, std::move(done)); }).code, 0);
  // -1 stands for no answer yet, so a failure code ends the wait as well and is then reported by
  // the check on 0.
  std::atomic<int32_t> renamed{-1};
  engine_->RenameConversationGroup("work", "home", [&](int32_t code, const std::string&) {
    renamed = code;
    Waiters().Changed();
  });
  ASSERT_TRUE(Waiters().WaitUntil([&] { return renamed.load() != -1; }));
  EXPECT_EQ(renamed.load(), 0);
  EXPECT_EQ(GroupNames(), (std::vector<std::string>{"home"}));

  std::atomic<int32_t> set{-1};
  engine_->SetConversationGroupOrderData("home", [&](int32_t code, const std::string&) {
    set = code;
    Waiters().Changed();
  });
  ASSERT_TRUE(Waiters().WaitUntil([&] { return set.load() != -1; }));
  EXPECT_EQ(set.load(), 0);
  std::atomic<bool> got{false};
  std::string data;
  engine_->GetConversationGroupOrderData([&](int32_t code, const std::string&, const std::string& value) {
    EXPECT_EQ(code, 0);
    data = value;
    got = true;
    Waiters().Changed();
  });
  ASSERT_TRUE(Waiters().WaitUntil([&] { return got.load(); }));
  EXPECT_EQ(data, "home");
}

TEST_F(ConversationGroupNoticeTest, OrderDataWithoutAConnection) {
  ASSERT_EQ(RunResult([&](ResultCallback done) { manager_->SetConversationGroupOrderData("a,b", std::move(done)); })
                .code,
            0);
  // Refused: the server's and the local copy stay.
  contacts_->RefuseItem("alice", 0, "order data", 30003);
  EXPECT_EQ(RunResult([&](ResultCallback done) { manager_->SetConversationGroupOrderData("x", std::move(done)); })
                .code,
            30003);
  // Lifts the refusal before the connection is cut, so the failure further down can only come from
  // the missing connection.
  contacts_->RefuseItem("alice", 0, "order data", 0);
  EXPECT_EQ(contacts_->OrderData("alice"), "a,b");
  // Set before the connections are dropped; in the other order a quick reconnect could be accepted
  // and the client would be online again.
  service_->SetResetOnAccept(true);
  service_->ResetConnections();
  auto connected = [&] {
    // Starts as true, so the wait ends only on a disconnected state actually read on the logic
    // thread.
    bool on = true;
    OnLogicThread([&] { on = IsNetworkConnected(); });
    return on;
  };
  ASSERT_TRUE(Eventually([&] { return !connected(); }));

  OperationAnswer set =
      RunResult([&](ResultCallback done) { manager_->SetConversationGroupOrderData("b,a", std::move(done)); });
  EXPECT_EQ(set.code, 9508);
  EXPECT_EQ(set.message, "network is disconnected");
  // Read from the local copy of the last success.
  EXPECT_EQ(GetOrderData(), (std::pair<int32_t, std::string>{0, "a,b"}));
  // The two are "a,b" and the refused "x"; "b,a" failed on the device and never reached the
  // service.
  EXPECT_EQ(contacts_->requests(RecentContactService::kSetOrderDataCommand).size(), 2u);
  service_->SetResetOnAccept(false);
}

TEST_F(ConversationGroupNoticeTest, RenameFollowsTheServerAndReachesTheMembers) {
  OperationAnswer created = RunOperation(
      [&](auto done) { manager_->CreateConversationGroup("work", {{1, "bob"}, {1, "carol"}}, std::move(done)); });
  ASSERT_EQ(created.code, 0);

  // One rename attempt: refusal is the code the service is told to give for "work", code the
  // answer expected by the caller, names_after the device's group list afterwards.
  struct Case {
    const char* old_name;
    const char* new_name;
    uint32_t refusal;
    int32_t code;
    std::vector<std::string> names_after;
  };
  // The rows run in order against the same group, so the one that succeeds must stay last: after
  // it there is no "work" left for the others to try.
  const Case cases[] = {
      {"", "x", 0, 6017, {"work"}},                                   // "old name is invalid", nothing sent
      {"work", "", 0, 6017, {"work"}},                                // "new name is invalid"
      {"nope", "x", 0, RecentContactService::kNoSuchGroupCode, {"work"}},
      {"work", "x", 30002, 30002, {"work"}},                          // refused in the group answer
      {"work", "home", 0, 0, {"home"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.old_name) + ">" + c.new_name);
    // Set anew for each row, and 0 clears it: the 30002 of the fourth row would otherwise still
    // refuse the rename in the fifth.
    contacts_->RefuseItem("alice", 0, "work", c.refusal);
    OperationAnswer answer = RunResult(
        [&](ResultCallback done) { manager_->RenameConversationGroup(c.old_name, c.new_name, std::move(done)); });
    EXPECT_EQ(answer.code, c.code);
    EXPECT_EQ(GroupNames(), c.names_after);
  }
  EXPECT_EQ(contacts_->Groups("alice").begin()->second, "home");
  EXPECT_TRUE(Eventually([&] { return GroupsOf("c2c_bob") == std::set<std::string>{"home"}; }));
  EXPECT_EQ(GroupsOf("c2c_carol"), (std::set<std::string>{"home"}));

  // The names come from the stored list, so they hold across a login.
  Logout();
  Login("alice");
  EXPECT_EQ(GroupsOf("c2c_bob"), (std::set<std::string>{"home"}));
}

TEST_F(ConversationGroupNoticeTest, AnUnreadSubscriptionFollowsItsGroupToTheNewName) {
  OperationAnswer created =
      RunOperation([&](auto done) { manager_->CreateConversationGroup("work", {{1, "bob"}}, std::move(done)); });
  ASSERT_EQ(created.code, 0);
  im::ConversationListFilter filter;
  filter.conversation_group_name = "work";
  // Subscribed under the old name, before the rename; the subscription is not renewed afterwards.
  OnLogicThread([&] { manager_->SubscribeUnreadMessageCount(filter); });
  OperationAnswer renamed =
      RunResult([&](ResultCallback done) { manager_->RenameConversationGroup("work", "home", std::move(done)); });
  ASSERT_EQ(renamed.code, 0);

  // A new message from bob changes the group's total, reported under the
  // group's new name.
  pushes_->DeliverC2C(C2CText("bob", "alice", now_ + 5, "news"));
  // Waits for a total of any group, not just "home", so a report under the old name ends the wait
  // too and is shown by the loop below instead of a bare timeout.
  ASSERT_TRUE(Waiters().WaitUntil([&] {
    for (const auto& event : recorder_->group_events()) {
      if (event.rfind("total ", 0) == 0) return true;
    }
    return false;
  }));
  for (const auto& event : recorder_->group_events()) {
    // rfind with position 0 matches only at the start of the text: an event beginning "total home
    // " gives 0, one beginning "total work " gives npos and fails.
    if (event.rfind("total ", 0) == 0) { EXPECT_EQ(event.rfind("total home ", 0), 0u) << event; }
  }
}

TEST_F(ConversationGroupNoticeTest, TheSynchronisedGroupListRenamesAndDropsGroups) {
  OperationAnswer work =
      RunOperation([&](auto done) { manager_->CreateConversationGroup("work", {{1, "bob"}}, std::move(done)); });
  OperationAnswer old =
      RunOperation([&](auto done) { manager_->CreateConversationGroup("old", {}, std::move(done)); });
  ASSERT_EQ(work.code, 0);
  ASSERT_EQ(old.code, 0);
  std::map<uint64_t, std::string> groups = contacts_->Groups("alice");
  ASSERT_EQ(groups.size(), 2u);
  // Elsewhere "work" became "office" and "old" was deleted; the next
  // login's list synchronisation brings the server's list.
  uint64_t work_id = 0;
  // The service chose the IDs, so the one of "work" is looked up. Keeping it under another name is
  // what makes the new list a rename and not a deletion plus a new group.
  for (const auto& [id, name] : groups) {
    if (name == "work") work_id = id;
  }
  // A first synchronisation takes bob's own change, so the next one brings
  // the group list alone.
  ASSERT_EQ(RunResult([&](ResultCallback done) { manager_->SynchronizeConversationList(std::move(done)); }).code, 0);
  contacts_->SetConversationGroups("alice", {{work_id, "office"}});
  ASSERT_EQ(GroupsOf("c2c_bob"), (std::set<std::string>{"work"}));  // cached under the old name
  // Started directly, without a new login. In the list it brings, the ID of "work" has a new name
  // and the ID of "old" is absent.
  OperationAnswer synchronized =
      RunResult([&](ResultCallback done) { manager_->SynchronizeConversationList(std::move(done)); });
  ASSERT_EQ(synchronized.code, 0);
  EXPECT_EQ(GroupNames(), (std::vector<std::string>{"office"}));
  EXPECT_TRUE(Eventually([&] { return GroupsOf("c2c_bob") == std::set<std::string>{"office"}; }));
}

TEST_F(ConversationGroupNoticeTest, GroupNoticesApplyAndReachTheObserver) {
  // The test picks this ID itself: the group is never created on the service, and the notices that
  // create, rename, change and delete it all carry the same number.
  const uint64_t id = 700;
  // Kind 5: "friends" created with bob (local) and erin (no row).
  PushNotice("alice", h::Cat({h::Num(1, 5),
                              h::Len(5, h::Len(1, h::Cat({h::Len(1, h::Len(1, "friends") + h::Num(2, id)),
                                                          h::Len(2, h::C2CItem(TinyID("bob"))),
                                                          h::Len(2, h::C2CItem(TinyID("erin")))})))}));
  // The match is exact, so it also shows that erin, who has no row, is not named in the event.
  ASSERT_TRUE(Waiters().WaitUntil([&] { return HasEvent("created friends c2c_bob"); }));
  EXPECT_EQ(GroupNames(), (std::vector<std::string>{"friends"}));
  EXPECT_EQ(GroupsOf("c2c_bob"), (std::set<std::string>{"friends"}));
  // erin's row records the membership alone and stays out of the list.
  EXPECT_EQ(GroupsOf("c2c_erin"), (std::set<std::string>{"<missing>"}));

  // Kind 7, operation 1: renamed (field 2 the new name, 3 the old one).
  PushNotice("alice", h::Cat({h::Num(1, 7), h::Len(7, h::Num(1, 1) + h::Len(2, h::Cat({h::Num(1, 1),
                                                                                        h::Len(2, "family"),
                                                                                        h::Len(3, "friends"),
                                                                                        h::Num(4, id)})))}));
  ASSERT_TRUE(Waiters().WaitUntil([&] { return HasEvent("renamed friends>family"); }));
  EXPECT_TRUE(Eventually([&] { return GroupsOf("c2c_bob") == std::set<std::string>{"family"}; }));

  // Kind 7, operation 2: carol added, bob removed.
  PushNotice("alice",
             h::Cat({h::Num(1, 7),
                     h::Len(7, h::Num(1, 1) +
                                   h::Len(2, h::Cat({h::Num(1, 2), h::Len(3, "family"), h::Num(4, id),
                                                     h::Len(5, h::Len(1, h::C2CItem(TinyID("carol"))) + h::Num(2, 1)),
                                                     h::Len(5, h::Len(1, h::C2CItem(TinyID("bob"))) + h::Num(2, 2))})))}));
  // One notice gives two events, one for the addition and one for the removal; both are awaited,
  // in either order.
  ASSERT_TRUE(Waiters().WaitUntil(
      [&] { return HasEvent("added family c2c_carol") && HasEvent("removed family c2c_bob"); }));
  EXPECT_TRUE(Eventually([&] { return GroupsOf("c2c_bob").empty(); }));
  EXPECT_EQ(GroupsOf("c2c_carol"), (std::set<std::string>{"family"}));

  // Kind 8: the order data, kept locally for a disconnected read.
  PushNotice("alice", h::Num(1, 8) + h::Len(8, h::Len(1, "family")));
  ASSERT_TRUE(Waiters().WaitUntil([&] { return HasEvent("order family"); }));

  // Kind 6: deleted; every member leaves it.
  PushNotice("alice", h::Num(1, 6) + h::Len(6, h::Len(1, h::Len(1, "family") + h::Num(2, id))));
  ASSERT_TRUE(Waiters().WaitUntil([&] { return HasEvent("deleted family"); }));
  EXPECT_TRUE(GroupNames().empty());
  EXPECT_TRUE(Eventually([&] { return GroupsOf("c2c_carol").empty(); }));
}

TEST_F(ConversationGroupNoticeTest, ANoticeThatRenamesAndMovesConversationsAppliesBoth) {
  OperationAnswer created =
      RunOperation([&](auto done) { manager_->CreateConversationGroup("work", {{1, "bob"}}, std::move(done)); });
  ASSERT_EQ(created.code, 0);
  // The only group on the service, so the first entry is "work"; the element below has to carry
  // its real ID.
  const uint64_t id = contacts_->Groups("alice").begin()->first;

  // One element with both halves, as it reaches the bus after the tiny IDs
  // became user IDs.
  OnLogicThread([&] {
    auto element = std::make_unique<im::ConversationSystemElement>();
    element->type = 7;
    im::ConversationGroup renamed;
    renamed.group_name = "home";
    renamed.group_id = id;
    // The key is the old name, while the value holds the new name with the unchanged ID.
    element->group_name_change_map["work"] = renamed;
    im::ConversationItem carol;
    carol.conversation_type = 1;
    carol.user_id = "carol";
    carol.tiny_id = TinyID("carol");
    // The added members are filed under the group as it is called after the rename, so carol has
    // to end up in "home" although the device still knows the group as "work" when the element
    // arrives.
    element->group_added_conversation_map[renamed] = {carol};
    auto message = std::make_shared<im::Message>();
    message->message_type = 1;
    message->message_sub_type = 55;
    message->message_elements.push_back(std::move(element));
    NotifyCenter::GetInstance()->Post(10003, uint32_t{4}, message);
  });
  ASSERT_TRUE(Waiters().WaitUntil([&] { return HasEvent("renamed work>home") && HasEvent("added home c2c_carol"); }));
  EXPECT_EQ(GroupNames(), (std::vector<std::string>{"home"}));
  EXPECT_TRUE(Eventually([&] { return GroupsOf("c2c_carol") == std::set<std::string>{"home"}; }));
  // Bob is not mentioned in the element; as a member from before he has to follow the rename all
  // the same.
  EXPECT_EQ(GroupsOf("c2c_bob"), (std::set<std::string>{"home"}));
}

}  // namespace
}  // namespace conversation_road
