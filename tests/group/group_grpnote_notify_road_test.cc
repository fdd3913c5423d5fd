// Group tips and system notices from the local test service through the
// engine: each reaches the app once as its group event, an information
// change updates the groupinfo table and tells the conversations (event
// 10015) once, and a tip about a group the user is not in changes nothing
// (no group row, no conversation).
#include <atomic>
#include <ctime>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "testing/server/group_notify_service.h"
#include "testing/server/message_bodies.h"
#include "testing/server/message_push_service.h"
#include "tests/group/group_grpnote_recording_observer.h"
#include "core/group/manager/group_manager.h"
#include "tests/group/group_road_fixture.h"

namespace group_test {
namespace {

using nerova::testing::GroupNotifyService;

class NotifyRoadTest : public GroupRoadTest {
 protected:
  void SetUp() override {
    GroupRoadTest::SetUp();
    pushes_ = std::make_unique<nerova::testing::MessagePushService>(service_.get(), login_.get(), messages_.get());
    notices_ = std::make_unique<GroupNotifyService>(service_.get(), pushes_.get(), groups_.get());
    engine_->SetGroupObserver(observer_);
    for (const auto& [group, members] : {std::pair<std::string, std::vector<std::string>>{"@TGS#n1", {"alice", "bob"}},
                                         {"@TGS#other", {"alice", "carol"}}}) {
      messages_->groups().AddGroup(group, "Public", members);
      groups_->SetOwner(group, "alice");
      groups_->SetName(group, "old");
      for (const std::string& member : members) contacts_->JoinGroup(member, group, "Public");
    }
  }
  void TearDown() override {
    engine_->SetGroupObserver({});
    GroupRoadTest::TearDown();
  }

  uint64_t Tiny(const std::string& user_id) { return service_->users().FindByUserId(user_id)->tiny_id; }

  void SendTips(const std::string& group, uint32_t type, const std::vector<std::string>& targets,
                const std::string& changes, const std::vector<std::string>& to) {
    std::vector<uint64_t> tiny_ids;
    for (const std::string& target : targets) tiny_ids.push_back(Tiny(target));
    notices_->SendTips(notices_->Notice(group, "Public", "alice", GroupNotifyService::kTipsSubType,
                                        GroupNotifyService::TipsBody(type, Tiny("alice"), tiny_ids, 3, changes)),
                       to);
  }

  // A text of alice's that the service stores in |group| without pushing it.
  void StoreText(const std::string& group, const std::string& text) {
    nerova::testing::TestMessage message;
    message.kind = nerova::testing::TestMessage::kKindGroup;
    message.group_id = group;
    message.group_type = "Public";
    message.sender_user_id = "alice";
    message.sender_tiny_id = Tiny("alice");
    message.random = static_cast<uint32_t>(std::hash<std::string>()(text));
    message.server_time = message.client_time = static_cast<uint32_t>(std::time(nullptr));
    message.body = nerova::testing::MessageBodies::TextBody(text);
    messages_->store().AddGroupMessage(message);
  }

  bool WaitForEvent(const std::string& line) {
    return nerova::testing::EngineWaiters().WaitUntil([&] {
      for (const std::string& event : observer_->Events()) {
        if (event == line) return true;
      }
      return false;
    });
  }

  std::vector<std::string> LocalGroupsNamed(const std::string& keyword) {
    im::GroupSearchParam param;
    param.keyword_list = {keyword};
    param.search_field_list = {2};
    auto found = Call<const std::vector<im::GroupInfo>&>([&](auto cb) { engine_->SearchGroups(param, cb); });
    std::vector<std::string> ids;
    for (const im::GroupInfo& info : std::get<0>(found.results)) ids.push_back(info.group_id);
    return ids;
  }

  // The group conversations listed, as their group IDs.
  std::vector<std::string> GroupConversations() {
    im::ConversationListFilter filter;
    filter.count = 100;
    auto listed = std::make_shared<std::vector<std::string>>();
    auto done = std::make_shared<std::atomic<bool>>(false);
    engine_->GetConversationList(filter, [listed, done](int32_t, const std::string&,
                                                        std::vector<std::unique_ptr<im::Conversation>> list,
                                                        uint64_t, bool) {
      for (const auto& conversation : list) {
        if (!conversation->group_id.empty()) listed->push_back(conversation->group_id);
      }
      *done = true;
      nerova::testing::EngineWaiters().Changed();
    });
    EXPECT_TRUE(nerova::testing::EngineWaiters().WaitUntil([&] { return done->load(); }));
    return *listed;
  }

  std::shared_ptr<RecordingGroupObserver> observer_ = std::make_shared<RecordingGroupObserver>();
  std::unique_ptr<nerova::testing::MessagePushService> pushes_;
  std::unique_ptr<GroupNotifyService> notices_;
};

TEST_F(NotifyRoadTest, TipsReachTheAppOnceAndChangesTheStoredGroup) {
  Login("bob");
  auto listed = Call<const std::vector<im::GroupInfo>&>([&](auto cb) { engine_->GetJoinedGroupList(cb); });
  ASSERT_EQ(listed.code, 0) << listed.message;
  ASSERT_EQ(std::get<0>(listed.results).size(), 1u);
  ClearChanges();

  const std::string name = "renamed";
  SendTips("@TGS#n1", 6, {}, GroupNotifyService::InfoChanges(&name, nullptr, nullptr, nullptr, 0), {"alice", "bob"});
  ASSERT_TRUE(WaitForEvent("info @TGS#n1 1:renamed0"));
  // The table holds the new name; the conversations were told once.
  EXPECT_EQ(LocalGroupsNamed("renamed"), (std::vector<std::string>{"@TGS#n1"}));
  EXPECT_EQ(Changes(), (std::vector<std::string>{"@TGS#n1:renamed"}));

  // A tip about a group bob is not in, then one of his own group: only the
  // second is heard.
  const std::string forged = "forged";
  SendTips("@TGS#other", 6, {}, GroupNotifyService::InfoChanges(&forged, nullptr, nullptr, nullptr, 0), {"bob"});
  SendTips("@TGS#n1", 1, {"carol"}, {}, {"alice", "bob"});
  ASSERT_TRUE(WaitForEvent("enter @TGS#n1 carol"));
  EXPECT_EQ(observer_->Events(),
            (std::vector<std::string>{"info @TGS#n1 1:renamed0", "enter @TGS#n1 carol"}));
  EXPECT_EQ(Changes(), (std::vector<std::string>{"@TGS#n1:renamed"}));
  EXPECT_TRUE(LocalGroupsNamed("forged").empty());
  EXPECT_EQ(GroupConversations(), (std::vector<std::string>{"@TGS#n1"}));

  // A system notice: bob is removed from the group.
  notices_->SendSystem("bob", notices_->Notice("@TGS#n1", "Public", "", GroupNotifyService::kSystemSubType,
                                               GroupNotifyService::SystemBody(4, Tiny("alice"))));
  ASSERT_TRUE(WaitForEvent("kicked @TGS#n1 by alice bob"));
  ASSERT_TRUE(WaitForEvents(1));
  EXPECT_EQ(Events().back(), (std::pair<int32_t, std::string>{GroupManager::kGroupLeftEvent, "@TGS#n1"}));
}

// A tip of a group the user is not in leaves no sequence mark: a second
// one with a gap before it fetches nothing (the fetch would store that
// group's messages), and neither does a gap before a tip that names the
// user in such a group (the messages before it were not the user's). A
// joined group's gap is still fetched.
TEST_F(NotifyRoadTest, TipsOfAGroupNotJoinedStartNoGapFetchAJoinedGroupsGapIsFetched) {
  Login("bob");
  auto listed = Call<const std::vector<im::GroupInfo>&>([&](auto cb) { engine_->GetJoinedGroupList(cb); });
  ASSERT_EQ(listed.code, 0) << listed.message;
  const std::string name = "renamed";
  SendTips("@TGS#n1", 6, {}, GroupNotifyService::InfoChanges(&name, nullptr, nullptr, nullptr, 0), {"alice", "bob"});
  ASSERT_TRUE(WaitForEvent("info @TGS#n1 1:renamed0"));

  // The group IDs of the fetches by sequence (a gap's).
  using nerova::testing::MessageService;
  auto fetched = std::make_shared<std::vector<std::string>>();
  auto mutex = std::make_shared<std::mutex>();
  service_->RegisterHandler(MessageService::kGroupGetCommand, [this, fetched,
                                                               mutex](nerova::testing::SsoRequest& request) {
    nerova::testing::TestGroupRequest asked;
    if (nerova::testing::MessageBodies::ReadGroupRequest(request.body, &asked) && asked.kind == 3) {
      std::lock_guard<std::mutex> lock(*mutex);
      fetched->push_back(asked.group_id);
    }
    return std::optional<nerova::testing::SsoAnswer>(
        nerova::testing::SsoAnswer{0, "", messages_->AnswerGroupGet(request.body)});
  });
  // A tip about the group, then two naming bob (removed), each after a
  // message bob was not pushed.
  const std::string forged = "forged";
  SendTips("@TGS#other", 6, {}, GroupNotifyService::InfoChanges(&forged, nullptr, nullptr, nullptr, 0), {"bob"});
  StoreText("@TGS#other", "not bob's 1");
  SendTips("@TGS#other", 3, {"bob"}, {}, {"bob"});
  StoreText("@TGS#other", "not bob's 2");
  SendTips("@TGS#other", 3, {"bob"}, {}, {"bob"});
  // A gap in bob's own group: fetched. The fetches go out in the order of
  // the pushes, so the other group's would be asked for before it.
  StoreText("@TGS#n1", "lost");
  SendTips("@TGS#n1", 1, {"carol"}, {}, {"alice", "bob"});
  ASSERT_TRUE(nerova::testing::EngineWaiters().WaitUntil([&] {
    std::lock_guard<std::mutex> lock(*mutex);
    return !fetched->empty();
  }));
  std::lock_guard<std::mutex> lock(*mutex);
  EXPECT_EQ(*fetched, (std::vector<std::string>{"@TGS#n1"}));
}

// The service keeps a group's messages from who is not in it, as a real
// one does: the history asked for by a user who is not a member is refused
// (which the client takes as a page with nothing from the server).
TEST_F(NotifyRoadTest, AGroupsHistoryIsRefusedToAUserWhoIsNotAMember) {
  StoreText("@TGS#n1", "bob's");
  StoreText("@TGS#other", "not bob's");
  Login("bob");
  im::MessageListGetOption option;
  option.count = 20;
  option.get_cloud_message = true;
  option.to_older_message = true;
  for (const auto& [group, count] : {std::pair<std::string, size_t>{"@TGS#n1", 1}, {"@TGS#other", 0}}) {
    auto done = std::make_shared<std::atomic<bool>>(false);
    auto listed = std::make_shared<size_t>(0);
    auto code = std::make_shared<int32_t>(-1);
    engine_->GetGroupHistoryMessageList(
        group, option,
        [done, listed, code](int32_t result, const std::string&, std::vector<std::unique_ptr<im::Message>> page) {
          *code = result;
          *listed = page.size();
          done->store(true);
        });
    ASSERT_TRUE(nerova::testing::EngineWaiters().WaitUntil([&] { return done->load(); })) << group;
    EXPECT_EQ(*code, 0) << group;
    EXPECT_EQ(*listed, count) << group;
  }
}

}  // namespace
}  // namespace group_test
