// Messages that arrive while their conversation is first loaded. Each
// message is stored before its event (10004) is posted, so the load of a
// conversation without a row, started by the first event, finds the later
// messages of the same burst stored while their events still wait behind
// it. ConversationNotifyHandler and ConversationGroupAtHandler over a real
// cache, info supplement and storage (providers played by the test): every
// pushed text of a peer is counted once, the newest ends as the last
// message, the mentions of a group stay, and what memory holds is what the
// row holds. A synchronised message older than what is stored makes no
// conversation. A flood of events is taken a slice a turn.
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "conversation/conversation_test_env.h"
#include "conversation/fake_providers.h"
#include "core/conversation/cache/conversation_cache.h"
#include "core/conversation/notify/conversation_group_at_handler.h"
#include "core/conversation/notify/conversation_notify_handler.h"
#include "core/conversation/query/conversation_info_supplement.h"
#include "core/engine/util/module_util.h"
#include "core/storage/notify/notify_center.h"
#include "platform/base/bind.h"
#include "platform/base/thread_task_runner_handle.h"

namespace conversation_test {
namespace {

using MessagePtr = std::shared_ptr<im::Message>;

constexpr uint32_t kSourcePush = 4;
constexpr uint32_t kSourceC2CSync = 5;
constexpr uint64_t kNow = 1700000000;

// The owner's answers: no record of the synchronisation after login.
class NoRecords : public ConversationNotifyHandlerDelegate {
 public:
  bool GetC2CUnreadInfo(const std::string&, C2CUnreadInfo*) override { return false; }
};

class NewConversationArrivalsTest : public StorageTest {
 protected:
  NewConversationArrivalsTest() {
    supplement_->SetBriefUserInfoProvider(&providers_);
    supplement_->SetBriefGroupInfoProvider(&providers_);
    supplement_->SetMessageProvider(&providers_);
    supplement_->SetConversationStorage(storage_);
    cache_->SetConversationInfoSupplement(supplement_);
    cache_->SetConversationStorage(storage_);
    cache_->Init();
    handler_.SetDelegate(&records_);
    handler_.Init(cache_, {}, storage_);
    at_handler_.Init(cache_, {}, storage_);
  }
  ~NewConversationArrivalsTest() override {
    at_handler_.Uninit();
    handler_.Uninit();
    cache_->Uninit();
  }

  // A text between alice and |peer| at |time|: the peer's, or alice's own
  // (sent from another device).
  MessagePtr C2CText(const std::string& peer, uint64_t time, bool own = false) {
    auto message = std::make_shared<im::Message>();
    message->message_type = 1;
    message->message_status = 2;
    message->is_message_sender = own;
    message->sender_user_id = own ? "alice" : peer;
    message->receiver_user_id = own ? peer : "alice";
    message->server_time = message->client_time = time;
    message->sequence = ++sequence_;
    message->random = sequence_;
    return message;
  }
  MessagePtr GroupText(const std::string& group_id, uint64_t sequence) {
    auto message = std::make_shared<im::Message>();
    message->message_type = 2;
    message->message_status = 2;
    message->group_id = group_id;
    message->group_type = "Public";
    message->is_message_sender = false;
    message->sender_user_id = "bob";
    message->server_time = message->client_time = kNow + sequence;
    message->sequence = sequence;
    message->random = sequence;
    return message;
  }

  // Stores |message| (the newest of its conversation from now on, as the
  // provider answers a load) without announcing it.
  void Store(const MessagePtr& message) { providers_.messages.insert(providers_.messages.begin(), message); }
  void Announce(const MessagePtr& message, uint32_t source) {
    bus_.Post(ConversationNotifyHandler::kConversationMessageEvent, GetConversationKeyOfMessage(message.get()), source,
              message);
  }
  // Runs until the loads asked so far of |keys| have answered, and their
  // rows are written.
  void Settle(const std::vector<im::ConversationKey>& keys) {
    bool done = false;
    cache_->GetConversationList(keys, base::BindOnce([](bool* done, int32_t, const std::string&,
                                                        const std::vector<std::shared_ptr<im::Conversation>>&) {
                                        *done = true;
                                      },
                                      &done));
    ASSERT_TRUE(env_.RunUntil([&] { return done; }));
    Drain();
  }
  std::shared_ptr<im::Conversation> Cached(const im::ConversationKey& key) {
    auto cached = cache_->GetCachedConversationList({key});
    return cached.count(key) != 0 ? cached[key] : nullptr;
  }
  std::shared_ptr<im::Conversation> Row(const im::ConversationKey& key) {
    Listed rows = ByKeys({key});
    return rows.list.empty() ? nullptr : rows.list.front();
  }

  uint64_t sequence_ = 0;
  FakeProviders providers_;
  NotifyCenter bus_;
  NoRecords records_;
  std::shared_ptr<ConversationInfoSupplement> supplement_ = std::make_shared<ConversationInfoSupplement>(&bus_);
  std::shared_ptr<ConversationCache> cache_ = std::make_shared<ConversationCache>(&bus_);
  ConversationNotifyHandler handler_{&bus_};
  ConversationGroupAtHandler at_handler_{&bus_};
};

TEST_F(NewConversationArrivalsTest, ArrivalsDuringTheFirstLoadAreEachTakenOnce) {
  // What each conversation must end with.
  struct Expected {
    uint64_t unread;
    MessagePtr last;
  };
  std::map<im::ConversationKey, Expected> expected;
  std::vector<std::pair<MessagePtr, uint32_t>> arrivals;
  auto arrive = [&](const MessagePtr& message, uint32_t source) {
    Store(message);
    arrivals.emplace_back(message, source);
  };

  // bob: 20 texts of one multiple push.
  for (int i = 0; i < 20; ++i) arrive(C2CText("bob", kNow + 1), kSourcePush);
  expected[{1, "bob"}] = {20, arrivals.back().first};
  // carol and dave: single pushes of two new peers in turn.
  for (int i = 0; i < 5; ++i) {
    arrive(C2CText("carol", kNow + 10 + i), kSourcePush);
    arrive(C2CText("dave", kNow + 10 + i), kSourcePush);
  }
  expected[{1, "carol"}] = {5, arrivals[arrivals.size() - 2].first};
  expected[{1, "dave"}] = {5, arrivals.back().first};
  // erin: alice's own text from her other device opens it, erin answers.
  arrive(C2CText("erin", kNow + 20, true), kSourcePush);
  for (int i = 1; i <= 4; ++i) arrive(C2CText("erin", kNow + 20 + i), kSourcePush);
  expected[{1, "erin"}] = {4, arrivals.back().first};
  // A new group: its unread count follows its sequences.
  BriefGroupInfo team;
  team.group_type = "Public";
  team.next_message_sequence = 1;
  providers_.groups["team"] = team;
  for (uint64_t sequence = 1; sequence <= 5; ++sequence) arrive(GroupText("team", sequence), kSourcePush);
  expected[{2, "team"}] = {5, arrivals.back().first};
  // frank: a synchronised message is no arrival. Older than what is stored
  // of a conversation without a row (deleted, its messages kept), it
  // changes nothing and makes no conversation.
  arrive(C2CText("frank", kNow - 100), kSourceC2CSync);
  const MessagePtr kept = C2CText("frank", kNow);
  Store(kept);

  // Every row is stored before the first event runs, as a multiple push
  // leaves them; the mention comes amid the group's events.
  for (size_t i = 0; i < arrivals.size(); ++i) {
    Announce(arrivals[i].first, arrivals[i].second);
    if (arrivals[i].first->group_id == "team" && arrivals[i].first->sequence == 3) {
      im::GroupAtInfo mention;
      mention.group_id = "team";
      mention.at_types = {1};
      mention.at_message_sequence = 3;
      bus_.Post(ConversationGroupAtHandler::kGroupAtInfoEvent,
                std::map<std::string, std::vector<im::GroupAtInfo>>{{"team", {mention}}}, true);
    }
  }
  std::vector<im::ConversationKey> keys = {{1, "frank"}};
  for (const auto& [key, want] : expected) keys.push_back(key);
  ASSERT_NO_FATAL_FAILURE(Settle(keys));

  for (const auto& [key, want] : expected) {
    SCOPED_TRACE(key.ToString());
    std::shared_ptr<im::Conversation> cached = Cached(key);
    ASSERT_NE(cached, nullptr);
    EXPECT_TRUE(cached->IsLocalExist());
    EXPECT_EQ(cached->unread_message_count, want.unread);
    ASSERT_NE(cached->last_message, nullptr);
    EXPECT_EQ(cached->last_message->GetMessageUniqueID(), want.last->GetMessageUniqueID());
    std::shared_ptr<im::Conversation> row = Row(key);
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(row->unread_message_count, want.unread);
    EXPECT_EQ(row->active_time, cached->active_time);
    EXPECT_TRUE(row->last_message_key == want.last->GetMessageKey());
  }
  std::shared_ptr<im::Conversation> group = Row({2, "team"});
  ASSERT_NE(group, nullptr);
  EXPECT_EQ(group->group_latest_sequence, 5u);
  ASSERT_EQ(group->group_at_info_list.size(), 1u);
  EXPECT_EQ(group->group_at_info_list[0].at_message_sequence, 3u);

  EXPECT_EQ(Row({1, "frank"}), nullptr);
  std::shared_ptr<im::Conversation> frank = Cached({1, "frank"});
  ASSERT_NE(frank, nullptr);
  EXPECT_FALSE(frank->IsLocalExist());
  ASSERT_NE(frank->last_message, nullptr);
  EXPECT_EQ(frank->last_message->GetMessageUniqueID(), kept->GetMessageUniqueID());
}

// More arrivals than the cache queues loads for (its bound lowered here
// from ten thousand): each is taken, and a wait for a conversation's
// updates ends once those heard before it are in.
TEST_F(NewConversationArrivalsTest, ArrivalsPastTheCacheBoundAreEachTakenAndWaitedFor) {
  cache_->set_max_queued_tasks_for_testing(4);
  std::vector<uint64_t> unread_when_waited;
  auto wait = [&](const im::ConversationKey& key) {
    handler_.AfterLastMessageUpdates(key, base::BindOnce(
                                              [](std::vector<uint64_t>* out, std::shared_ptr<ConversationCache> cache,
                                                 im::ConversationKey key) {
                                                auto cached = cache->GetCachedConversationList({key});
                                                out->push_back(cached.count(key) ? cached[key]->unread_message_count
                                                                                 : 0);
                                              },
                                              &unread_when_waited, cache_, key));
  };
  // Nothing waits for dave: answered at once.
  wait({1, "dave"});
  EXPECT_EQ(unread_when_waited, (std::vector<uint64_t>{0}));
  for (int i = 0; i < 30; ++i) {
    for (const char* peer : {"bob", "carol"}) {
      const MessagePtr text = C2CText(peer, kNow + i);
      Store(text);
      Announce(text, kSourcePush);
    }
    if (i == 9) wait({1, "bob"});
  }
  ASSERT_NO_FATAL_FAILURE(Settle({{1, "bob"}, {1, "carol"}}));
  for (const char* peer : {"bob", "carol"}) {
    SCOPED_TRACE(peer);
    std::shared_ptr<im::Conversation> row = Row({1, peer});
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(row->unread_message_count, 30u);
    EXPECT_EQ(Cached({1, peer})->unread_message_count, 30u);
  }
  EXPECT_EQ(unread_when_waited, (std::vector<uint64_t>{0, 10}));
}

// The waits of the app for a flood's texts (each text's event, then the
// wait the app's news of it makes): which ended, in order, and how many had
// ended when a task posted as the first ended ran; with |end_session| that
// task ends the handler's session.
struct FloodWaits {
  static constexpr size_t kNotYet = ~size_t{0};
  void Ended(size_t index) {
    ended.push_back(index);
    if (index != 0) return;
    base::ThreadTaskRunnerHandle::Get()->PostTask(FROM_HERE, base::BindOnce(&FloodWaits::Marker, base::Unretained(this)));
  }
  void Marker() {
    ended_at_marker = ended.size();
    if (end_session) handler->Uninit();
  }
  ConversationNotifyHandler* handler = nullptr;
  bool end_session = false;
  std::vector<size_t> ended;
  size_t ended_at_marker = kNotYet;
};

// A flood of a new conversation's events, all stored and announced before
// its first load answers (a push of many texts leaves them so), is taken
// kUpdatesPerTurn events at a time: a task posted as the first wait ends
// runs long before the last ends. Each text is still counted once and each
// wait ends once, in order; a session that ends between two slices takes
// the rest at Uninit.
TEST_F(NewConversationArrivalsTest, AFloodIsTakenASliceATurnAndWholeWhenTheSessionEnds) {
  constexpr size_t kTexts = 500;
  for (const bool end_session : {false, true}) {
    const std::string peer = end_session ? "carol" : "bob";
    SCOPED_TRACE(peer);
    const im::ConversationKey key(1, peer);
    FloodWaits waits;
    waits.handler = &handler_;
    waits.end_session = end_session;
    MessagePtr last;
    for (size_t i = 0; i < kTexts; ++i) {
      last = C2CText(peer, kNow + 100 + i);
      Store(last);
      Announce(last, kSourcePush);
      handler_.AfterLastMessageUpdates(key, base::BindOnce(&FloodWaits::Ended, base::Unretained(&waits), i));
    }
    ASSERT_TRUE(env_.RunUntil([&] { return waits.ended.size() >= kTexts; }));
    Drain();

    EXPECT_LE(waits.ended_at_marker, ConversationNotifyHandler::kUpdatesPerTurn);
    std::vector<size_t> in_order(kTexts);
    for (size_t i = 0; i < kTexts; ++i) in_order[i] = i;
    EXPECT_EQ(waits.ended, in_order);
    std::shared_ptr<im::Conversation> cached = Cached(key);
    ASSERT_NE(cached, nullptr);
    EXPECT_EQ(cached->unread_message_count, kTexts);
    ASSERT_NE(cached->last_message, nullptr);
    EXPECT_EQ(cached->last_message->GetMessageUniqueID(), last->GetMessageUniqueID());
    std::shared_ptr<im::Conversation> row = Row(key);
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(row->unread_message_count, kTexts);
    EXPECT_TRUE(row->last_message_key == last->GetMessageKey());
  }
}

}  // namespace
}  // namespace conversation_test
