// IDStorage against a real main database in a temporary folder: the table
// "idcache" survives a reopen, lookups read it in bounded selects, bad rows
// are left out, and the memory cache stays bounded, keeping what was used
// last.
#include "core/engine/id/id_storage.h"

#include <gtest/gtest.h>

#include <memory>

#include "core/storage/database/database.h"
#include "platform/base/bind.h"
#include "testing/support/task_environment.h"
#include "testing/support/temp_dir.h"
#include "tests/engine/log_lines.h"

namespace {

constexpr uint32_t kAppId = 1400000000;

struct Lookup {
  bool done = false;
  int runs = 0;
  std::map<uint64_t, std::string> user_ids;
  std::map<std::string, uint64_t> tiny_ids;
  std::set<uint64_t> missing_tiny;
  std::set<std::string> missing_user;
};

class IDStorageTest : public ::testing::Test {
 protected:
  IDStorageTest() : db_(std::make_unique<Database>(std::make_shared<DefaultDatabaseEnvironment>())) { Reopen(); }

  // Closes the user's database files (when open) and opens them again, with
  // a fresh (empty) cache.
  void Reopen() {
    storage_.reset();
    bool closed = false;
    db_->Uninit(base::BindOnce([](bool* closed, int, const std::string&) { *closed = true; }, &closed));
    ASSERT_TRUE(env_.RunUntil([&] { return closed; }));
    bool opened = false;
    db_->Init(dir_.path(), kAppId, "alice", base::BindOnce([](bool* opened, int code, const std::string&) {
                *opened = code == 0;
              }, &opened));
    ASSERT_TRUE(env_.RunUntil([&] { return opened; }));
    storage_ = std::make_unique<IDStorage>(db_.get(), env_.GetMockTickClock());
  }

  Lookup ByTinyID(std::set<uint64_t> ids) {
    Lookup lookup;
    storage_->GetUserIDByTinyID(std::move(ids), base::BindOnce(
                                                    [](Lookup* l, std::map<uint64_t, std::string> result,
                                                       std::set<uint64_t> missing) {
                                                      l->done = true;
                                                      ++l->runs;
                                                      l->user_ids = std::move(result);
                                                      l->missing_tiny = std::move(missing);
                                                    },
                                                    &lookup));
    EXPECT_TRUE(env_.RunUntil([&] { return lookup.done; }));
    env_.RunUntilIdle();
    return lookup;
  }

  Lookup ByUserID(std::set<std::string> ids) {
    Lookup lookup;
    storage_->GetTinyIDByUserID(std::move(ids), base::BindOnce(
                                                    [](Lookup* l, std::map<std::string, uint64_t> result,
                                                       std::set<std::string> missing) {
                                                      l->done = true;
                                                      ++l->runs;
                                                      l->tiny_ids = std::move(result);
                                                      l->missing_user = std::move(missing);
                                                    },
                                                    &lookup));
    EXPECT_TRUE(env_.RunUntil([&] { return lookup.done; }));
    env_.RunUntilIdle();
    return lookup;
  }

  // Runs a statement with bound values and waits for it.
  void Execute(const std::string& sql, base::Value values) {
    bool done = false;
    db_->AdvanceExecuteOne(sql, std::move(values),
                           base::BindOnce([](bool* done, int, const std::string&) { *done = true; }, &done), false);
    ASSERT_TRUE(env_.RunUntil([&] { return done; }));
  }

  static std::map<uint64_t, std::string> Pairs(uint64_t first, size_t count) {
    std::map<uint64_t, std::string> pairs;
    for (size_t i = 0; i < count; ++i) pairs[first + i] = "user" + std::to_string(first + i);
    return pairs;
  }

  base::test::TaskEnvironment env_;
  nerova::testing::TempDir dir_;
  std::unique_ptr<Database> db_;
  std::unique_ptr<IDStorage> storage_;
};

TEST_F(IDStorageTest, SavedPairsSurviveAReopenAndANewTinyIDReplacesTheOldRow) {
  storage_->Save({{10001, "ann"}, {10002, "bob"}});
  EXPECT_TRUE(storage_->IsCachedTinyID(10001));
  storage_->Save({{10009, "ann"}});  // ann's tiny ID changed
  ByTinyID({10001});                 // orders after the writes on the database thread
  Reopen();
  ASSERT_EQ(storage_->cache_size(), 0u);

  Lookup by_tiny = ByTinyID({10001, 10002, 10009, 10003});
  EXPECT_EQ(by_tiny.runs, 1);
  EXPECT_EQ(by_tiny.user_ids, (std::map<uint64_t, std::string>{{10002, "bob"}, {10009, "ann"}}));
  EXPECT_EQ(by_tiny.missing_tiny, (std::set<uint64_t>{10001, 10003}));
  // What the table gave is in the cache now.
  EXPECT_TRUE(storage_->IsCachedTinyID(10009));
  EXPECT_TRUE(storage_->IsCachedUserID("bob"));

  storage_->Clear();
  Lookup by_user = ByUserID({"ann", "bob", "zed"});
  EXPECT_EQ(by_user.tiny_ids, (std::map<std::string, uint64_t>{{"ann", 10009}, {"bob", 10002}}));
  EXPECT_EQ(by_user.missing_user, (std::set<std::string>{"zed"}));
}

TEST_F(IDStorageTest, LargeLookupsReadTheTableInBoundedSelects) {
  // More IDs than one select may name: a single statement of 1200 terms would
  // pass SQLite's expression depth, so only batching finds them all.
  storage_->Save(Pairs(20000, 1200));
  Reopen();
  std::set<uint64_t> wanted;
  for (uint64_t id = 20000; id < 21203; ++id) wanted.insert(id);
  Lookup lookup = ByTinyID(wanted);
  EXPECT_EQ(lookup.runs, 1);
  EXPECT_EQ(lookup.user_ids.size(), 1200u);
  EXPECT_EQ(lookup.user_ids[20999], "user20999");
  EXPECT_EQ(lookup.missing_tiny.size(), 3u);

  // A closed database answers with an error: the IDs stay missing, once.
  db_->Uninit(DatabaseCallback());
  storage_->Clear();
  Lookup closed = ByTinyID({20000});
  EXPECT_EQ(closed.runs, 1);
  EXPECT_TRUE(closed.user_ids.empty());
  EXPECT_EQ(closed.missing_tiny, (std::set<uint64_t>{20000}));
}

TEST_F(IDStorageTest, InvalidRowsAreLoggedAndLeftOut) {
  LogLines log;
  base::Value values(base::Value::Type::LIST);
  values.Append("");
  values.Append(uint64_t{10005});
  values.Append("carl");
  values.Append(uint64_t{42});
  Execute("insert into idcache (user_id, tiny_id) values (?, ?), (?, ?);", std::move(values));

  Lookup by_tiny = ByTinyID({10005});
  EXPECT_TRUE(by_tiny.user_ids.empty());
  Lookup by_user = ByUserID({"carl"});
  EXPECT_TRUE(by_user.tiny_ids.empty());
  EXPECT_EQ(by_user.missing_user, (std::set<std::string>{"carl"}));
  EXPECT_EQ(log.Count("wrong userid:"), 2);
  EXPECT_EQ(storage_->cache_size(), 0u);
}

TEST_F(IDStorageTest, TheCacheShrinksToTheMostRecentlyUsedHalf) {
  storage_->Save(Pairs(30000, 500));  // the oldest
  env_.AdvanceClock(base::Microseconds(10));
  storage_->Save(Pairs(40000, 500));
  env_.AdvanceClock(base::Microseconds(10));
  ByTinyID({30000, 30001, 30002});  // hit: now among the newest
  ASSERT_EQ(storage_->cache_size(), 1000u);

  env_.AdvanceClock(base::Microseconds(10));
  storage_->Save({{50000, "newest"}});  // the 1001st entry
  EXPECT_EQ(storage_->cache_size(), IDStorage::kEntriesKeptOnEviction);
  EXPECT_TRUE(storage_->IsCachedTinyID(50000));
  EXPECT_TRUE(storage_->IsCachedUserID("newest"));
  EXPECT_TRUE(storage_->IsCachedTinyID(30002));
  EXPECT_FALSE(storage_->IsCachedTinyID(30003));
  // Entries used at the same moment keep their tiny-ID order.
  EXPECT_TRUE(storage_->IsCachedTinyID(40000));
  EXPECT_TRUE(storage_->IsCachedTinyID(40495));
  EXPECT_FALSE(storage_->IsCachedTinyID(40496));
}

TEST_F(IDStorageTest, EntriesOfTheSameMomentAllCountForTheKeptHalf) {
  // Without a clock tick between them, 1001 entries still shrink to 500, not
  // to the one entry of that moment.
  storage_->Save(Pairs(60000, IDStorage::kMaxCacheEntries + 1));
  EXPECT_EQ(storage_->cache_size(), IDStorage::kEntriesKeptOnEviction);
  EXPECT_TRUE(storage_->IsCachedUserID("user60000"));
}

}  // namespace
