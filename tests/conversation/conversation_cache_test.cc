#include "core/conversation/cache/conversation_cache.h"

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "conversation/conversation_test_env.h"
#include "conversation/fake_providers.h"
#include "core/conversation/query/conversation_info_supplement.h"
#include "core/storage/config/system_config.h"
#include "core/storage/notify/notify_center.h"

namespace conversation_test {
namespace {

using List = std::vector<std::shared_ptr<im::Conversation>>;

struct Loaded {
  bool done = false;
  int32_t code = -1;
  List list;
};

class CacheTest : public StorageTest {
 protected:
  CacheTest() {
    supplement_->SetBriefUserInfoProvider(&providers_);
    supplement_->SetBriefGroupInfoProvider(&providers_);
    supplement_->SetMessageProvider(&providers_);
    supplement_->SetConversationStorage(storage_);
    cache_.SetConversationInfoSupplement(supplement_);
    cache_.SetConversationStorage(storage_);
    cache_.Init();
  }
  ~CacheTest() override { cache_.Uninit(); }

  static ConversationCache::ListCallback Capture(Loaded* out) {
    return base::BindOnce(
        [](Loaded* out, int32_t code, const std::string&, const List& list) {
          out->done = true;
          out->code = code;
          out->list = list;
        },
        out);
  }

  FakeProviders providers_;
  NotifyCenter bus_;
  std::shared_ptr<ConversationInfoSupplement> supplement_ = std::make_shared<ConversationInfoSupplement>(&bus_);
  ConversationCache cache_{&bus_};
};

TEST_F(CacheTest, WaitingTasksTakeTheConversationsOfTheTaskAheadOfThem) {
  storage_->InsertConversationList({C2C("bob", 5)}, true);
  Drain();
  Loaded first, second, third;
  // The same key twice collapses; an invalid key is answered empty and
  // never cached.
  cache_.GetConversationList({{1, "bob"}, {1, "bob"}, {0, ""}}, Capture(&first));
  cache_.GetConversationList({{1, "bob"}}, Capture(&second));
  cache_.GetConversationList({{1, "bob"}}, Capture(&third));
  ASSERT_TRUE(env_.RunUntil([&] { return first.done && second.done && third.done; }));
  ASSERT_EQ(first.list.size(), 2u);
  ASSERT_EQ(second.list.size(), 1u);
  ASSERT_EQ(third.list.size(), 1u);
  // One object for every task: the later ones were handed the first's.
  std::shared_ptr<im::Conversation> bob = second.list[0];
  EXPECT_EQ(bob->GetConversationKey().conversation_id, "bob");
  EXPECT_EQ(third.list[0], bob);
  EXPECT_TRUE(std::find(first.list.begin(), first.list.end(), bob) != first.list.end());
  EXPECT_EQ(cache_.size(), 1u);
}

TEST_F(CacheTest, AWaitingTaskAnsweredFromTheCacheAloneEndsCleanly) {
  List stored;
  for (int i = 0; i < 40; ++i) stored.push_back(C2C("bob" + std::to_string(i), 5 + i));
  storage_->InsertConversationList(stored, true);
  Drain();
  cache_.UpdateConversationList({C2C("carol", 100)});
  // Each first read goes to the storage; each second waits behind it and is
  // then answered from the cache alone, leaving the queue while its own
  // step still runs. Forty rounds walk the queue across its storage blocks,
  // so one of them frees the block the waiting task sat in.
  for (int i = 0; i < 40; ++i) {
    Loaded first, second;
    cache_.GetConversationList({{1, "bob" + std::to_string(i)}}, Capture(&first));
    cache_.GetConversationList({{1, "carol"}}, Capture(&second));
    ASSERT_TRUE(env_.RunUntil([&] { return first.done && second.done; }));
    ASSERT_EQ(second.list.size(), 1u);
    EXPECT_EQ(second.list[0]->GetConversationKey().conversation_id, "carol");
  }
  env_.RunUntilIdle();
}

// A field update that arrives while a load of its conversation is under way
// (its row still being read, or its profiles being supplied) is in what the
// load answers and caches; the row read may predate it, and an update of
// memory only is in no row at all.
TEST_F(CacheTest, AnUpdateDuringALoadReachesWhatItLoads) {
  storage_->InsertConversationList({C2C("bob", 5), C2C("carol", 6)}, true);
  Drain();
  Loaded bob;
  cache_.GetConversationList({{1, "bob"}}, Capture(&bob));
  cache_.UpdateC2CReceiptTime({1, "bob"}, 77);
  ASSERT_TRUE(env_.RunUntil([&] { return bob.done; }));
  ASSERT_EQ(bob.list.size(), 1u);
  EXPECT_EQ(bob.list[0]->c2c_receipt_timestamp, 77u);

  providers_.hold = true;
  Loaded carol;
  cache_.GetConversationList({{1, "carol"}}, Capture(&carol));
  ASSERT_TRUE(env_.RunUntil([&] { return !providers_.held.empty(); }));
  cache_.UpdateConversationMark({1, "carol"}, 3);
  providers_.hold = false;
  providers_.Release();
  ASSERT_TRUE(env_.RunUntil([&] { return carol.done; }));
  ASSERT_EQ(carol.list.size(), 1u);
  EXPECT_EQ(carol.list[0]->mark_value, 3u);

  auto cached = cache_.GetCachedConversationList({{1, "bob"}, {1, "carol"}});
  ASSERT_EQ(cached.size(), 2u);
  EXPECT_EQ(cached.at({1, "bob"})->c2c_receipt_timestamp, 77u);
  EXPECT_EQ(cached.at({1, "carol"})->mark_value, 3u);
}

// The profile and group events change the cached conversations of their
// keys only (a group named like the user keeps its data), by tag or by the
// modify flag; the server configuration event re-reads the capacity.
TEST_F(CacheTest, ProfileGroupAndConfigurationEventsReachTheCache) {
  cache_.UpdateConversationList({C2C("bob", 1), Group("bob", 2), Group("g1", 3)});
  auto nick = [](const std::string& tag, const std::string& value) {
    im::UserInfoItem item;
    item.tag = tag;
    item.string_value = value;
    return item;
  };
  bus_.Post(10014,
            ConversationInfoChange::UserProfileChanges{
                {"bob", {nick("Tag_Profile_IM_Nick", "Bobby"), nick("Tag_Profile_IM_Image", "face"),
                         nick("Tag_SNS_IM_Remark", "colleague"), nick("Tag_Profile_IM_Nick_", "ignored")}}},
            false);
  im::GroupInfoModifyParam renamed;
  renamed.modify_flag = im::GroupInfoModifyParam::kModifyGroupName | im::GroupInfoModifyParam::kModifySelfNameCard;
  renamed.group_info.group_name = "Team";
  renamed.group_info.face_url = "not flagged";
  renamed.group_info.self_member_info.name_card = "lead";
  bus_.Post(10015, ConversationInfoChange::GroupInfoChanges{{"g1", renamed}});

  auto cached = cache_.GetCachedConversationList({{1, "bob"}, {2, "bob"}, {2, "g1"}});
  ASSERT_EQ(cached.size(), 3u);
  const im::Conversation& bob = *cached[im::ConversationKey(1, "bob")];
  EXPECT_EQ(bob.nick_name, "Bobby");
  EXPECT_EQ(bob.c2c_face_url, "face");
  EXPECT_EQ(bob.remark, "colleague");
  const im::Conversation& group_bob = *cached[im::ConversationKey(2, "bob")];
  EXPECT_TRUE(group_bob.nick_name.empty());
  const im::Conversation& g1 = *cached[im::ConversationKey(2, "g1")];
  EXPECT_EQ(g1.group_name, "Team");
  EXPECT_TRUE(g1.group_face_url.empty());
  EXPECT_EQ(g1.group_self_name_card, "lead");

  bus_.Post(10036, ConversationInfoChange::GroupNameCards{{"g1", "boss"}});
  EXPECT_EQ(g1.group_self_name_card, "boss");

  SystemConfig* config = SystemConfig::GetInstance();
  config->SetServerConfig(config->GetServerConfigVersion() + 1, R"({"conversation_cache_count_max":"7"})", 3600);
  bus_.Post(10023);
  EXPECT_EQ(cache_.capacity(), 7u);
  config->SetServerConfig(config->GetServerConfigVersion() + 1, "{}", 3600);
  bus_.Post(10023);
  EXPECT_NE(cache_.capacity(), 7u) << "back to the default";

  // After Uninit the cache no longer listens.
  const size_t listeners = bus_.ObserverCount(10014);
  cache_.Uninit();
  EXPECT_EQ(bus_.ObserverCount(10014), listeners - 1);
  cache_.Init();
}

TEST_F(CacheTest, PassingTheCapacityKeepsTheMostRecentlyUsedHalf) {
  cache_.set_capacity_for_testing(4);
  cache_.UpdateConversationList({C2C("a", 1), C2C("b", 2), C2C("c", 3), C2C("d", 4)});
  EXPECT_EQ(cache_.size(), 4u) << "at the capacity nothing is dropped";
  // A read of "a" makes it recent; "e" passes the capacity.
  Loaded read;
  cache_.GetConversationList({{1, "a"}}, Capture(&read));
  ASSERT_TRUE(read.done) << "a cached key is answered at once";
  cache_.UpdateConversationList({C2C("e", 5)});
  EXPECT_EQ(cache_.size(), 2u);
  EXPECT_EQ(cache_.GetCachedConversationList({{1, "a"}, {1, "e"}}).size(), 2u);
  env_.RunUntilIdle();
}

TEST_F(CacheTest, TheQueueIsBoundedAndUninitAnswersWhatWaits) {
  std::vector<Loaded> loads(ConversationCache::kMaxQueuedTasks + 1);
  for (auto& load : loads) cache_.GetConversationList({{1, "nobody"}}, Capture(&load));
  // The head waits for the table; the one beyond the bound is refused.
  EXPECT_TRUE(loads.back().done);
  EXPECT_EQ(loads.back().code, ConversationCache::kTooFrequentCode);
  EXPECT_FALSE(loads.front().done);

  cache_.Uninit();
  for (size_t i = 0; i + 1 < loads.size(); ++i) {
    ASSERT_TRUE(loads[i].done) << i;
    EXPECT_EQ(loads[i].code, ConversationCache::kInterruptedCode);
  }
  // The late table answer changes nothing.
  env_.RunUntilIdle();
  Drain();
  EXPECT_EQ(cache_.size(), 0u);
}

// Loads answer once each, in the order asked, one conversation at a time:
// a load that reads the table holds back the later loads of its key (also
// one of several keys that includes it), not those of other keys; a load
// made from inside an answer comes after every load of its key asked
// before it; an Uninit from inside an answer interrupts what still waits.
TEST_F(CacheTest, LoadsAnswerOnceInTheOrderAskedOneConversationAtATime) {
  storage_->InsertConversationList({C2C("dave", 7)}, true);
  Drain();
  cache_.UpdateConversationList({C2C("bob", 5), C2C("carol", 6)});
  std::vector<int> answered;
  std::vector<int32_t> codes;
  auto load = [&](std::vector<std::string> users, int id, std::function<void()> then = nullptr) {
    std::vector<im::ConversationKey> keys;
    for (const auto& user : users) keys.emplace_back(1, user);
    cache_.GetConversationList(
        keys, base::BindOnce(
                  [](std::vector<int>* answered, std::vector<int32_t>* codes, int id, std::function<void()> then,
                     int32_t code, const std::string&, const List&) {
                    answered->push_back(id);
                    codes->push_back(code);
                    if (then) then();
                  },
                  &answered, &codes, id, std::move(then)));
  };
  load({"dave"}, 0);
  load({"bob"}, 1);
  load({"dave"}, 2);
  load({"carol", "dave"}, 3);
  load({"carol"}, 4, [&] { load({"carol"}, 1000); });
  load({"bob"}, 5);
  EXPECT_EQ(answered, (std::vector<int>{1, 5})) << "loads of cached conversations wait for no read of another";
  ASSERT_TRUE(env_.RunUntil([&] { return answered.size() == 7; }));
  EXPECT_EQ(answered, (std::vector<int>{1, 5, 0, 2, 3, 4, 1000}));
  EXPECT_EQ(std::count(codes.begin(), codes.end(), 0), 7);

  // An Uninit from inside an answer: the rest is interrupted, each once.
  answered.clear();
  codes.clear();
  load({"nobody"}, 0, [&] { cache_.Uninit(); });
  for (int id = 1; id < 6; ++id) load({"nobody"}, id);
  load({"bob", "nobody"}, 6);
  ASSERT_TRUE(env_.RunUntil([&] { return answered.size() == 7; }));
  env_.RunUntilIdle();
  Drain();
  ASSERT_EQ(answered, (std::vector<int>{0, 1, 2, 3, 4, 5, 6}));
  for (int id = 0; id < 7; ++id) {
    EXPECT_EQ(codes[static_cast<size_t>(id)], id == 0 ? 0 : ConversationCache::kInterruptedCode) << id;
  }
}

// A load whose profiles are being fetched holds back the later loads of
// its own conversation only: a cached conversation and one read from the
// table meanwhile are answered, and the held conversation's loads answer,
// in order, once its profiles come.
TEST_F(CacheTest, AProfileFetchHoldsBackOnlyTheLoadsOfItsConversation) {
  storage_->InsertConversationList({C2C("carol", 6), C2C("dave", 7)}, true);
  Drain();
  cache_.UpdateConversationList({C2C("bob", 5)});
  std::vector<std::string> answered;
  auto load = [&](const std::string& user) {
    cache_.GetConversationList({{1, user}}, base::BindOnce(
                                                [](std::vector<std::string>* answered, std::string user, int32_t code,
                                                   const std::string&, const List& list) {
                                                  EXPECT_EQ(code, 0);
                                                  EXPECT_EQ(list.size(), 1u);
                                                  answered->push_back(user);
                                                },
                                                &answered, user));
  };
  providers_.hold = true;
  load("carol");
  ASSERT_TRUE(env_.RunUntil([&] { return !providers_.held.empty(); }));
  load("carol");
  providers_.hold = false;
  load("bob");
  load("dave");
  ASSERT_TRUE(env_.RunUntil([&] { return answered.size() == 2; }));
  env_.RunUntilIdle();
  EXPECT_EQ(answered, (std::vector<std::string>{"bob", "dave"}));
  providers_.Release();
  ASSERT_TRUE(env_.RunUntil([&] { return answered.size() == 4; }));
  EXPECT_EQ(answered, (std::vector<std::string>{"bob", "dave", "carol", "carol"}));
  EXPECT_EQ(cache_.size(), 3u);
}

// Uninit answers what waits with 7009; an answer that asks the cache for
// another load (the messaging side waiting for a conversation at logout)
// is answered the same way, and the next session's loads are answered.
TEST_F(CacheTest, ALoadAskedFromAnAnswerOfUninitEndsWithItAndTheNextSessionLoads) {
  storage_->InsertConversationList({C2C("bob", 5)}, true);
  Drain();
  Loaded again;
  int again_answers = 0;
  int32_t first_code = -1;
  // The first load waits for the table when the session ends.
  cache_.GetConversationList(
      {{1, "nobody"}},
      base::BindOnce(
          [](ConversationCache* cache, Loaded* again, int* answers, int32_t* first_code, int32_t code,
             const std::string&, const List&) {
            *first_code = code;
            cache->GetConversationList({{1, "bob"}}, base::BindOnce(
                                                         [](Loaded* out, int* answers, int32_t code,
                                                            const std::string&, const List& list) {
                                                           ++*answers;
                                                           out->done = true;
                                                           out->code = code;
                                                           out->list = list;
                                                         },
                                                         again, answers));
          },
          &cache_, &again, &again_answers, &first_code));
  cache_.Uninit();
  EXPECT_EQ(first_code, ConversationCache::kInterruptedCode);
  env_.RunUntilIdle();
  Drain();
  EXPECT_EQ(again_answers, 1);
  EXPECT_EQ(again.code, ConversationCache::kInterruptedCode);

  cache_.Init();
  Loaded next;
  cache_.GetConversationList({{1, "bob"}}, Capture(&next));
  ASSERT_TRUE(env_.RunUntil([&] { return next.done; })) << "the next session's load never answered";
  EXPECT_EQ(next.code, 0);
  ASSERT_EQ(next.list.size(), 1u);
  EXPECT_EQ(next.list[0]->GetConversationKey().conversation_id, "bob");
  env_.RunUntilIdle();
  EXPECT_EQ(again_answers, 1);
}

TEST_F(CacheTest, ALoadOfTheLastSessionEndingAfterTheNextLoginChangesNothing) {
  storage_->InsertConversationList({C2C("bob", 5), C2C("carol", 6)}, true);
  Drain();
  // The first user's load waits for its profiles when the session ends.
  providers_.hold = true;
  Loaded old_load;
  cache_.GetConversationList({{1, "bob"}}, Capture(&old_load));
  ASSERT_TRUE(env_.RunUntil([&] { return !providers_.held.empty(); }));
  cache_.Uninit();
  ASSERT_TRUE(old_load.done);
  EXPECT_EQ(old_load.code, ConversationCache::kInterruptedCode);

  // The next user's load reaches the same step; then both answers arrive,
  // the old one first.
  cache_.Init();
  const size_t old_answers = providers_.held.size();
  Loaded new_load;
  int new_answers = 0;
  cache_.GetConversationList({{1, "carol"}}, base::BindOnce(
                                                 [](Loaded* out, int* count, int32_t code, const std::string&,
                                                    const List& list) {
                                                   ++*count;
                                                   out->done = true;
                                                   out->code = code;
                                                   out->list = list;
                                                 },
                                                 &new_load, &new_answers));
  ASSERT_TRUE(env_.RunUntil([&] { return providers_.held.size() > old_answers; }));
  providers_.hold = false;
  providers_.Release();
  ASSERT_TRUE(env_.RunUntil([&] { return new_load.done; }));
  env_.RunUntilIdle();

  EXPECT_EQ(new_answers, 1);
  EXPECT_EQ(new_load.code, 0);
  ASSERT_EQ(new_load.list.size(), 1u);
  EXPECT_EQ(new_load.list[0]->GetConversationKey().conversation_id, "carol");
  EXPECT_TRUE(cache_.GetCachedConversationList({{1, "bob"}}).empty()) << "the last user's conversation was cached";
}

}  // namespace
}  // namespace conversation_test
