// The conversation list as an app sees it after a login: pages, lookups,
// pins, drafts, unread counts and deletion, with the conversation
// listener's events, every answer on the main queue.
#include <algorithm>

#include "tests/api_cpp_app/app_fixture.h"

namespace app_test {
namespace {

constexpr uint64_t kPinnedBit = uint64_t{1} << 62;

std::vector<std::string> IDsOf(const NQV2KEVConversationVector& list) {
  std::vector<std::string> ids;
  for (size_t i = 0; i < list.Size(); ++i) ids.push_back(Text(list[i].conversationID));
  return ids;
}

// Waits for the one answer of |callback| and expects success on the main
// queue.
bool Answered(const ReportLog& callback) {
  if (!callback.Wait()) return false;
  EXPECT_EQ(callback.code(), 0) << callback.desc();
  EXPECT_TRUE(callback.all_on_main_queue());
  return callback.code() == 0;
}

class ConversationTest : public AppTest {
 protected:
  // alice's list before she logs in: bob wrote to her once and twice to
  // the group, carol once.
  void SetUp() override {
    AppTest::SetUp();
    ASSERT_TRUE(StartPeer("bob"));
    ASSERT_EQ(Peer("send_c2c alice from bob"), 0);
    ASSERT_EQ(Peer(std::string("send_group ") + kGroup + " one"), 0);
    ASSERT_EQ(Peer(std::string("send_group ") + kGroup + " two"), 0);
    ASSERT_TRUE(Server("deliver_c2c carol alice text=fromcarol", "deliver_c2c ok"));
    conversations_->AddConversationListener(&events_);
    ASSERT_TRUE(Init());
    ASSERT_TRUE(LogIn("alice"));
    ASSERT_TRUE(WaitFor([&] { return events_.Saw("sync_finish"); }));
  }

  V2KEVConversation Get(const std::string& id) {
    RecordingValueCallback<V2KEVConversation> got;
    conversations_->GetConversation(id.c_str(), &got);
    EXPECT_TRUE(Answered(got)) << id;
    return got.value();
  }

  uint64_t Total() {
    RecordingValueCallback<uint64_t> total;
    conversations_->GetTotalUnreadMessageCount(&total);
    EXPECT_TRUE(Answered(total));
    return total.value();
  }

  const std::string group_id_ = std::string("group_") + kGroup;
  ConversationRecorder events_;
};

TEST_F(ConversationTest, PagesLookupsPinsDraftsUnreadCountsAndDeletion) {
  // Pages of two until the last one says it is finished: every conversation
  // once, newest first.
  std::vector<std::string> ids;
  std::vector<uint64_t> order;
  uint64_t next = 0;
  for (int page = 0; page < 3; ++page) {
    RecordingValueCallback<V2KEVConversationResult> result;
    conversations_->GetConversationList(next, 2, &result);
    ASSERT_TRUE(Answered(result));
    const NQV2KEVConversationVector& list = result.value().conversationList;
    for (size_t i = 0; i < list.Size(); ++i) {
      ids.push_back(Text(list[i].conversationID));
      order.push_back(list[i].orderKey);
    }
    next = result.value().nextSeq;
    if (result.value().isFinished) break;
    EXPECT_EQ(list.Size(), 2u);
  }
  std::vector<std::string> sorted = ids;
  std::sort(sorted.begin(), sorted.end());
  EXPECT_EQ(sorted, (std::vector<std::string>{"c2c_bob", "c2c_carol", group_id_}));
  EXPECT_TRUE(std::is_sorted(order.rbegin(), order.rend()));

  const V2KEVConversation group = Get(group_id_);
  EXPECT_EQ(group.type, V2KEV_GROUP);
  EXPECT_EQ(Text(group.groupID), kGroup);
  EXPECT_EQ(group.unreadCount, 2);
  ASSERT_NE(group.lastMessage, nullptr);
  const V2KEVConversation bob = Get("c2c_bob");
  EXPECT_EQ(bob.type, V2KEV_C2C);
  EXPECT_EQ(Text(bob.userID), "bob");
  EXPECT_EQ(bob.unreadCount, 1);
  EXPECT_FALSE(bob.isPinned);

  // Unknown IDs are simply missing from the answer.
  RecordingValueCallback<NQV2KEVConversationVector> found;
  conversations_->GetConversationList(List({"c2c_carol", group_id_.c_str(), "c2c_nobody"}), &found);
  ASSERT_TRUE(Answered(found));
  std::vector<std::string> found_ids = IDsOf(found.value());
  std::sort(found_ids.begin(), found_ids.end());
  EXPECT_EQ(found_ids, (std::vector<std::string>{"c2c_carol", group_id_}));

  // Unread totals: all, and groups only; the listener heard the total.
  EXPECT_EQ(Total(), 4u);
  EXPECT_TRUE(WaitFor([&] { return events_.Saw("total:4"); }));
  V2KEVConversationListFilter groups;
  groups.type = V2KEV_GROUP;
  RecordingValueCallback<uint64_t> group_total;
  conversations_->GetUnreadMessageCountByFilter(groups, &group_total);
  ASSERT_TRUE(Answered(group_total));
  EXPECT_EQ(group_total.value(), 2u);

  // A pin moves carol first, whatever the times; the listener hears of it.
  RecordingCallback pin;
  conversations_->PinConversation("c2c_carol", true, &pin);
  ASSERT_TRUE(Answered(pin));
  const V2KEVConversation pinned = Get("c2c_carol");
  EXPECT_TRUE(pinned.isPinned);
  EXPECT_NE(pinned.orderKey & kPinnedBit, 0u);
  RecordingValueCallback<V2KEVConversationResult> first;
  conversations_->GetConversationList(0, 1, &first);
  ASSERT_TRUE(Answered(first));
  ASSERT_EQ(first.value().conversationList.Size(), 1u);
  EXPECT_EQ(Text(first.value().conversationList[0].conversationID), "c2c_carol");
  EXPECT_TRUE(WaitFor([&] { return events_.Saw("changed:c2c_carol:pinned"); }));

  // A draft is kept, and an empty text clears it.
  RecordingCallback draft;
  conversations_->SetConversationDraft("c2c_carol", "half a thought", &draft);
  ASSERT_TRUE(Answered(draft));
  EXPECT_EQ(Text(Get("c2c_carol").draftText), "half a thought");
  RecordingCallback cleared;
  conversations_->SetConversationDraft("c2c_carol", "", &cleared);
  ASSERT_TRUE(Answered(cleared));
  EXPECT_TRUE(Get("c2c_carol").draftText.Empty());

  // New messages while online count at once; a subscribed filter's total
  // follows a group message, and a message from someone new makes a new
  // conversation.
  conversations_->SubscribeUnreadMessageCountByFilter(groups);
  ASSERT_EQ(Peer("send_c2c alice again"), 0);
  EXPECT_TRUE(WaitFor([&] { return events_.Saw("total:5"); }));
  EXPECT_EQ(Get("c2c_bob").unreadCount, 2);
  ASSERT_EQ(Peer(std::string("send_group ") + kGroup + " three"), 0);
  EXPECT_TRUE(WaitFor([&] { return events_.Saw("filter:2:3"); }));
  conversations_->UnsubscribeUnreadMessageCountByFilter(groups);
  ASSERT_TRUE(server_->AddUser("dave", Sig("dave")));
  ASSERT_TRUE(Server("deliver_c2c dave alice text=hi", "deliver_c2c ok"));
  ASSERT_TRUE(WaitFor([&] { return events_.Saw("new:c2c_dave"); }));

  // Clearing unread counts: the group, one C2C conversation, then all.
  for (const std::string& id : {group_id_, std::string("c2c_bob"), std::string()}) {
    RecordingCallback clean;
    conversations_->CleanConversationUnreadMessageCount(id.c_str(), 0, 0, &clean);
    ASSERT_TRUE(Answered(clean)) << "\"" << id << "\"";
    if (!id.empty()) { EXPECT_EQ(Get(id).unreadCount, 0); }
  }
  EXPECT_EQ(Total(), 0u);
  EXPECT_TRUE(WaitFor([&] { return events_.Saw("total:0"); }));

  RecordingCallback deleted;
  conversations_->DeleteConversation("c2c_carol", &deleted);
  ASSERT_TRUE(Answered(deleted));
  EXPECT_TRUE(WaitFor([&] { return events_.Saw("deleted:c2c_carol"); }));
  RecordingValueCallback<V2KEVConversation> gone;
  conversations_->GetConversation("c2c_carol", &gone);
  ASSERT_TRUE(gone.Wait());
  for (const std::string& event : events_.events()) {
    EXPECT_EQ(event.find("off the main queue"), std::string::npos) << event;
  }
}

}  // namespace
}  // namespace app_test
