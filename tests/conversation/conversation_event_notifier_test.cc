/*
 * Drives ConversationEventNotifier on simulated time and checks what reaches the observer and the
 * notify center, and when. The first notification after Init is delivered at once; later ones wait
 * in a queue that goes out half a second after its first entry. While they wait, deletions remove
 * entries, and profile, group and receipt changes are applied to them. Uninit sends the rest
 * without waiting for the timer. The tests read the results from the recorder's call list and from
 * two containers filled by the fixture's bus handlers.
 */
#include "core/conversation/notify/conversation_event_notifier.h"

#include <gtest/gtest.h>

#include "core/storage/notify/notify_center.h"
#include "platform/base/bind.h"
#include "testing/support/null_conversation_observer.h"
#include "testing/support/task_environment.h"

namespace {

using List = std::vector<std::shared_ptr<im::Conversation>>;

// Keeps the callbacks in arrival order, with the delivered list itself for new and changed ones,
// so a test can check both the order and the delivered objects. An experimental notification is
// recorded too and would shift the call counts the tests assert.
class Recorder : public nerova::testing::NullConversationObserver {
 public:
  void OnNewConversation(const ConversationList& list) override { calls.push_back({"new", Ids(list), list}); }
  void OnConversationChanged(const ConversationList& list) override { calls.push_back({"changed", Ids(list), list}); }
  void OnConversationDeleted(const std::vector<im::ConversationKey>& keys) override {
    std::vector<std::string> ids;
    for (const auto& k : keys) ids.push_back(k.conversation_id);
    calls.push_back({"deleted", ids, {}});
  }
  void OnExperimentalNotify(const std::string& data) override { calls.push_back({"order", {data}, {}}); }

  struct Call {
    std::string kind;
    std::vector<std::string> ids;
    ConversationList list;
  };
  static std::vector<std::string> Ids(const ConversationList& list) {
    std::vector<std::string> ids;
    for (const auto& c : list) ids.push_back(c->GetConversationKey().conversation_id);
    return ids;
  }
  std::vector<Call> calls;
};

std::shared_ptr<im::Conversation> Make(int32_t type, const std::string& id, uint64_t active) {
  auto c = std::make_shared<im::Conversation>();
  c->SetConversationKey(im::ConversationKey(type, id));
  c->active_time = active;
  return c;
}

class NotifierTest : public ::testing::Test {
 protected:
  NotifierTest() {
    notifier_.SetConversationObserver(recorder_);
    notifier_.Init();
    // The topic handler overwrites topics_ with the latest post, while the deletion handler below
    // adds to deleted_ids_, merging the separate user and group sets.
    bus_.Register(ConversationEventNotifier::kTopicConversationEvent, this,
                  base::BindRepeating([](List* out, const List& list) { *out = list; }, &topics_));
    bus_.Register(ConversationEventNotifier::kConversationDeletedEvent, this,
                  base::BindRepeating(
                      [](std::set<std::string>* out, const std::set<std::string>& users,
                         const std::set<std::string>& groups) {
                        out->insert(users.begin(), users.end());
                        out->insert(groups.begin(), groups.end());
                      },
                      &deleted_ids_));
  }

  // Members are destroyed in reverse order, so the task environment and the bus, both declared
  // before the notifier, outlive it. The notifier holds the address of the bus.
  base::test::TaskEnvironment env_;
  NotifyCenter bus_;
  std::shared_ptr<Recorder> recorder_ = std::make_shared<Recorder>();
  ConversationEventNotifier notifier_{&bus_};
  List topics_;
  std::set<std::string> deleted_ids_;
};

// The half second runs from the first queued change, not from the last delivery, and later changes
// do not restart it: "b" is queued at 100 ms, more arrive at 400 ms, nothing has gone out at 599
// ms, and the batch goes out at 600 ms.
TEST_F(NotifierTest, FirstChangeAtOnceThenBatchesEveryHalfSecond) {
  auto a = Make(1, "a", 5);
  notifier_.NotifyConversationChanged({a});
  ASSERT_EQ(recorder_->calls.size(), 1u);
  EXPECT_EQ(recorder_->calls[0].ids, std::vector<std::string>{"a"});
  // Copies, not the caller's objects.
  EXPECT_NE(recorder_->calls[0].list[0].get(), a.get());

  env_.FastForwardBy(base::TimeDelta::FromMilliseconds(100));
  auto b = Make(1, "b", 6);
  notifier_.NotifyConversationChanged({b});
  env_.FastForwardBy(base::TimeDelta::FromMilliseconds(300));
  auto c = Make(2, "c", 7);
  // The replacement also moves "b" in the order: its active time of 8 beats the 7 of "c", whereas
  // the 6 of the first object would have put it second.
  auto b_again = Make(1, "b", 8);  // queued twice: the later object goes out
  b_again->nick_name = "later";
  notifier_.NotifyConversationChanged({c, b_again});
  env_.FastForwardBy(base::TimeDelta::FromMilliseconds(199));
  EXPECT_EQ(recorder_->calls.size(), 1u);
  env_.FastForwardBy(base::TimeDelta::FromMilliseconds(1));
  ASSERT_EQ(recorder_->calls.size(), 2u);
  EXPECT_EQ(recorder_->calls[1].ids, (std::vector<std::string>{"b", "c"}));  // highest active time first
  EXPECT_EQ(recorder_->calls[1].list[0]->nick_name, "later");
}

TEST_F(NotifierTest, DeletionDropsQueuedEntriesAndTopicsGoToTheGroupModule) {
  notifier_.NotifyNewConversation({Make(1, "first", 1)});  // delivered at once
  auto equal1 = Make(1, "e1", 3);
  auto equal2 = Make(1, "e2", 3);
  auto room = Make(2, "room", 4);
  room->group_type = "AVChatRoom";
  auto supports_topics = Make(2, "@QRV#_c", 5);
  supports_topics->is_topic = true;
  // These five part ways: "e1" and "e2" reach the observer, the ID with the topic suffix goes to
  // the bus, and the AVChatRoom group and the group marked is_topic reach neither.
  notifier_.NotifyNewConversation({equal1, equal2, Make(2, "@QRV#_c@TOPIC#_t", 9), room, supports_topics});
  notifier_.NotifyConversationChanged({Make(1, "gone", 2)});
  // A deletion does not wait for the timer, so it is the second call, ahead of the queued new
  // conversations. "g" was never queued and is reported all the same.
  notifier_.NotifyConversationDeleted({im::ConversationKey(1, "gone"), im::ConversationKey(2, "g")});
  ASSERT_EQ(recorder_->calls.back().kind, "deleted");
  EXPECT_EQ(deleted_ids_, (std::set<std::string>{"gone", "g"}));

  env_.FastForwardBy(base::TimeDelta::FromMilliseconds(500));
  ASSERT_EQ(recorder_->calls.size(), 3u);
  EXPECT_EQ(recorder_->calls[2].kind, "new");
  std::vector<std::string> ids = recorder_->calls[2].ids;
  // Both have active time 3, so their relative order is not fixed; sorting keeps the check
  // independent of it.
  std::sort(ids.begin(), ids.end());
  EXPECT_EQ(ids, (std::vector<std::string>{"e1", "e2"}));
  ASSERT_EQ(topics_.size(), 1u);
  EXPECT_EQ(topics_[0]->group_id, "@QRV#_c@TOPIC#_t");
  env_.FastForwardUntilNoTasksRemain();
  EXPECT_EQ(recorder_->calls.size(), 3u);  // "gone" never went out as changed
}

TEST_F(NotifierTest, QueuedConversationsTakeProfileGroupAndReceiptChanges) {
  // Uses up the immediate delivery, so that the next two conversations stay queued and can still
  // be changed.
  notifier_.NotifyConversationChanged({Make(1, "warmup", 1)});
  auto friend_c2c = Make(1, "u", 3);
  auto group = Make(2, "g", 2);
  notifier_.NotifyConversationChanged({friend_c2c, group});

  std::map<std::string, std::vector<im::UserInfoItem>> profiles;
  im::UserInfoItem remark;
  remark.tag = "Tag_SNS_IM_Remark";
  remark.string_value = "buddy";
  profiles["u"].push_back(remark);
  bus_.Post(ConversationEventNotifier::kUserProfileChangedEvent, profiles, true);
  std::map<std::string, im::GroupInfoModifyParam> groups;
  // The flag tells which fields of group_info to take over; here it names the group name alone.
  groups["g"].modify_flag = im::GroupInfoModifyParam::kModifyGroupName;
  groups["g"].group_info.group_name = "renamed";
  bus_.Post(ConversationEventNotifier::kGroupInfoChangedEvent, groups);
  bus_.Post(ConversationEventNotifier::kGroupNameCardEvent, std::map<std::string, std::string>{{"g", "me"}});
  notifier_.UpdateQueuedC2CReceiptTime(im::ConversationKey(1, "u"), 200);
  notifier_.UpdateQueuedC2CReceiptTime(im::ConversationKey(1, "u"), 100);  // never lowers it

  env_.FastForwardBy(base::TimeDelta::FromMilliseconds(500));
  ASSERT_EQ(recorder_->calls.size(), 2u);
  const auto& list = recorder_->calls[1].list;
  ASSERT_EQ(list.size(), 2u);
  // The batch is ordered by active time, so "u" with 3 comes before "g" with 2.
  EXPECT_EQ(list[0]->remark, "buddy");
  EXPECT_EQ(list[0]->c2c_receipt_timestamp, 200u);
  EXPECT_EQ(list[1]->group_name, "renamed");
  EXPECT_EQ(list[1]->group_self_name_card, "me");
}

TEST_F(NotifierTest, UninitDeliversWhatIsQueued) {
  notifier_.NotifyConversationChanged({Make(1, "a", 1)});
  notifier_.NotifyNewConversation({Make(1, "b", 2)});
  notifier_.NotifyConversationChanged({Make(1, "c", 3)});
  notifier_.Uninit();
  // New conversations are flushed before changed ones, in separate calls, so "b" comes ahead of
  // "c".
  ASSERT_EQ(recorder_->calls.size(), 3u);
  EXPECT_EQ(recorder_->calls[1].ids, std::vector<std::string>{"b"});
  EXPECT_EQ(recorder_->calls[2].ids, std::vector<std::string>{"c"});
  // After the next Init the first delivery is immediate again.
  notifier_.Init();
  notifier_.NotifyConversationChanged({Make(1, "d", 4)});
  EXPECT_EQ(recorder_->calls.size(), 4u);
  // Running all remaining timers shows that neither the flush nor the immediate delivery left one
  // behind that would deliver again.
  env_.FastForwardUntilNoTasksRemain();
  EXPECT_EQ(recorder_->calls.size(), 4u);
}

}  // namespace
