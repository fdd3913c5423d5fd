// The engine observer's conversation events on their own: one closure per
// event, converted on the reporting thread and delivered on a main queue that
// the test drains by hand, to the conversation listeners of the set taken
// when the delivery runs.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "api/cpp/observer/v2kev_engine_observer.h"
#include "platform/system/main_queue_poster.h"

namespace {

// Joins the IDs with commas, so an empty list gives "" and two entries give "a,b"; order and
// omissions both show in the text.
std::string IDs(const NQV2KEVStringVector& ids) {
  std::string out;
  for (size_t i = 0; i < ids.Size(); ++i) out += (i ? "," : "") + std::string(ids[i].CString());
  return out;
}

// Same form for conversations, of which only the conversation ID is kept.
std::string IDs(const NQV2KEVConversationVector& list) {
  std::string out;
  for (size_t i = 0; i < list.Size(); ++i) out += (i ? "," : "") + std::string(list[i].conversationID.CString());
  return out;
}

// Turns each listener call into one string made of a tag and the arguments, so a single vector
// comparison checks which handlers ran, in what order and with what values. It takes no lock,
// because the queue is in manual mode and the test runs the deliveries itself.
class EventLog : public V2KEVConversationListener {
 public:
  void OnSyncServerStart() override { events.push_back("start"); }
  void OnSyncServerFinish() override { events.push_back("finish"); }
  void OnSyncServerFailed() override { events.push_back("failed"); }
  void OnNewConversation(const NQV2KEVConversationVector& list) override { events.push_back("new:" + IDs(list)); }
  void OnConversationChanged(const NQV2KEVConversationVector& list) override {
    events.push_back("changed:" + IDs(list));
  }
  void OnConversationDeleted(const NQV2KEVStringVector& ids) override { events.push_back("deleted:" + IDs(ids)); }
  void OnTotalUnreadMessageCountChanged(uint64_t count) override { events.push_back("total:" + std::to_string(count)); }
  void OnUnreadMessageCountChangedByFilter(const V2KEVConversationListFilter& filter, uint64_t count) override {
    // Written as type/group/mark:count, for example "filter:2/work/4:3".
    events.push_back("filter:" + std::to_string(filter.type) + "/" + filter.conversationGroup.CString() + "/" +
                     std::to_string(filter.markType) + ":" + std::to_string(count));
  }
  void OnConversationGroupCreated(const V2KEVString& name, const NQV2KEVConversationVector& list) override {
    events.push_back(std::string("group+:") + name.CString() + ":" + IDs(list));
  }
  void OnConversationGroupDeleted(const V2KEVString& name) override {
    events.push_back(std::string("group-:") + name.CString());
  }
  void OnConversationGroupNameChanged(const V2KEVString& from, const V2KEVString& to) override {
    events.push_back(std::string("rename:") + from.CString() + ">" + to.CString());
  }
  void OnConversationsAddedToGroup(const V2KEVString& name, const NQV2KEVConversationVector& list) override {
    events.push_back(std::string("in:") + name.CString() + ":" + IDs(list));
  }
  void OnConversationsDeletedFromGroup(const V2KEVString& name, const NQV2KEVConversationVector& list) override {
    events.push_back(std::string("out:") + name.CString() + ":" + IDs(list));
  }

  std::vector<std::string> events;
};

// A one-to-one conversation: type 1 with only the user set. No conversation ID is given here; the
// expected "c2c_bob" has to come from the observer's conversion.
std::shared_ptr<im::Conversation> C2C(const std::string& user) {
  auto conversation = std::make_shared<im::Conversation>();
  conversation->conversation_type = 1;
  conversation->user_id = user;
  return conversation;
}

class ConversationEventsTest : public ::testing::Test {
 protected:
  // In manual mode a delivery waits for RunUntilIdle, which lets a test act between the report of
  // an event and its delivery.
  void SetUp() override { queue_->SetManualMode(true); }
  void TearDown() override {
    // Runs what is still queued before manual mode ends, so that no delivery is left over for a
    // later test on the same shared queue.
    queue_->RunUntilIdle();
    queue_->SetManualMode(false);
  }

  platform::MainQueuePoster* queue_ = platform::MainQueuePoster::GetInstance();
  std::shared_ptr<V2KEVEngineObserver> observer_ = std::make_shared<V2KEVEngineObserver>();
};

// Reports every event first and drains the queue once, so the expected list also fixes the order
// of delivery across different kinds of event.
TEST_F(ConversationEventsTest, EachEngineEventBecomesOneListenerCall) {
  EventLog log;
  observer_->AddConversationListener(&log);
  observer_->AddConversationListener(&log);  // one registration

  observer_->OnSyncServerStart();
  // Only code 0 counts as finished; 6014 and -1 must both arrive as "failed".
  for (int32_t code : {0, 6014, -1}) observer_->OnSyncServerFinish(code, "");
  // An empty list is still delivered, as "new:" with nothing after it.
  observer_->OnNewConversation({});
  // The null entry is to be left out without losing its neighbours: "new:c2c_bob,c2c_carol".
  observer_->OnNewConversation({C2C("bob"), nullptr, C2C("carol")});
  auto group = std::make_shared<im::Conversation>();
  group->conversation_type = 2;
  group->group_id = "g1";
  observer_->OnConversationChanged({group});
  // Type 1 gives the "c2c_" prefix and the other types here, 3 and 0 included, give "group_".
  observer_->OnConversationDeleted({im::ConversationKey(1, "bob"), im::ConversationKey(2, "g1"),
                                    im::ConversationKey(3, "room"), im::ConversationKey(0, "odd")});
  // The overall total travels alone, also above 2^32; a filter's total goes
  // to the filter's handler only.
  observer_->OnTotalUnreadMessageCountChanged(nullptr, (uint64_t{1} << 33) + 5);
  // A filter with no field set counts as no filter, so this 7 is expected as "total:7" and not as
  // a "filter:" entry.
  im::ConversationListFilter null_filter;
  observer_->OnTotalUnreadMessageCountChanged(&null_filter, 7);
  // The three fields and the count all differ, so a mix-up in the conversion would change the
  // logged text.
  im::ConversationListFilter by_type;
  by_type.conversation_type = 2;
  by_type.conversation_group_name = "work";
  by_type.mark_type = 4;
  observer_->OnTotalUnreadMessageCountChanged(&by_type, 3);
  observer_->OnConversationGroupCreated("work", {C2C("bob")});
  observer_->OnConversationGroupNameChanged("work", "job");
  observer_->OnConversationsAddedToGroup("job", {C2C("carol")});
  observer_->OnConversationsDeletedFromGroup("job", {C2C("bob")});
  observer_->OnConversationGroupDeleted("job");
  // Has no counterpart in the expected list, which ends with the group deletion before it.
  observer_->OnExperimentalNotify("dropped");
  EXPECT_TRUE(log.events.empty());  // nothing runs inline

  queue_->RunUntilIdle();
  // Seventeen reports give sixteen entries, the experimental one being dropped. A second
  // registration of |log| would show as doubled entries. The large total is 8589934592 + 5; cut to
  // 32 bits it would read 5.
  EXPECT_EQ(log.events, (std::vector<std::string>{
                            "start", "finish", "failed", "failed", "new:", "new:c2c_bob,c2c_carol", "changed:group_g1",
                            "deleted:c2c_bob,group_g1,group_room,group_odd", "total:8589934597", "total:7",
                            "filter:2/work/4:3", "group+:work:c2c_bob", "rename:work>job", "in:job:c2c_carol",
                            "out:job:c2c_bob", "group-:job"}));
}

// Reports one event with three listeners registered, then changes the set before draining: one is
// removed, one destroyed and one added.
TEST_F(ConversationEventsTest, TheListenerSetIsTakenWhenTheDeliveryRuns) {
  EventLog removed;
  EventLog witness;
  auto destroyed = std::make_unique<EventLog>();
  // Created while |destroyed| still exists, so the two cannot share an address and be taken for
  // each other.
  auto late = std::make_unique<EventLog>();
  observer_->AddConversationListener(&removed);
  observer_->AddConversationListener(&witness);
  observer_->AddConversationListener(destroyed.get());
  observer_->OnSyncServerStart();
  observer_->RemoveConversationListener(&removed);
  // Destroyed without being removed first. The drain must not call it; its log is gone, so no
  // expectation below can look at it.
  destroyed.reset();
  // Registered after the report but before the drain, so it must still receive "start".
  observer_->AddConversationListener(late.get());
  queue_->RunUntilIdle();
  EXPECT_TRUE(removed.events.empty());
  EXPECT_EQ(witness.events, (std::vector<std::string>{"start"}));
  EXPECT_EQ(late->events, (std::vector<std::string>{"start"}));

  // Clearing the listeners (UnInitSDK) takes the conversation listeners too.
  observer_->ClearListeners();
  observer_->OnSyncServerStart();
  queue_->RunUntilIdle();
  // The size is still 1 because of the earlier "start"; the event reported after clearing added
  // nothing.
  EXPECT_EQ(witness.events.size(), 1u);
}

}  // namespace
