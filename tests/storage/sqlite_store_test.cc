#include "core/storage/sqlite/sqlite_store.h"

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "platform/base/file_util.h"
#include "storage/fault_vfs.h"
#include "storage/store_test_util.h"
#include "testing/support/temp_dir.h"

namespace {

using base::Value;

std::string Column(const Value& row, const char* key) {
  const std::string* s = row.FindStringKey(key);
  return s ? *s : std::string("<absent>");
}

std::string RunSqliteCli(const std::string& path) {
  std::string cmd = "sqlite3 -readonly '" + path + "' 'select count(*) from sqlite_master;' 2>&1";
  std::string out;
  if (FILE* p = popen(cmd.c_str(), "r")) {
    char buf[256];
    while (size_t n = fread(buf, 1, sizeof(buf), p)) out.append(buf, n);
    pclose(p);
  }
  return out;
}

// One storage run under every setup: plain, and each cipher type (with the
// derived key and with a key of the app's).
TEST(SqliteStoreTest, RoundTripUnderEverySetup) {
  StoreSetup setup;
  do {
    SCOPED_TRACE(setup.Describe());
    nerova::testing::TempDir dir;
    const std::string path = dir.Child("im.db");
    {
      SqliteStore store;
      store.SetEncryption(setup.encryption());
      ASSERT_TRUE(store.Open(path, 1400000000, "alice", nullptr, false));
      ASSERT_TRUE(store.Execute("create table t(id integer primary key, a, b, c, d, e);", true));
      Value rows(Value::Type::LIST);
      for (int i = 0; i < 300; ++i) {
        Value row(Value::Type::LIST);
        row.Append(std::string("text\0with nul ", 14) + std::to_string(i));
        row.Append(uint32_t{0x80000000u} + static_cast<uint32_t>(i));
        row.Append(Value(Value::BlobStorage{}));
        row.Append(Value(Value::Type::NONE));
        row.Append(int32_t{-1});
        rows.Append(std::move(row));
      }
      ASSERT_TRUE(store.AdvanceExecute("insert into t(a, b, c, d, e) values (?, ?, ?, ?, ?);", rows));
      store.CommitTransaction();
      ASSERT_TRUE(base::PathExists(path + "-wal"));
      if (setup.enciphered()) {
        EXPECT_FALSE(FileContains(path + "-wal", "SQLite format 3"));
        EXPECT_FALSE(FileContains(path + "-wal", "with nul"));
        const std::string wal_copy = dir.Child("wal-copy.db");
        std::filesystem::copy_file(path + "-wal", wal_copy);
        EXPECT_NE(RunSqliteCli(wal_copy).find("file is not a database"), std::string::npos);
      } else {
        EXPECT_TRUE(FileContains(path + "-wal", "with nul"));
      }
    }
    // The closed store keeps its log and shared-memory files for the next
    // open to reuse, the log emptied by the last checkpoint: none of the
    // rows stays in it, and the next open has no frames to read back.
    EXPECT_EQ(base::GetFileSize(path + "-wal").value_or(-1), 0);
    EXPECT_TRUE(base::PathExists(path + "-shm"));
    if (setup.enciphered()) {
      EXPECT_FALSE(FileContains(path, "SQLite format 3"));
      // Another program must not touch the originals: a plain SQLite that
      // cannot read the log would checkpoint it away on close.
      const std::string copy = dir.Child("copy.db");
      std::filesystem::copy_file(path, copy);
      EXPECT_NE(RunSqliteCli(copy).find("file is not a database"), std::string::npos);
    } else {
      EXPECT_TRUE(FileContains(path, "SQLite format 3"));
    }
    SqliteStore store;
    store.SetEncryption(setup.encryption());
    ASSERT_TRUE(store.Open(path, 1400000000, "alice", nullptr, false));
    Value out(Value::Type::LIST);
    Value key(Value::Type::LIST);
    key.Append(uint32_t{0x80000000u} + 7);
    ASSERT_TRUE(store.AdvanceSelect("select * from t where b = ?;", key, &out));
    ASSERT_EQ(out.GetList().size(), 1u);
    const Value& row = out.GetList()[0];
    EXPECT_EQ(Column(row, "a"), std::string("text\0with nul 7", 15));
    EXPECT_EQ(row.FindUint64Key("b"), uint64_t{0x80000007u});
    ASSERT_TRUE(row.FindBlobKey("c"));
    EXPECT_TRUE(row.FindBlobKey("c")->empty());
    EXPECT_EQ(row.FindKey("d"), nullptr);
    EXPECT_EQ(row.FindUint64Key("e"), UINT64_MAX);
  } while (setup.Next());
}

TEST(SqliteStoreTest, WrongKeyOrTypeFailsCleanlyAndIsNotCorruption) {
  StoreSetup setup;
  setup.Next();  // the first enciphered setup
  do {
    SCOPED_TRACE(setup.Describe());
    nerova::testing::TempDir dir;
    const std::string path = dir.Child("im_pro.db");
    {
      SqliteStore store;
      store.SetEncryption(setup.encryption());
      ASSERT_TRUE(store.Open(path, 1, "u", nullptr, false));
      ASSERT_TRUE(store.Execute("create table t(a); insert into t values (1);", false));
    }
    auto corrupt = std::make_shared<DatabaseCorruptInfo>();
    int reports = 0;
    corrupt->on_corrupt = [&](int, const std::string&, const std::string&, uint64_t) { ++reports; };
    // Not type 0: a plain open, which has no key to be wrong, takes such a
    // header for damage (the service never opens a "_pro" file plain).
    for (DatabaseEncryption other : {DatabaseEncryption{setup.encryption().type, "another key 0123456"},
                                     DatabaseEncryption{setup.encryption().type == 4 ? 2u : 4u, ""}}) {
      SqliteStore store;
      store.SetEncryption(other);
      EXPECT_FALSE(store.Open(path, 1, "u", corrupt, false));
      EXPECT_FALSE(store.IsOpen());
    }
    EXPECT_EQ(reports, 0);
    EXPECT_EQ(corrupt->corrupt_count, 0u);
    SqliteStore store;
    store.SetEncryption(setup.encryption());
    ASSERT_TRUE(store.Open(path, 1, "u", nullptr, false));
    Value out(Value::Type::LIST);
    ASSERT_TRUE(store.Select("select a from t;", &out));
    EXPECT_EQ(out.GetList().size(), 1u);
  } while (setup.Next());
}

TEST(SqliteStoreTest, CorruptFileAtTheLimitIsMovedAsideAndRecreated) {
  struct Damage {
    size_t from, to;  // bytes overwritten
    int code;         // what SQLite reports
  };
  // A valid header whose schema page is garbage: SQLite reports corruption.
  // A header it does not take for a database: for a plain file, which has no
  // key that could be wrong, that is damage too, and no later open gets past
  // it.
  for (const Damage& damage : {Damage{100, 1024, 11}, Damage{0, 100, 26}}) {
    SCOPED_TRACE(damage.code);
    nerova::testing::TempDir dir;
    const std::string path = dir.Child("im.db");
    {
      SqliteStore store;
      ASSERT_TRUE(store.Open(path, 1, "u", nullptr, false));
      ASSERT_TRUE(store.Execute("create table t(a); insert into t values (1);", false));
    }
    std::string bytes;
    ASSERT_TRUE(base::ReadFileToString(path, &bytes));
    for (size_t i = damage.from; i < damage.to; ++i) bytes[i] = static_cast<char>(0xA5);
    ASSERT_TRUE(base::WriteFile(path, bytes));
    ASSERT_TRUE(base::WriteFile(path + "-wal", "stale"));

    auto corrupt = std::make_shared<DatabaseCorruptInfo>();
    corrupt->corrupt_count = 2;
    corrupt->corrupt_limit = 3;
    std::vector<std::string> events;
    corrupt->on_corrupt = [&](int code, const std::string&, const std::string& p, uint64_t count) {
      events.push_back("corrupt " + std::to_string(code) + " " + std::to_string(count));
      EXPECT_EQ(p, path);
    };
    corrupt->on_open_succeeded = [&] { events.push_back("reset"); };
    SqliteStore store;
    ASSERT_TRUE(store.Open(path, 1, "u", corrupt, false));
    EXPECT_EQ(events, (std::vector<std::string>{"corrupt " + std::to_string(damage.code) + " 3", "reset"}));
    std::string kept;
    ASSERT_TRUE(base::ReadFileToString(path + ".corrupt", &kept));
    EXPECT_EQ(kept, bytes);
    EXPECT_TRUE(base::PathExists(path + ".corrupt-wal"));
    Value out(Value::Type::LIST);
    EXPECT_TRUE(store.Select("select count(*) as n from sqlite_master;", &out));
    EXPECT_EQ(out.GetList()[0].FindUint64Key("n"), 0u);
  }
}

TEST(SqliteStoreTest, TransactionBatchingAndBatches) {
  nerova::testing::TempDir dir;
  auto timer = std::make_unique<ManualCommitTimer>();
  ManualCommitTimer* t = timer.get();
  SqliteStore store(std::move(timer));
  ASSERT_TRUE(store.Open(dir.Child("m.db"), 1, "u", nullptr, false));
  EXPECT_TRUE(store.Open(dir.Child("m.db"), 1, "u", nullptr, false));  // already open: nothing
  ASSERT_TRUE(store.Execute("create table t(k primary key, v);", true));
  EXPECT_TRUE(store.in_transaction());
  EXPECT_EQ(t->delay_ms, SqliteStore::kCommitDelayMs);

  // A batch of three rows runs the statement three times.
  Value rows(Value::Type::LIST);
  for (int i = 0; i < 3; ++i) {
    Value r(Value::Type::LIST);
    r.Append(int32_t{i % 2});
    r.Append(int32_t{i});
    rows.Append(std::move(r));
  }
  ASSERT_TRUE(store.AdvanceExecute("insert or replace into t(k, v) values (?, ?);", rows));
  Value out(Value::Type::LIST);
  ASSERT_TRUE(store.Select("select changes() as c, total_changes() as tc, count(*) as n from t;", &out));
  EXPECT_EQ(out.GetList()[0].FindUint64Key("tc"), 3u);
  EXPECT_EQ(out.GetList()[0].FindUint64Key("n"), 2u);

  // A failing statement leaves the transaction open and the earlier rows in.
  EXPECT_FALSE(store.Execute("insert into missing values (1);", true));
  EXPECT_TRUE(store.in_transaction());
  // "vacuum" cannot run in a transaction: the open one commits first.
  EXPECT_TRUE(store.Execute("vacuum;", false));
  EXPECT_FALSE(store.in_transaction());
  EXPECT_TRUE(t->stopped);

  ASSERT_TRUE(store.Execute("insert into t values (9, 9);", true));
  ASSERT_TRUE(t->Fire());
  EXPECT_FALSE(store.in_transaction());
  SqliteStore reader;
  ASSERT_TRUE(reader.Open(dir.Child("m.db"), 1, "u", nullptr, false));
  Value n(Value::Type::LIST);
  ASSERT_TRUE(reader.Select("select count(*) as n from t;", &n));
  EXPECT_EQ(n.GetList()[0].FindUint64Key("n"), 3u);
}

TEST(SqliteStoreTest, ClosedStoreRefusesStatements) {
  SqliteStore store;
  Value rows(Value::Type::LIST);
  EXPECT_FALSE(store.Execute("select 1;", false));
  EXPECT_FALSE(store.Select("select 1;", &rows));
  EXPECT_FALSE(store.AdvanceSelect("select 1;", Value(Value::Type::LIST), &rows));
  EXPECT_TRUE(store.GetTableColumn("t").empty());
  std::set<std::string> names;
  EXPECT_FALSE(store.SchemaNames(&names));
  EXPECT_FALSE(store.HasColumn("t", "a"));
  store.BeginTransaction();
  EXPECT_FALSE(store.in_transaction());
}

// The names an open read serve the checks right after it; any statement run
// since (a write, a read that changes the schema) makes them read again.
TEST(SqliteStoreTest, SchemaNamesAndColumnsFollowEveryChangeAfterTheOpen) {
  nerova::testing::TempDir dir;
  {
    SqliteStore store;
    ASSERT_TRUE(store.Open(dir.Child("m.db"), 1, "u", nullptr, false));
    std::set<std::string> names;
    ASSERT_TRUE(store.SchemaNames(&names));
    EXPECT_TRUE(names.empty());
    ASSERT_TRUE(store.Execute("create table t(a INTEGER, b BLOB);create index t_a on t(a);", false));
  }
  SqliteStore store;
  ASSERT_TRUE(store.Open(dir.Child("m.db"), 1, "u", nullptr, false));
  std::set<std::string> names = {"stale"};
  ASSERT_TRUE(store.SchemaNames(&names));
  EXPECT_EQ(names, (std::set<std::string>{"t", "t_a"}));
  EXPECT_TRUE(store.HasColumn("t", "a"));
  EXPECT_TRUE(store.HasColumn("t", "B"));
  EXPECT_FALSE(store.HasColumn("t", "c"));
  EXPECT_FALSE(store.HasColumn("t_a", "a"));
  EXPECT_FALSE(store.HasColumn("missing", "a"));

  ASSERT_TRUE(store.Execute("create table u(x);", true));
  ASSERT_TRUE(store.SchemaNames(&names));
  EXPECT_EQ(names, (std::set<std::string>{"t", "t_a", "u"}));
  ASSERT_TRUE(store.Read("alter table t add c TEXT;", Value(), nullptr));
  EXPECT_TRUE(store.HasColumn("t", "c"));
  ASSERT_TRUE(store.Read("drop index t_a;", Value(), nullptr));
  ASSERT_TRUE(store.SchemaNames(&names));
  EXPECT_EQ(names, (std::set<std::string>{"t", "u"}));
}

TEST(SqliteStoreTest, TableColumnsOnlyForPlainNames) {
  nerova::testing::TempDir dir;
  SqliteStore store;
  ASSERT_TRUE(store.Open(dir.Child("m.db"), 1, "u", nullptr, false));
  ASSERT_TRUE(store.Execute("create table t(a INTEGER, b BLOB);", false));
  auto columns = store.GetTableColumn("t");
  EXPECT_EQ(columns, (std::map<std::string, std::string>{{"a", "INTEGER"}, {"b", "BLOB"}}));
  EXPECT_TRUE(store.GetTableColumn("t); drop table t; --").empty());
  EXPECT_EQ(store.GetTableColumn("t").size(), 2u);
}

// A process killed in the middle of a transaction loses that transaction and
// nothing that was committed before it, enciphered or plain.
// Two stores of one user: the first one's commit puts the second one's
// rows on disk first, whatever ends the first one's transaction.
TEST(SqliteStoreTest, BeforeCommitRunsFirstWhateverEndsTheTransaction) {
  nerova::testing::TempDir dir;
  auto count_in = [](const std::string& path) -> uint64_t {
    SqliteStore reader;
    if (!reader.Open(path, 1, "u", nullptr, false)) return 99;
    Value out(Value::Type::LIST);
    if (!reader.Select("select count(*) as n from t;", &out)) return 98;
    return out.GetList()[0].FindUint64Key("n").value_or(97);
  };
  const std::string first_path = dir.Child("first.db");
  const std::string second_path = dir.Child("second.db");
  auto first_timer = std::make_unique<ManualCommitTimer>();
  ManualCommitTimer* fire_first = first_timer.get();
  SqliteStore first(std::move(first_timer));
  SqliteStore second(std::make_unique<ManualCommitTimer>());
  ASSERT_TRUE(first.Open(first_path, 1, "u", nullptr, false));
  ASSERT_TRUE(second.Open(second_path, 1, "u", nullptr, false));
  ASSERT_TRUE(first.Execute("create table t(k);", false));
  ASSERT_TRUE(second.Execute("create table t(k);", false));
  std::vector<uint64_t> first_rows_on_disk_before;
  first.SetBeforeCommit([&] {
    first_rows_on_disk_before.push_back(count_in(first_path));
    return second.CommitTransaction();
  });

  enum class End { kTimer, kExplicit, kStatementOutside, kClose };
  for (End end : {End::kTimer, End::kExplicit, End::kStatementOutside, End::kClose}) {
    SCOPED_TRACE(static_cast<int>(end));
    const uint64_t before = count_in(second_path);
    ASSERT_TRUE(second.Execute("insert into t values (1);", true));
    ASSERT_TRUE(first.Execute("insert into t values (1);", true));
    const uint64_t first_before = count_in(first_path);
    switch (end) {
      case End::kTimer: ASSERT_TRUE(fire_first->Fire()); break;
      case End::kExplicit: first.CommitTransaction(); break;
      case End::kStatementOutside: ASSERT_TRUE(first.Execute("select 1;", false)); break;
      case End::kClose: first.Close(); break;
    }
    EXPECT_EQ(count_in(second_path), before + 1);
    EXPECT_EQ(count_in(first_path), first_before + 1);
    // The second store's rows went first: the first one's were not yet there.
    ASSERT_FALSE(first_rows_on_disk_before.empty());
    EXPECT_EQ(first_rows_on_disk_before.back(), first_before);
  }
}

TEST(SqliteStoreTest, KilledMidTransactionKeepsEveryCommittedRow) {
  for (uint32_t type : {0u, 4u, 1u}) {
    SCOPED_TRACE(type);
    nerova::testing::TempDir dir;
    const std::string path = dir.Child("msg_0.db");
    int ready[2];
    ASSERT_EQ(pipe(ready), 0);
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      close(ready[0]);
      SqliteStore store;
      store.SetEncryption({type, ""});
      if (!store.Open(path, 7, "bob", nullptr, false)) _exit(1);
      store.Execute("create table m(id integer primary key, body);", false);
      for (int batch = 0; batch < 20; ++batch) {
        Value rows(Value::Type::LIST);
        for (int i = 0; i < 50; ++i) {
          Value r(Value::Type::LIST);
          r.Append(std::string(200, static_cast<char>('a' + batch % 26)));
          rows.Append(std::move(r));
        }
        store.AdvanceExecute("insert into m(body) values (?);", rows);
        store.CommitTransaction();
      }
      Value rows(Value::Type::LIST);
      for (int i = 0; i < 500; ++i) {
        Value r(Value::Type::LIST);
        r.Append(std::string(200, 'z'));
        rows.Append(std::move(r));
      }
      store.AdvanceExecute("insert into m(body) values (?);", rows);  // never committed
      char c = 1;
      if (write(ready[1], &c, 1) != 1) _exit(2);
      for (;;) pause();
    }
    close(ready[1]);
    char c = 0;
    ASSERT_EQ(read(ready[0], &c, 1), 1);
    close(ready[0]);
    kill(child, SIGKILL);
    int status = 0;
    waitpid(child, &status, 0);
    ASSERT_TRUE(WIFSIGNALED(status));
    ASSERT_TRUE(base::PathExists(path + "-wal"));

    if (type != 0) {
      // A wrong key after the crash must not throw the log away.
      SqliteStore wrong;
      wrong.SetEncryption({type, "a different key 012345"});
      EXPECT_FALSE(wrong.Open(path, 7, "bob", nullptr, false));
    }
    SqliteStore store;
    store.SetEncryption({type, ""});
    ASSERT_TRUE(store.Open(path, 7, "bob", nullptr, false));
    Value out(Value::Type::LIST);
    ASSERT_TRUE(store.Select("select count(*) as n, sum(body like 'z%') as z from m;", &out));
    EXPECT_EQ(out.GetList()[0].FindUint64Key("n"), 1000u);
    EXPECT_EQ(out.GetList()[0].FindUint64Key("z"), 0u);
  }
}

// The keys of table t as a fresh connection reads them from the file.
std::vector<std::string> KeysOnDisk(const std::string& path) {
  SqliteStore reader;
  std::vector<std::string> keys;
  Value out(Value::Type::LIST);
  if (!reader.Open(path, 1, "u", nullptr, false) || !reader.Select("select k from t order by rowid;", &out)) {
    return {"<unreadable>"};
  }
  for (const Value& row : out.GetList()) keys.push_back(Column(row, "k"));
  return keys;
}

bool InsertKey(SqliteStore* store, const std::string& key, size_t body_bytes = 10) {
  Value values(Value::Type::LIST);
  values.Append(key);
  values.Append(std::string(body_bytes, 'b'));
  return store->AdvanceExecute("insert into t(k, body) values (?, ?);", std::move(values));
}

// Writes answered as run stay when SQLite loses their transaction by itself:
// a later statement that meets a full disk, or a commit whose log write
// fails, rolls all of it back, and the store runs them again in a new
// transaction. When that fails too the loss is reported, once, by the next
// commit that reports.
TEST(SqliteStoreTest, WritesOfATransactionSqliteLostRunAgain) {
  FaultVfs& vfs = FaultVfs::Get();
  enum class Fault { kFullDiskInAStatement, kCommitFailsOnce, kTimersCommitFailsTwice };
  for (Fault fault : {Fault::kFullDiskInAStatement, Fault::kCommitFailsOnce, Fault::kTimersCommitFailsTwice}) {
    SCOPED_TRACE(static_cast<int>(fault));
    nerova::testing::TempDir dir;
    const std::string path = dir.Child("msg_0.db");
    auto timer = std::make_unique<ManualCommitTimer>();
    ManualCommitTimer* fire = timer.get();
    SqliteStore store(std::move(timer));
    ASSERT_TRUE(store.Open(path, 1, "u", nullptr, false));
    ASSERT_TRUE(store.Execute("create table t(k text, body blob);", false));
    ASSERT_TRUE(InsertKey(&store, "a"));
    ASSERT_TRUE(InsertKey(&store, "b"));
    std::vector<std::string> expected = {"a", "b"};
    switch (fault) {
      case Fault::kFullDiskInAStatement: {
        // A few free pages: the large row does not fit, and SQLite, which
        // keeps no statement journal for a one-row insert, rolls the whole
        // transaction back.
        Value pages(Value::Type::LIST);
        ASSERT_TRUE(store.Select("PRAGMA page_count;", &pages));
        const uint64_t count = pages.GetList()[0].FindUint64Key("page_count").value_or(0);
        ASSERT_TRUE(store.Execute("PRAGMA max_page_count = " + std::to_string(count + 4) + ";", true));
        EXPECT_FALSE(InsertKey(&store, "too large", 64 * 1024));
        EXPECT_FALSE(store.transaction_lost());
        ASSERT_TRUE(InsertKey(&store, "c"));
        expected.push_back("c");
        EXPECT_TRUE(store.CommitTransaction());
        break;
      }
      case Fault::kCommitFailsOnce:
        vfs.FailWrites("msg_0.db-wal", 1);
        EXPECT_TRUE(store.CommitTransaction());
        EXPECT_EQ(vfs.failed(), 1);
        break;
      case Fault::kTimersCommitFailsTwice:
        vfs.FailWrites("msg_0.db-wal", FaultVfs::kForever);
        ASSERT_TRUE(fire->Fire());
        EXPECT_GE(vfs.failed(), 2);
        vfs.Heal();
        EXPECT_TRUE(store.in_transaction() == false);
        // The loss no caller heard of yet: the next commit reports it, then
        // later writes commit as usual.
        EXPECT_FALSE(store.CommitTransaction());
        ASSERT_TRUE(InsertKey(&store, "c"));
        EXPECT_TRUE(store.CommitTransaction());
        expected = {"c"};
        break;
    }
    vfs.Heal();
    EXPECT_EQ(KeysOnDisk(path), expected);
    // The store goes on working after the fault.
    ASSERT_TRUE(InsertKey(&store, "d"));
    EXPECT_TRUE(store.CommitTransaction());
    expected.push_back("d");
    EXPECT_EQ(KeysOnDisk(path), expected);
  }
}

// A transaction whose only write failed keeps no copy of it, yet SQLite
// still writes the pages the failed statement touched at the commit: when
// that commit fails, nothing answered as run was lost, and the commit says
// so (it used to try a second commit with no transaction and report a
// loss).
TEST(SqliteStoreTest, AFailedCommitOfNoRecordedWritesLosesNothing) {
  FaultVfs& vfs = FaultVfs::Get();
  nerova::testing::TempDir dir;
  const std::string path = dir.Child("msg_0.db");
  SqliteStore store(std::make_unique<ManualCommitTimer>());
  ASSERT_TRUE(store.Open(path, 1, "u", nullptr, false));
  ASSERT_TRUE(store.Execute("create table t(k text unique, body blob);", false));
  ASSERT_TRUE(InsertKey(&store, "a"));
  ASSERT_TRUE(store.CommitTransaction());
  // The second row breaks the unique key: SQLite undoes the first row too.
  Value rows(Value::Type::LIST);
  for (const char* key : {"b", "a"}) {
    rows.Append(key);
    rows.Append("body");
  }
  EXPECT_FALSE(store.AdvanceExecute("insert into t(k, body) values (?, ?), (?, ?);", rows));
  ASSERT_TRUE(store.in_transaction());
  vfs.FailWrites("msg_0.db-wal", 1);
  EXPECT_TRUE(store.CommitTransaction());
  EXPECT_EQ(vfs.failed(), 1);
  vfs.Heal();
  EXPECT_FALSE(store.in_transaction());
  ASSERT_TRUE(InsertKey(&store, "c"));
  EXPECT_TRUE(store.CommitTransaction());
  EXPECT_EQ(KeysOnDisk(path), (std::vector<std::string>{"a", "c"}));
}

// The values a write hands over stay with the transaction until it is on
// disk (a commit that fails runs them again), then go to the releaser once,
// which frees them on the thread that made them.
TEST(SqliteStoreTest, TheJournalGivesItsValuesToTheReleaserOnceTheyAreOnDisk) {
  FaultVfs& vfs = FaultVfs::Get();
  nerova::testing::TempDir dir;
  const std::string path = dir.Child("msg_0.db");
  SqliteStore store(std::make_unique<ManualCommitTimer>());
  std::vector<size_t> released;
  store.SetValueReleaser([&released](std::vector<Value> values) { released.push_back(values.size()); });
  ASSERT_TRUE(store.Open(path, 1, "u", nullptr, false));
  ASSERT_TRUE(store.Execute("create table t(k text, body blob);", false));
  Value batch(Value::Type::LIST);
  for (const char* key : {"a", "b", "c"}) {
    Value row(Value::Type::LIST);
    row.Append(key);
    row.Append("body");
    batch.Append(std::move(row));
  }
  ASSERT_TRUE(store.AdvanceExecute("insert into t(k, body) values (?, ?);", std::move(batch)));
  ASSERT_TRUE(InsertKey(&store, "d"));
  EXPECT_TRUE(released.empty());
  vfs.FailWrites("msg_0.db-wal", 1);
  EXPECT_TRUE(store.CommitTransaction());
  EXPECT_EQ(vfs.failed(), 1);
  vfs.Heal();
  EXPECT_EQ(released, (std::vector<size_t>{2}));
  EXPECT_EQ(KeysOnDisk(path), (std::vector<std::string>{"a", "b", "c", "d"}));
}

// The copy of the open transaction's writes stays small: past its bound the
// transaction commits early, without waiting for the timer.
TEST(SqliteStoreTest, ALargeTransactionCommitsEarly) {
  nerova::testing::TempDir dir;
  const std::string path = dir.Child("msg_0.db");
  SqliteStore store(std::make_unique<ManualCommitTimer>());
  ASSERT_TRUE(store.Open(path, 1, "u", nullptr, false));
  ASSERT_TRUE(store.Execute("create table t(k text, body blob);", false));
  const size_t row_bytes = 64 * 1024;
  size_t rows = 0;
  while (store.in_transaction() || rows == 0) {
    ASSERT_TRUE(InsertKey(&store, std::to_string(rows), row_bytes));
    ++rows;
    ASSERT_LE(rows * row_bytes, 2 * SqliteStore::kJournalLimitBytes);
  }
  EXPECT_EQ(KeysOnDisk(path).size(), rows);
}

}  // namespace
