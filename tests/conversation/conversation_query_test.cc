/*
 * Checks the query that serves pages of conversations by filter and lookups by key. Rows come from
 * the storage, cached conversations from the delegate are laid over them, and the supplement adds
 * what the providers know before the callbacks run. The fixture acts as both delegates, so a test
 * stages the cache by filling a map and counts loaded results with a counter. Rows are inserted
 * and drained first, and the answers arrive once the test environment has been run.
 */
#include "core/conversation/query/conversation_query.h"

#include <gtest/gtest.h>

#include "conversation/conversation_test_env.h"
#include "conversation/fake_providers.h"
#include "core/conversation/query/conversation_info_supplement.h"
#include "core/storage/notify/notify_center.h"

namespace conversation_test {
namespace {

using List = std::vector<std::shared_ptr<im::Conversation>>;
using CacheMap = std::map<im::ConversationKey, std::shared_ptr<im::Conversation>>;

class QueryTest : public StorageTest, public ConversationQueryCacheDelegate, public ConversationQueryDelegate {
 protected:
  QueryTest() {
    supplement_->SetBriefUserInfoProvider(&providers_);
    supplement_->SetBriefGroupInfoProvider(&providers_);
    supplement_->SetMessageProvider(&providers_);
    supplement_->SetConversationStorage(storage_);
    query_.SetDelegate(this);
    query_.SetQueryResultDelegate(this);
    query_.SetConversationInfoSupplement(supplement_);
    query_.SetConversationStorage(storage_);
  }

  // Keys that are not cached are left out of the result instead of mapped to null. The returned
  // pointers refer to the cached objects themselves.
  CacheMap GetCachedConversationList(const std::vector<im::ConversationKey>& keys) override {
    CacheMap out;
    for (const auto& key : keys) {
      auto it = cache_.find(key);
      if (it != cache_.end()) out[key] = it->second;
    }
    return out;
  }
  // Counts loaded results and not callers, so requests that share a task raise it by one.
  void OnConversationListLoaded(const List&) override { ++loaded_; }

  ConversationQuery::FilterCallback Capture(Listed* out) { return CapturePage(out); }
  Listed Query(const im::ConversationListFilter& filter) {
    Listed out;
    query_.GetConversationList(filter, Capture(&out));
    return Wait(&out);
  }
  Listed Keys(const std::vector<im::ConversationKey>& keys, uint32_t supply, bool create) {
    Listed out;
    // The base class is named because the Capture declared above hides the base's version and
    // yields the callback type for pages.
    query_.GetConversationListByKeys(keys, supply, create, StorageTest::Capture(&out));
    return Wait(&out);
  }

  FakeProviders providers_;
  NotifyCenter bus_;
  // Its initializer takes the bus's address, so the bus has to be declared earlier.
  std::shared_ptr<ConversationInfoSupplement> supplement_ = std::make_shared<ConversationInfoSupplement>(&bus_);
  CacheMap cache_;
  int loaded_ = 0;
  // Declared last and so destroyed first, while the delegate's cache, the providers and the bus it
  // works with still exist.
  ConversationQuery query_;
};

TEST_F(QueryTest, IdenticalRequestsShareOneTaskAndGetTheirOwnCopies) {
  storage_->InsertConversationList({C2C("a", 2), C2C("b", 1)}, true);
  Drain();
  im::ConversationListFilter filter;
  filter.count = 1;
  Listed first, second;
  query_.GetConversationList(filter, Capture(&first));
  // Made before the environment runs again, so the first request is still waiting and this one can
  // join it.
  query_.GetConversationList(filter, Capture(&second));
  ASSERT_TRUE(env_.RunUntil([&] { return first.done && second.done; }));
  EXPECT_EQ(loaded_, 1);  // one table read, one result
  EXPECT_EQ(first.code, 0);
  EXPECT_EQ(first.message, "");
  EXPECT_EQ(Ids(first.list), std::vector<std::string>{"a"});
  EXPECT_EQ(Ids(second.list), std::vector<std::string>{"a"});
  EXPECT_NE(first.list[0].get(), second.list[0].get());
  // The cursor is the active time of the last conversation listed: "a" has 2. The page is not
  // finished because "b" with 1 is still below it.
  EXPECT_EQ(first.next_sequence, 2u);
  EXPECT_FALSE(first.is_finished);

  // A count of 0 is a valid request that ends the listing; its message is "OK", where the page
  // above had an empty one.
  filter.count = 0;
  Listed none = Query(filter);
  EXPECT_EQ(none.message, "OK");
  EXPECT_TRUE(none.is_finished);
}

// A caller may change what it was given: neither the callers still waiting
// nor a request made from inside a callback may see that change. One made
// while another caller still waits joins the task; one made from inside the
// last callback reads the table again.
TEST_F(QueryTest, RequestsMadeFromInsideCallbacksGetPagesOfTheirOwn) {
  // The 5 unread of "a" is the value to watch: a callback overwrites it with 99 in its own copy,
  // and the other callers must still read 5.
  storage_->InsertConversationList({C2C("a", 2, 5), C2C("b", 1)}, true);
  Drain();
  im::ConversationListFilter filter;
  filter.count = 1;
  Listed first, second, joined;
  query_.GetConversationList(
      filter, base::BindOnce(
                  [](ConversationQuery* query, const im::ConversationListFilter& filter, Listed* first,
                     Listed* joined, int32_t, const std::string&, List list, uint64_t, bool) {
                    // This callback stands in for the usual capture, so it has to set the done
                    // flag that the wait below looks at.
                    first->done = true;
                    list[0]->unread_message_count = 99;
                    first->list = std::move(list);
                    query->GetConversationList(filter, CapturePage(joined));
                  },
                  &query_, filter, &first, &joined));
  query_.GetConversationList(filter, Capture(&second));
  ASSERT_TRUE(env_.RunUntil([&] { return first.done && second.done && joined.done; }));
  // Still one load: the request made inside the first callback was served by the task the second
  // caller was waiting for.
  EXPECT_EQ(loaded_, 1);
  ASSERT_EQ(Ids(second.list), std::vector<std::string>{"a"});
  ASSERT_EQ(Ids(joined.list), std::vector<std::string>{"a"});
  EXPECT_EQ(second.list[0]->unread_message_count, 5u);
  EXPECT_EQ(joined.list[0]->unread_message_count, 5u);
  EXPECT_NE(second.list[0].get(), joined.list[0].get());

  Listed last, again;
  query_.GetConversationList(
      filter, base::BindOnce(
                  [](ConversationQuery* query, const im::ConversationListFilter& filter, Listed* last, Listed* again,
                     int32_t, const std::string&, List list, uint64_t, bool) {
                    last->done = true;
                    list[0]->unread_message_count = 99;
                    last->list = std::move(list);
                    query->GetConversationList(filter, CapturePage(again));
                  },
                  &query_, filter, &last, &again));
  ASSERT_TRUE(env_.RunUntil([&] { return last.done && again.done; }));
  // One load from the first half, one for the outer request here and one for the request made
  // inside its callback.
  EXPECT_EQ(loaded_, 3);  // the request from inside the last callback read anew
  ASSERT_EQ(Ids(again.list), std::vector<std::string>{"a"});
  EXPECT_EQ(again.list[0]->unread_message_count, 5u);
  EXPECT_NE(again.list[0].get(), last.list[0].get());
}

TEST_F(QueryTest, CacheOverlayResortsAndMovesTheCursor) {
  storage_->InsertConversationList({C2C("a", 3), C2C("b", 2), C2C("c", 1)}, true);
  Drain();
  // The cached "c" is newer than its row: active time 9 instead of 1, and 4 unread.
  auto newer_c = C2C("c", 9, 4);
  cache_[im::ConversationKey(1, "c")] = newer_c;
  im::ConversationListFilter filter;
  filter.count = 10;
  Listed page = Query(filter);
  EXPECT_EQ(Ids(page.list), (std::vector<std::string>{"c", "a", "b"}));
  EXPECT_EQ(page.list[0]->unread_message_count, 4u);
  // The cursor follows the order after the overlay. The page ends with "b" at 2, whereas the rows
  // alone would have ended with "c" at 1.
  EXPECT_EQ(page.next_sequence, 2u);
}

TEST_F(QueryTest, EmptyTableAndFailedTableAreTold) {
  im::ConversationListFilter filter;
  filter.count = 10;
  Listed empty = Query(filter);
  EXPECT_EQ(empty.code, 0);
  // An empty table is a success with its own message, which sets it apart from the failed read
  // below, although both are finished.
  EXPECT_EQ(empty.message, "no conversation");
  EXPECT_TRUE(empty.is_finished);

  CloseDatabase();
  Listed failed = Query(filter);
  EXPECT_EQ(failed.code, Database::kFailure);
  EXPECT_TRUE(failed.is_finished);
  // Creation of missing conversations is switched on here, to show that a failed read does not
  // count as "not found".
  Listed keys = Keys({im::ConversationKey(1, "a")}, 7, true);
  EXPECT_EQ(keys.code, Database::kFailure);
  EXPECT_TRUE(keys.list.empty());  // no made-up empty conversations
  Listed pinned;
  query_.GetPinConversationList(StorageTest::Capture(&pinned));
  EXPECT_EQ(Wait(&pinned).code, Database::kFailure);
  OpenDatabase();
}

TEST_F(QueryTest, KeysWithMissingOnesAndWithoutSupply) {
  storage_->InsertConversationList({C2C("stored", 1)}, true);
  Drain();
  // The keys are asked in an order that differs from the result: the stored conversation leads,
  // and the two created ones follow by key. A created one reports that it does not exist locally.
  Listed read = Keys({im::ConversationKey(2, "zeta"), im::ConversationKey(1, "stored"), im::ConversationKey(1, "new")},
                     ConversationInfoSupplement::kSupplyAll, true);
  EXPECT_EQ(read.code, 0);
  EXPECT_EQ(read.message, "OK");
  EXPECT_EQ(Ids(read.list), (std::vector<std::string>{"stored", "new", "zeta"}));  // "1_new" < "2_zeta"
  EXPECT_FALSE(read.list[1]->IsLocalExist());

  providers_.hold = true;  // a supplement would wait: type 0 does not ask
  Listed plain = Keys({im::ConversationKey(1, "stored")}, 0, false);
  EXPECT_EQ(plain.code, 0);
  EXPECT_EQ(plain.list.size(), 1u);
  EXPECT_TRUE(providers_.held.empty());
  // An empty key list is refused as an invalid parameter and not answered with an empty success.
  EXPECT_EQ(Keys({}, 7, false).code, ConversationQuery::kInvalidParameterCode);
}

TEST_F(QueryTest, GroupNameIsResolvedFirst) {
  storage_->FreshConversationGroupList({{3, "work"}});
  auto member = Group("g", 2);
  // The row holds the group's ID while the filter gives its name, so "work" has to be turned into
  // 3 before rows can be matched.
  member->conversation_group_ids = {3};
  storage_->InsertConversationList({member, Group("other", 1)}, true);
  Drain();
  im::ConversationListFilter filter;
  filter.count = 10;
  filter.conversation_group_name = "work";
  Listed page = Query(filter);
  EXPECT_EQ(Ids(page.list), std::vector<std::string>{"g"});
  // The listed conversation carries the name that belongs to its stored group ID.
  EXPECT_EQ(page.list[0]->conversation_group_names, (std::set<std::string>{"work"}));
  filter.conversation_group_name = "nope";
  // An unknown group name is an error, so a caller can tell it from a group without conversations.
  EXPECT_EQ(Query(filter).code, ConversationStorage::kNotFoundCode);
}

TEST_F(QueryTest, UninitEndsRunningTasksAndLateAnswersAreDropped) {
  storage_->InsertConversationList({C2C("a", 1)}, true);
  Drain();
  providers_.hold = true;
  im::ConversationListFilter filter;
  filter.count = 10;
  Listed page;
  query_.GetConversationList(filter, Capture(&page));
  // A held question means the task has reached the supplement and now waits there, which is the
  // state Uninit has to end.
  ASSERT_TRUE(env_.RunUntil([&] { return !providers_.held.empty(); }));
  query_.Uninit();
  // Checked without running the environment again: the waiting callback has to run inside Uninit.
  ASSERT_TRUE(page.done);
  EXPECT_EQ(page.code, ConversationQuery::kInterruptedCode);
  EXPECT_EQ(page.message, "interrupt by uninit");
  EXPECT_TRUE(page.is_finished);
  // Clearing the flag makes a second run of the callback visible. The provider's reply is then
  // released after Uninit and must not reach the caller.
  page.done = false;
  providers_.Release();
  env_.RunUntilIdle();
  EXPECT_FALSE(page.done);
}

}  // namespace
}  // namespace conversation_test
