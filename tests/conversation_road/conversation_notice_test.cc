// The server's conversation notices (delete, pin, unpin, marks and custom
// data) written by hand and pushed to the device, the groups' revoke times,
// and receive options leaving muted conversations out of the unread totals
// across logins.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "core/conversation/cache/conversation_cache.h"
#include "core/conversation/store/conversation_storage.h"
#include "core/conversation/unread/conversation_unread_info.h"
#include "core/engine/util/module_util.h"
#include "core/storage/notify/notify_center.h"
#include "platform/base/bind.h"
#include "tests/conversation_road/conversation_notice_fixture.h"

namespace conversation_road {
namespace {

namespace h = hand;

bool NoticeContains(const std::vector<std::string>& keys, const std::string& key) {
  return std::find(keys.begin(), keys.end(), key) != keys.end();
}

class ConversationSystemNoticeTest : public ConversationNoticeTest {
 protected:
  void SetUp() override {
    ConversationNoticeTest::SetUp();
    messages_->store().AddC2CMessage(C2CText("bob", "alice", now_ - 100, "one"));
    messages_->store().AddC2CMessage(C2CText("bob", "alice", now_ - 99, "two"));
    messages_->store().AddC2CMessage(C2CText("carol", "alice", now_ - 90, "three"));
    messages_->store().AddC2CMessage(C2CText("dave", "alice", now_ - 80, "four"));
    contacts_->JoinGroup("alice", "group1", "Public");
    for (int i = 0; i < 3; ++i) messages_->store().AddGroupMessage(GroupText("bob", "group1", now_ - 70 + i, "g"));
    // Counts the messages handed to carol's conversation (her one message
    // comes with the C2C synchronisation after login).
    OnLogicThread([this] {
      NotifyCenter::GetInstance()->Register(
          kConversationMessageEvent, this,
          base::BindRepeating(
              [](std::shared_ptr<std::atomic<int>> count, const im::ConversationKey& key, uint32_t,
                 const std::shared_ptr<im::Message>&) {
                if (key.ToString() != "c2c_carol") return;
                ++*count;
                Waiters().Changed();
              },
              carol_messages_));
    });
    ASSERT_NO_FATAL_FAILURE(Login("alice"));
  }
  void TearDown() override {
    if (engine_ != nullptr) {
      OnLogicThread([this] { NotifyCenter::GetInstance()->Unregister(kConversationMessageEvent, this); });
    }
    ConversationNoticeTest::TearDown();
  }

  static constexpr int32_t kConversationMessageEvent = 10004;
  std::shared_ptr<std::atomic<int>> carol_messages_ = std::make_shared<std::atomic<int>>(0);

  // The stored rows of |keys| (rows kept for marks alone included).
  std::map<std::string, std::shared_ptr<im::Conversation>> Rows(const std::vector<im::ConversationKey>& keys) {
    std::map<std::string, std::shared_ptr<im::Conversation>> rows;
    std::atomic<bool> done{false};
    OnLogicThread([&] {
      manager_->storage()->GetConversationList(
          keys, base::BindOnce(
                    [](std::map<std::string, std::shared_ptr<im::Conversation>>* out, std::atomic<bool>* done,
                       int32_t, const std::string&, ConversationStorage::ConversationList list) {
                      for (auto& conversation : list) out->emplace(conversation->GetConversationKey().ToString(), conversation);
                      *done = true;
                      Waiters().Changed();
                    },
                    &rows, &done));
    });
    EXPECT_TRUE(Waiters().WaitUntil([&] { return done.load(); }));
    return rows;
  }

  std::vector<std::string> Keys() {
    std::vector<std::string> keys;
    for (const auto& conversation : ListAll()) keys.push_back(conversation->GetConversationKey().ToString());
    return keys;
  }

  // Totals of |filters| counted by one recount run by hand; a question
  // answered from the counts of before would arrive before the recount.
  std::vector<uint64_t> Totals(const std::vector<im::ConversationListFilter>& filters) {
    std::vector<uint64_t> counts(filters.size(), ~uint64_t{0});
    std::atomic<size_t> answered{0};
    OnLogicThread([&] {
      for (size_t i = 0; i < filters.size(); ++i) {
        manager_->GetUnreadMessageCount(
            filters[i], base::BindOnce(
                            [](uint64_t* out, std::atomic<size_t>* answered, int32_t, const std::string&,
                               const im::ConversationListFilter&, uint64_t count) {
                              *out = count;
                              ++*answered;
                              Waiters().Changed();
                            },
                            &counts[i], &answered));
      }
      EXPECT_EQ(answered.load(), 0u) << "answered from counts made before the change";
      manager_->unread_info()->FireRecountForTesting();
    });
    EXPECT_TRUE(Waiters().WaitUntil([&] { return answered.load() == filters.size(); }));
    return counts;
  }

  static im::ConversationListFilter OfType(int32_t type) {
    im::ConversationListFilter filter;
    filter.conversation_type = type;
    return filter;
  }
};

TEST_F(ConversationSystemNoticeTest, PinAndUnpinNotices) {
  // Kind 2: bob (local) and erin (no row yet).
  PushNotice("alice", h::Num(1, 2) + h::Len(3, h::Len(1, h::C2CItem(TinyID("bob"))) +
                                                   h::Len(1, h::C2CItem(TinyID("erin")))));
  ASSERT_TRUE(Waiters().WaitUntil(
      [&] { return NoticeContains(app_->changed_keys(), "c2c_bob") && NoticeContains(app_->new_keys(), "c2c_erin"); }));
  std::vector<std::unique_ptr<im::Conversation>> list = ListAll();
  ASSERT_GE(list.size(), 2u);
  std::set<std::string> pinned;
  for (size_t i = 0; i < 2; ++i) {
    EXPECT_TRUE(list[i]->IsPlaceHead());
    pinned.insert(list[i]->GetConversationKey().ToString());
  }
  EXPECT_EQ(pinned, (std::set<std::string>{"c2c_bob", "c2c_erin"}));

  // Kind 3: bob unpinned takes a fresh active time and heads the unpinned
  // conversations; frank has no row, so his unpin is only logged.
  const size_t changes = app_->changed_keys().size();
  PushNotice("alice", h::Num(1, 3) + h::Len(3, h::Len(1, h::C2CItem(TinyID("bob"))) +
                                                   h::Len(1, h::C2CItem(TinyID("frank")))));
  ASSERT_TRUE(Waiters().WaitUntil([&] { return app_->changed_keys().size() > changes; }));
  list = ListAll();
  ASSERT_GE(list.size(), 2u);
  EXPECT_EQ(list[0]->GetConversationKey().ToString(), "c2c_erin");
  EXPECT_EQ(list[1]->GetConversationKey().ToString(), "c2c_bob");
  EXPECT_FALSE(list[1]->IsPlaceHead());
  EXPECT_TRUE(Rows({{1, "frank"}}).empty());
  // The whole word is stored: the pin bit is gone from bob's row too.
  EXPECT_FALSE(Rows({{1, "bob"}}).at("c2c_bob")->IsPlaceHead());
}

TEST_F(ConversationSystemNoticeTest, MarkNoticesBoundCustomDataForEveryConversation) {
  auto entry = [&](const std::string& item, uint64_t flags, uint64_t mark, const std::string& data) {
    return h::Len(1, h::Cat({h::Len(1, item), h::Num(2, flags), h::Num(3, mark), h::Len(4, data)}));
  };
  const std::string too_long(ConversationStorage::kMaxCustomDataSize + 1, 'x');
  PushNotice("alice", h::Num(1, 4) + h::Len(4, h::Cat({
                                                   entry(h::C2CItem(TinyID("bob")), 3, 5, too_long),
                                                   entry(h::C2CItem(TinyID("carol")), 2, 9, "c"),
                                                   entry(h::C2CItem(TinyID("frank")), 1, 4, too_long),
                                                   entry(h::GroupItem("group-none"), 1, 0, ""),
                                               })));
  ASSERT_TRUE(Waiters().WaitUntil(
      [&] { return NoticeContains(app_->changed_keys(), "c2c_bob") && NoticeContains(app_->changed_keys(), "c2c_carol"); }));

  auto rows = Rows({{1, "bob"}, {1, "carol"}, {1, "frank"}, {2, "group-none"}});
  // bob: the mark changes, the oversized custom data does not.
  EXPECT_EQ(rows.at("c2c_bob")->mark_value, 5u);
  EXPECT_EQ(rows.at("c2c_bob")->custom_data, "");
  // carol: flags 2 take the custom data only.
  EXPECT_EQ(rows.at("c2c_carol")->mark_value, 0u);
  EXPECT_EQ(rows.at("c2c_carol")->custom_data, "c");
  // frank has no conversation: a row keeps his mark, and the custom data is
  // bounded for him too.
  ASSERT_EQ(rows.count("c2c_frank"), 1u);
  EXPECT_EQ(rows.at("c2c_frank")->mark_value, 4u);
  EXPECT_EQ(rows.at("c2c_frank")->custom_data, "");
  EXPECT_FALSE(rows.at("c2c_frank")->IsLocalExist());
  // The memory copy holds the same bounded values as the row.
  OnLogicThread([&] {
    for (const auto& [key, cached] : manager_->cache()->GetCachedConversationList({{1, "frank"}})) {
      EXPECT_EQ(cached->custom_data, "");
      EXPECT_EQ(cached->mark_value, 4u);
    }
  });
  // A row that would hold nothing is not written (it would list a
  // conversation that was never active).
  EXPECT_EQ(rows.count("group_group-none"), 0u);
  EXPECT_FALSE(NoticeContains(Keys(), "c2c_frank"));
  EXPECT_FALSE(NoticeContains(Keys(), "group_group-none"));
}

TEST_F(ConversationSystemNoticeTest, CustomDataFromTheListSynchronisationIsBounded) {
  const std::string too_long(ConversationStorage::kMaxCustomDataSize + 1, 'x');
  const std::string fits(ConversationStorage::kMaxCustomDataSize, 'y');
  contacts_->SetMarkData("alice", 1, "bob", 3, too_long, {});
  contacts_->SetMarkData("alice", 1, "carol", 0, fits, {});
  contacts_->SetMarkData("alice", 1, "erin", 6, too_long, {});
  Logout();
  Login("alice");
  std::map<std::string, const im::Conversation*> listed;
  std::vector<std::unique_ptr<im::Conversation>> list = ListAll();
  for (const auto& conversation : list) listed[conversation->GetConversationKey().ToString()] = conversation.get();
  ASSERT_EQ(listed.count("c2c_bob"), 1u);
  EXPECT_EQ(listed["c2c_bob"]->mark_value, 3u);
  EXPECT_EQ(listed["c2c_bob"]->custom_data, "");
  EXPECT_EQ(listed["c2c_carol"]->custom_data, fits);
  // erin's conversation is new to the device; it too takes no oversized
  // data, in memory or in its row.
  ASSERT_EQ(listed.count("c2c_erin"), 1u);
  EXPECT_EQ(listed["c2c_erin"]->custom_data, "");
  EXPECT_EQ(Rows({{1, "erin"}}).at("c2c_erin")->custom_data, "");
}

TEST_F(ConversationSystemNoticeTest, AFloodOfMessagesBeyondTheCacheQueueLeavesTheRowWhole) {
  PushNotice("alice", h::Num(1, 4) + h::Len(4, h::Len(1, h::Cat({h::Len(1, h::C2CItem(TinyID("bob"))),
                                                                  h::Num(2, 1), h::Num(3, 5)}))));
  ASSERT_TRUE(Eventually([&] { return Rows({{1, "bob"}}).at("c2c_bob")->mark_value == 5; }));

  // More announcements in one turn than the cache queues: the ones it
  // refuses are dropped rather than stored as a conversation without a row.
  const size_t flood = QueueLimit() + 10;
  OnLogicThread([&] {
    for (size_t n = 0; n < flood; ++n) {
      auto message = std::make_shared<im::Message>();
      message->message_type = 1;
      message->is_message_sender = false;
      message->message_status = 2;
      message->sender_user_id = "bob";
      message->receiver_user_id = "alice";
      message->server_time = message->client_time = now_ + 10 + n;
      message->random = n + 1;
      NotifyCenter::GetInstance()->Post(10004, im::ConversationKey(1, "bob"), uint32_t{4}, message);
    }
  });
  ASSERT_TRUE(Eventually([&] {
    auto row = Rows({{1, "bob"}}).at("c2c_bob");
    return row->last_message_key.server_time >= now_ + 10;
  }));
  EXPECT_EQ(Rows({{1, "bob"}}).at("c2c_bob")->mark_value, 5u);
  EXPECT_TRUE(Rows({{1, "bob"}}).at("c2c_bob")->IsLocalExist());
}

TEST_F(ConversationSystemNoticeTest, AConversationLookupTheCacheRefusesIsAnsweredAsRefused) {
  std::atomic<size_t> flood_left{QueueLimit()};
  std::atomic<int32_t> code{-1};
  std::atomic<bool> given{false};
  OnLogicThread([&] {
    // bob's conversation is stored but no longer held in memory.
    manager_->cache()->RemoveConversationList({im::ConversationKey(1, "bob")});
    FillCacheQueue(&flood_left);
    manager_->GetConversationInfo(
        im::ConversationKey(1, "bob"), 7,
        base::BindOnce(
            [](std::atomic<int32_t>* code, std::atomic<bool>* given, int32_t answer, const std::string&,
               std::unique_ptr<im::Conversation> conversation) {
              *given = conversation != nullptr;
              *code = answer;
              Waiters().Changed();
            },
            &code, &given));
  });
  ASSERT_TRUE(Waiters().WaitUntil([&] { return code.load() != -1 && flood_left.load() == 0; }));
  // Not code 0 with an empty stand-in for bob's conversation.
  EXPECT_EQ(code.load(), ConversationCache::kTooFrequentCode);
  EXPECT_FALSE(given.load());
}

TEST_F(ConversationSystemNoticeTest, AMentionWhoseConversationCannotBeLoadedLeavesTheRowWhole) {
  const std::shared_ptr<im::Conversation> before = Rows({{2, "group1"}}).at("group_group1");
  ASSERT_TRUE(before->last_message_key.IsValid());
  ASSERT_GT(before->unread_message_count, 0u);

  // The cache's queue is full when the group's mention list arrives.
  std::atomic<size_t> flood_left{QueueLimit()};
  OnLogicThread([&] {
    FillCacheQueue(&flood_left);
    im::GroupAtInfo mention;
    mention.group_id = "group1";
    mention.at_types = {1};
    mention.at_message_sequence = before->group_read_sequence + 1;
    NotifyCenter::GetInstance()->Post(10030, std::map<std::string, std::vector<im::GroupAtInfo>>{{"group1", {mention}}},
                                      true);
  });
  ASSERT_TRUE(Waiters().WaitUntil([&] { return flood_left.load() == 0; }));

  const std::shared_ptr<im::Conversation> after = Rows({{2, "group1"}}).at("group_group1");
  EXPECT_TRUE(after->IsLocalExist());
  EXPECT_EQ(after->active_time, before->active_time);
  EXPECT_EQ(after->unread_message_count, before->unread_message_count);
  EXPECT_TRUE(after->last_message_key == before->last_message_key);
}

TEST_F(ConversationSystemNoticeTest, TopicLastMessagesMakeRowsOnlyWhereNoneIsHeld) {
  const std::string older = std::string(kCommunityGroupIDPrefix) + "c1" + kTopicIDSeparator + "older";
  const std::string newer = std::string(kCommunityGroupIDPrefix) + "c1" + kTopicIDSeparator + "newer";
  auto topic_message = [&](const std::string& topic, uint64_t time) {
    auto message = std::make_shared<im::Message>();
    message->message_type = 2;
    message->group_id = topic;
    message->sender_user_id = "bob";
    message->is_message_sender = false;
    message->message_status = 2;
    message->server_time = message->client_time = time;
    message->sequence = time;
    message->random = time;
    return message;
  };
  const size_t reported = app_->new_keys().size();
  // Given newest first; the sort gives the newer topic the greater active
  // time.
  OnLogicThread([&] {
    NotifyCenter::GetInstance()->Post(10031, std::vector<std::shared_ptr<im::Message>>{
                                                 topic_message(newer, now_ + 20), topic_message(older, now_ + 10)});
  });
  auto rows = Rows({{2, older}, {2, newer}});
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_GT(rows.at("group_" + newer)->active_time, rows.at("group_" + older)->active_time);
  EXPECT_EQ(rows.at("group_" + newer)->last_message_key.server_time, now_ + 20);
  const uint64_t held = rows.at("group_" + older)->active_time;

  // A row that exists stays as it is.
  OnLogicThread([&] {
    NotifyCenter::GetInstance()->Post(10031, std::vector<std::shared_ptr<im::Message>>{topic_message(older, now_ + 30)});
  });
  EXPECT_EQ(Rows({{2, older}}).at("group_" + older)->active_time, held);
  // Topics are not reported as new conversations of the list.
  EXPECT_EQ(app_->new_keys().size(), reported);
}

TEST_F(ConversationSystemNoticeTest, DeleteNoticeAndRevokeTimes) {
  OnLogicThread([&] {
    NotifyCenter::GetInstance()->Post(10009, std::map<std::string, uint64_t>{{"group1", 777}});
  });
  EXPECT_EQ(Rows({{2, "group1"}}).at("group_group1")->group_revoke_timestamp, 777u);

  // The C2C synchronisation hands its messages to the conversations a little
  // after the login reports its end, and a message handled after the notice
  // brings its conversation back (the group's messages all came with the
  // conversation list). The notice comes once carol's message was handed
  // over and its conversation written: a load through the cache queues
  // behind that message's own load and is answered after it.
  ASSERT_TRUE(Waiters().WaitUntil([&] { return carol_messages_->load() >= 1; }));
  auto loaded = std::make_shared<std::atomic<bool>>(false);
  OnLogicThread([&] {
    manager_->cache()->GetConversationList(
        {{1, "carol"}}, base::BindOnce(
                            [](std::shared_ptr<std::atomic<bool>> loaded, int32_t, const std::string&,
                               const ConversationCache::ConversationList&) {
                              *loaded = true;
                              Waiters().Changed();
                            },
                            loaded));
  });
  ASSERT_TRUE(Waiters().WaitUntil([&] { return loaded->load(); }));
  ASSERT_EQ(Rows({{1, "carol"}, {2, "group1"}}).size(), 2u);

  PushNotice("alice", h::Num(1, 1) + h::Len(2, h::Len(1, h::C2CItem(TinyID("carol"))) +
                                                   h::Len(1, h::GroupItem("group1"))));
  ASSERT_TRUE(Waiters().WaitUntil([&] {
    return NoticeContains(app_->deleted_keys(), "c2c_carol") && NoticeContains(app_->deleted_keys(), "group_group1");
  }));
  EXPECT_FALSE(NoticeContains(Keys(), "c2c_carol"));
  EXPECT_FALSE(NoticeContains(Keys(), "group_group1"));
  EXPECT_TRUE(Rows({{1, "carol"}, {2, "group1"}}).empty());
}

TEST_F(ConversationSystemNoticeTest, MutedConversationsLeaveTheTotalsAcrossLogins) {
  const std::vector<im::ConversationListFilter> filters = {OfType(1), OfType(2), im::ConversationListFilter()};
  const std::vector<uint64_t> all = Totals(filters);
  ASSERT_EQ(all[2], all[0] + all[1]);
  ASSERT_GT(all[0], 0u);
  ASSERT_EQ(all[1], 3u);

  // bob receives without offline push (3), group1 not at all (2).
  OnLogicThread([&] {
    NotifyCenter::GetInstance()->Post(10020, std::map<std::string, uint32_t>{{"bob", 3}});
    NotifyCenter::GetInstance()->Post(10018, std::string("group1"), uint32_t{2});
  });
  const uint64_t bob = 2;
  EXPECT_EQ(Totals(filters), (std::vector<uint64_t>{all[0] - bob, 0, all[0] - bob}));
  for (const auto& conversation : ListAll()) {
    if (conversation->GetConversationKey().ToString() == "c2c_bob") {
      EXPECT_EQ(conversation->c2c_receive_message_option, 3);
    }
    if (conversation->GetConversationKey().ToString() == "group_group1") {
      EXPECT_EQ(conversation->group_receive_message_option, 2);
    }
  }

  // Auto receive (1) brings the group back.
  OnLogicThread([&] { NotifyCenter::GetInstance()->Post(10018, std::string("group1"), uint32_t{1}); });
  EXPECT_EQ(Totals(filters), (std::vector<uint64_t>{all[0] - bob, 3, all[0] - bob + 3}));

  // Stored: the next login leaves bob out before anyone reports options.
  Logout();
  Login("alice");
  auto excluded_users = [&] {
    std::set<std::string> users;
    OnLogicThread([&] { users = manager_->unread_info()->excluded_c2c_user_ids(); });
    return users;
  };
  EXPECT_TRUE(Eventually([&] { return excluded_users() == std::set<std::string>{"bob"}; }));

  // The owner of the options reports the whole set: it replaces the copy,
  // and the next login reads the replacement.
  OnLogicThread([&] { NotifyCenter::GetInstance()->Post(10026, std::set<std::string>{"carol"}); });
  Logout();
  Login("alice");
  EXPECT_TRUE(Eventually([&] { return excluded_users() == std::set<std::string>{"carol"}; }));
}

}  // namespace
}  // namespace conversation_road
