#include "core/storage/database/database.h"

#include <cstdio>
#include <thread>

#include <gtest/gtest.h>

#include "core/storage/database/database_write_batch.h"
#include "core/storage/schema/database_schema.h"
#include "core/storage/sql/sql_builders.h"
#include "core/storage/sqlite/sqlite_store.h"
#include "platform/base/bind.h"
#include "platform/base/file_util.h"
#include "storage/fault_vfs.h"
#include "testing/support/task_environment.h"
#include "testing/support/task_runner_hold.h"
#include "testing/support/temp_dir.h"

namespace {

using base::Value;

// The message table of the single-file stores that earlier versions kept.
constexpr char kOldMessageTable[] =
    "create table message(id INTEGER PRIMARY KEY AUTOINCREMENT, type INTEGER, sid VARCHAR(255), time INTEGER, "
    "is_self BOOLEAN, is_read BOOLEAN, status INTEGER, seq UNSIGNED BIG INT, rand UNSIGNED BIG INT, "
    "flag UNSIGNED BIG INT, sender VARCHAR(255), content BLOB);";

class FakeEnvironment : public DefaultDatabaseEnvironment {
 public:
  DatabaseSlimmingConfig GetSlimmingConfig() override { return slimming; }
  uint64_t GetMaxTaskExecutionMs() override { return max_task_ms; }
  void ReportEvent(int type, int code, const std::string& message, const std::string& extra,
                   uint64_t value) override {
    reports.push_back(std::to_string(type) + ":" + std::to_string(code));
  }
  DatabaseSlimmingConfig slimming;
  uint64_t max_task_ms = 200;
  std::vector<std::string> reports;
};

// Writes an old single-file store of |user| at |path|: the message table
// and what |tables| adds.
bool WriteOldStore(const std::string& path, const std::string& user, const std::string& tables) {
  SqliteStore old;
  return old.Open(path, 1, user, nullptr, false) && old.Execute(std::string(kOldMessageTable) + tables, false);
}

struct Answer {
  bool done = false;
  int code = -1;
  std::string message;
  Value rows;
};

class DatabaseTest : public ::testing::Test {
 protected:
  DatabaseTest() : env_(std::make_shared<FakeEnvironment>()), db_(std::make_unique<Database>(env_)) {}

  DatabaseCallback Done(Answer* a) {
    return base::BindOnce(
        [](Answer* a, int code, const std::string& message) {
          a->done = true;
          a->code = code;
          a->message = message;
        },
        a);
  }
  DatabaseSelectCallback Rows(Answer* a) {
    return base::BindOnce(
        [](Answer* a, int code, const std::string& message, Value rows) {
          a->done = true;
          a->code = code;
          a->message = message;
          a->rows = std::move(rows);
        },
        a);
  }
  Answer Wait(Answer* a) {
    EXPECT_TRUE(task_env_.RunUntil([a] { return a->done; }));
    return std::move(*a);
  }
  Answer InitUser(const std::string& user) {
    Answer a;
    db_->Init(dir_.path(), 1400000000, user, Done(&a));
    return Wait(&a);
  }

  base::test::TaskEnvironment task_env_;
  nerova::testing::TempDir dir_;
  std::shared_ptr<FakeEnvironment> env_;
  std::unique_ptr<Database> db_;
};

TEST_F(DatabaseTest, InitCreatesTheUsersFilesAndAnswersOnTheLogicThread) {
  Answer before;
  db_->Uninit(Done(&before));
  EXPECT_EQ(before.code, 0);
  EXPECT_EQ(before.message, "database is not inited");

  Answer q;
  db_->AdvanceSelect("select 1;", Value(Value::Type::LIST), Rows(&q), false);
  EXPECT_EQ(Wait(&q).message, "database is not inited");

  Answer a = InitUser("alice");
  ASSERT_EQ(a.code, 0);
  EXPECT_EQ(a.message, "success");
  const std::string user_dir = Database::UserDirectory(dir_.path(), 1400000000, "alice");
  EXPECT_EQ(user_dir, dir_.path() + "/1400000000_616c696365/");
  EXPECT_TRUE(base::PathExists(user_dir + "im.db"));
  EXPECT_TRUE(base::PathExists(user_dir + "msg_0.db"));
  EXPECT_EQ(InitUser("alice").message, "succ");  // already open

  // Another user: the first one's files close, the new ones open.
  ASSERT_EQ(InitUser("bob").code, 0);
  EXPECT_TRUE(base::PathExists(Database::UserDirectory(dir_.path(), 1400000000, "bob") + "im.db"));

  EXPECT_EQ(InitUser("../escape").code, Database::kInvalidParameter);
  Answer u;
  db_->Uninit(Done(&u));
  EXPECT_EQ(Wait(&u).message, "succ");
  EXPECT_FALSE(db_->IsInited());
}

// Uninit called while the open that Init posted has not run yet: the close
// still follows it, so nothing stays open and later requests are refused.
TEST_F(DatabaseTest, UninitRightAfterInitClosesWhatTheOpenOpens) {
  Answer opened;
  db_->Init(dir_.path(), 1400000000, "uma", Done(&opened));
  Answer closed;
  db_->Uninit(Done(&closed));
  EXPECT_EQ(Wait(&opened).code, 0);
  Answer c = Wait(&closed);
  EXPECT_EQ(c.code, 0);
  EXPECT_EQ(c.message, "succ");
  EXPECT_FALSE(db_->IsInited());
  Answer q;
  db_->AdvanceSelect("select 1;", Value(Value::Type::LIST), Rows(&q), false);
  EXPECT_EQ(Wait(&q).message, "database is not inited");

  // A failed open leaves nothing to close: the answer says so, as before
  // any Init.
  Answer refused = InitUser("../escape");
  EXPECT_EQ(refused.code, Database::kInvalidParameter);
  Answer again;
  db_->Uninit(Done(&again));
  EXPECT_EQ(Wait(&again).message, "database is not inited");
}

TEST_F(DatabaseTest, RequestsRunInOrderAndExecuteReportsFailures) {
  ASSERT_EQ(InitUser("alice").code, 0);
  Value row(Value::Type::DICTIONARY);
  row.SetIntKey("type", 1);
  row.SetStringKey("sid", "peer's id");
  row.SetIntKey("msg_unread", 3);
  Value params(Value::Type::LIST);
  std::string insert = DatabaseUtil::CreateAdvanceInsertSql("session", row, true, &params);
  Answer ins;
  db_->AdvanceExecuteOne(insert, std::move(params), Done(&ins), false);

  // A batch whose second statement fails still runs the third, and says so.
  Answer ex;
  std::vector<DatabaseStatement> batch;
  batch.push_back(DatabaseUtil::CreateUpdateSql("session", [] {
    Value f(Value::Type::DICTIONARY);
    f.SetIntKey("msg_unread", 5);
    return f;
  }(), Value(), ""));
  batch.push_back(DatabaseStatement("insert into missing_table values (1);"));
  batch.push_back(DatabaseStatement("update session set mark = 7;"));
  db_->Execute(std::move(batch), Done(&ex), false);

  Answer sel;
  Value cond(Value::Type::DICTIONARY);
  cond.SetStringKey("sid", "peer's id");
  db_->Select(DatabaseUtil::CreateSelectSql("session", cond, Value(), ""), Rows(&sel), false);

  Answer r1 = Wait(&ins);
  EXPECT_EQ(r1.code, 0);
  Answer r2 = Wait(&ex);
  EXPECT_EQ(r2.code, Database::kFailure);
  EXPECT_EQ(r2.message, "exec sql failed!");
  Answer r3 = Wait(&sel);
  ASSERT_EQ(r3.code, 0);
  ASSERT_EQ(r3.rows.GetList().size(), 1u);
  EXPECT_EQ(r3.rows.GetList()[0].FindUint64Key("msg_unread"), 5u);
  EXPECT_EQ(r3.rows.GetList()[0].FindUint64Key("mark"), 7u);

  Answer bad;
  db_->AdvanceSelect("select * from nowhere;", Value(Value::Type::LIST), Rows(&bad), true);
  EXPECT_EQ(Wait(&bad).code, Database::kFailure);
}

// Rows of separate things (units) written in one task each have their own
// outcome: a failed row costs only its own unit (whose later rows do not
// run); a failure that rolls the transaction back costs every unit, since
// the rows written before it went with it.
// A row that fails fails its own unit. One after which SQLite rolled the
// transaction back (here a trigger's rollback stands for an I/O error) fails
// its unit too; the rows before it, already run, run again and stay.
TEST_F(DatabaseTest, ExecuteUnitsAnswersEachUnitAndARollbackKeepsTheEarlierRows) {
  ASSERT_EQ(InitUser("alice").code, 0);
  Answer schema;
  db_->Execute({"create table parts (unit integer, part integer)",
                "create trigger fail_part before insert on parts when new.part = -1 begin "
                "select raise(fail, 'refused'); end",
                "create trigger lose_all before insert on parts when new.part = -2 begin "
                "select raise(rollback, 'disk i/o error'); end"},
               Done(&schema), true);
  ASSERT_EQ(Wait(&schema).code, 0);
  struct Case {
    const char* name;
    int failing_part;
    std::vector<bool> written;
    size_t rows_after;  // rows of the table once the units ran
  };
  const Case cases[] = {{"a row fails", -1, {true, false, true}, 2},
                        {"the transaction is lost", -2, {true, false, true}, 4}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Unit 1's second row follows its failing one.
    Value rows(Value::Type::LIST);
    for (auto [unit, part] : std::vector<std::pair<int, int>>{{0, 1}, {1, c.failing_part}, {1, 2}, {2, 3}}) {
      Value row(Value::Type::LIST);
      row.Append(unit);
      row.Append(part);
      rows.Append(std::move(row));
    }
    static const std::string* const kInsert = new std::string("insert into parts values (?, ?)");
    std::vector<DatabaseConstantStatement> statements;
    statements.push_back(DatabaseConstantStatement{kInsert, std::move(rows)});
    Answer a;
    std::vector<bool> written;
    db_->ExecuteUnits(std::move(statements), {0, 1, 1, 2}, 3,
                      base::BindOnce(
                          [](Answer* a, std::vector<bool>* out, int code, const std::string& message,
                             std::vector<bool> written) {
                            a->done = true;
                            a->code = code;
                            a->message = message;
                            *out = std::move(written);
                          },
                          &a, &written),
                      true);
    EXPECT_EQ(Wait(&a).code, Database::kFailure);
    EXPECT_EQ(written, c.written);
    Answer committed;
    db_->Commit(true, Done(&committed));
    Wait(&committed);
    Answer count;
    db_->AdvanceSelect("select unit from parts", Value(Value::Type::LIST), Rows(&count), true);
    EXPECT_EQ(Wait(&count).rows.GetList().size(), c.rows_after);
  }
}

// An explicit commit (the one a caller asks for before it tells the app a
// message is kept) puts both stores' open writes on disk: the rows of the
// message store and what the main store says of them.
TEST_F(DatabaseTest, ACommitPutsBothStoresOnDisk) {
  ASSERT_EQ(InitUser("alice").code, 0);
  const std::string user_dir = Database::UserDirectory(dir_.path(), 1400000000, "alice");
  auto count_in = [](const std::string& path, const std::string& table) -> uint64_t {
    SqliteStore reader;
    if (!reader.Open(path, 1400000000, "alice", nullptr, false)) return 99;
    Value out(Value::Type::LIST);
    if (!reader.Select("select count(*) as n from " + table + ";", &out)) return 98;
    return out.GetList()[0].FindUint64Key("n").value_or(97);
  };
  // The tables the open made reach the disk first.
  Answer schema;
  db_->Commit(true, Done(&schema));
  ASSERT_EQ(Wait(&schema).code, 0);
  for (bool message_db : {true, false}) {
    SCOPED_TRACE(message_db);
    const uint64_t messages = count_in(user_dir + "msg_0.db", "message");
    const uint64_t sessions = count_in(user_dir + "im.db", "session");
    Answer m;
    std::vector<DatabaseStatement> insert_message;
    insert_message.push_back(DatabaseStatement("insert into message(type, sid, seq, rand, time, is_self) values (2, 'g', " +
                                               std::to_string(messages + 1) + ", 1, 1, 0);"));
    db_->Execute(std::move(insert_message), Done(&m), true);
    Answer c;
    std::vector<DatabaseStatement> insert_session;
    insert_session.push_back(
        DatabaseStatement("insert into session(type, sid) values (2, 'g" + std::to_string(sessions) + "');"));
    db_->Execute(std::move(insert_session), Done(&c), false);
    Answer committed;
    db_->Commit(message_db, Done(&committed));
    ASSERT_EQ(Wait(&m).code, 0);
    ASSERT_EQ(Wait(&c).code, 0);
    ASSERT_EQ(Wait(&committed).code, 0);
    EXPECT_EQ(count_in(user_dir + "msg_0.db", "message"), messages + 1);
    EXPECT_EQ(count_in(user_dir + "im.db", "session"), sessions + 1);
  }
}

// A commit answers success only when what was written is on disk. A commit
// whose log write fails once is taken again with the transaction's writes
// run once more; one that fails again is answered 7010, for either store,
// and the writes after it commit as usual.
TEST_F(DatabaseTest, ACommitAnswersWhetherTheWritesAreOnDisk) {
  FaultVfs& vfs = FaultVfs::Get();
  ASSERT_EQ(InitUser("alice").code, 0);
  const std::string user_dir = Database::UserDirectory(dir_.path(), 1400000000, "alice");
  Answer schema;
  db_->Commit(true, Done(&schema));
  ASSERT_EQ(Wait(&schema).code, 0);
  struct Case {
    const char* name;
    bool message_db;
    int failures;
    int commit_code;
  };
  const Case cases[] = {{"message store, commit fails once", true, 1, 0},
                        {"message store, commit fails twice", true, FaultVfs::kForever, Database::kFailure},
                        {"main store, commit fails once", false, 1, 0},
                        {"main store, commit fails twice", false, FaultVfs::kForever, Database::kFailure}};
  int next_key = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = user_dir + (c.message_db ? "msg_0.db" : "im.db");
    const std::string table = c.message_db ? "message" : "session";
    auto keys_on_disk = [&] {
      SqliteStore reader;
      Value out(Value::Type::LIST);
      if (!reader.Open(path, 1400000000, "alice", nullptr, false) ||
          !reader.Select("select count(*) as n from " + table + " where sid = 'k" + std::to_string(next_key) + "';",
                         &out)) {
        return uint64_t{99};
      }
      return out.GetList()[0].FindUint64Key("n").value_or(98);
    };
    auto insert = [&] {
      std::vector<DatabaseStatement> statements;
      statements.push_back(DatabaseStatement(
          c.message_db ? "insert into message(type, sid, seq, rand, time, is_self) values (2, 'k" +
                             std::to_string(next_key) + "', 1, 1, 1, 0);"
                       : "insert into session(type, sid) values (2, 'k" + std::to_string(next_key) + "');"));
      Answer a;
      db_->Execute(std::move(statements), Done(&a), c.message_db);
      return Wait(&a).code;
    };
    ++next_key;
    ASSERT_EQ(insert(), 0);
    vfs.FailWrites(path + "-wal", c.failures);
    Answer committed;
    db_->Commit(c.message_db, Done(&committed));
    EXPECT_EQ(Wait(&committed).code, c.commit_code);
    vfs.Heal();
    EXPECT_EQ(keys_on_disk(), c.commit_code == 0 ? 1u : 0u);
    // What is written after the fault commits, and the answer says so.
    ++next_key;
    ASSERT_EQ(insert(), 0);
    Answer after;
    db_->Commit(c.message_db, Done(&after));
    EXPECT_EQ(Wait(&after).code, 0);
    EXPECT_EQ(keys_on_disk(), 1u);
  }
}

// Writes added to a batch while its task waits run in that task, in order;
// once the task has taken them, or the batch is full, it takes no more.
TEST_F(DatabaseTest, WriteBatchRunsWhatWasAddedBeforeItsTaskStarted) {
  ASSERT_EQ(InitUser("alice").code, 0);
  auto update = [](int unread) {
    Value params(Value::Type::LIST);
    params.Append(unread);
    return DatabaseStatement("update session set msg_unread = ? where sid = 'bob';", std::move(params));
  };
  Answer ins;
  db_->Execute({DatabaseStatement("insert into session (type, sid, mark) values (1, 'bob', 0);")}, Done(&ins), false);
  auto batch = std::make_shared<DatabaseWriteBatch>(3);
  Answer ex;
  {
    nerova::testing::TaskRunnerHold hold(db_->db_task_runner().get());
    for (int unread : {1, 2}) {
      DatabaseStatement statement = update(unread);
      ASSERT_TRUE(batch->Add(&statement));
    }
    db_->ExecuteBatch(batch, Done(&ex), false);
    // Still waiting: joins the task. The fourth does not fit.
    DatabaseStatement third = update(3);
    ASSERT_TRUE(batch->Add(&third));
    DatabaseStatement fourth = update(4);
    EXPECT_FALSE(batch->Add(&fourth));
    EXPECT_FALSE(fourth.empty());
  }
  EXPECT_EQ(Wait(&ins).code, 0);
  EXPECT_EQ(Wait(&ex).code, 0);
  // Taken: a later write needs a batch of its own.
  DatabaseStatement late = update(5);
  EXPECT_FALSE(batch->Add(&late));

  Answer sel;
  db_->AdvanceSelect("select msg_unread from session where sid = 'bob';", Value(Value::Type::LIST), Rows(&sel),
                     false);
  Answer rows = Wait(&sel);
  ASSERT_EQ(rows.rows.GetList().size(), 1u);
  EXPECT_EQ(rows.rows.GetList()[0].FindUint64Key("msg_unread"), 3u);
}

// Sessions: what a session's requests lead to (a request made while the
// answer of one of them runs, as a row's answer marks the row) runs on that
// session's files, also when another user's Init or an Uninit came in
// between; the next user's files take only their own session's requests,
// and a request made outside any answer after Uninit is refused.
class DatabaseSessionTest : public DatabaseTest {
 protected:
  // Writes a conversation row |sid| to the main database; when |then| is
  // given, the answer writes |then| too, and |follow_up| hears of that.
  void Write(const std::string& sid, Answer* written, const std::string& then = "", Answer* follow_up = nullptr) {
    Value values(Value::Type::LIST);
    values.Append(sid);
    db_->AdvanceExecuteOne("insert into session (type, sid) values (1, ?);", std::move(values),
                           base::BindOnce(
                               [](DatabaseSessionTest* test, Answer* written, std::string then, Answer* follow_up,
                                  int code, const std::string& message) {
                                 written->done = true;
                                 written->code = code;
                                 written->message = message;
                                 if (!then.empty()) test->Write(then, follow_up);
                               },
                               this, written, then, follow_up),
                           false);
  }
  // The conversation rows of |user|'s files, in order, read by a session
  // of |user|.
  std::vector<std::string> Sids(const std::string& user) {
    EXPECT_EQ(InitUser(user).code, 0);
    Answer sel;
    db_->AdvanceSelect("select sid from session order by sid;", Value(Value::Type::LIST), Rows(&sel), false);
    Answer rows = Wait(&sel);
    std::vector<std::string> sids;
    for (const Value& row : rows.rows.GetList()) sids.push_back(*row.FindStringKey("sid"));
    return sids;
  }
};

TEST_F(DatabaseSessionTest, WhatASessionsAnswersAskRunsOnItsOwnUsersFiles) {
  ASSERT_EQ(InitUser("alice").code, 0);
  // Another user's Init while alice's write is under way; bob's own write
  // after it.
  Answer alice_row, alice_mark, opened, bob_row;
  Write("alice-row", &alice_row, "alice-mark", &alice_mark);
  db_->Init(dir_.path(), 1400000000, "bob", Done(&opened));
  Write("bob-row", &bob_row);
  EXPECT_EQ(Wait(&opened).code, 0);
  EXPECT_EQ(Wait(&bob_row).code, 0);
  EXPECT_EQ(Wait(&alice_row).code, 0);
  EXPECT_EQ(Wait(&alice_mark).code, 0);

  // Uninit while bob's write is under way: its answer's write still lands
  // in bob's files, and the files close after it; a write made after the
  // Uninit, outside any answer, is refused.
  Answer bob_again, bob_mark, closed, late;
  Write("bob-again", &bob_again, "bob-mark", &bob_mark);
  std::vector<std::string> order;
  db_->Uninit(base::BindOnce(
      [](Answer* closed, std::vector<std::string>* order, Answer* mark, int code, const std::string& message) {
        closed->done = true;
        closed->code = code;
        closed->message = message;
        order->push_back(mark->done ? "closed after the mark" : "closed before the mark");
      },
      &closed, &order, &bob_mark));
  Write("nobody", &late);
  EXPECT_EQ(Wait(&late).message, "database is not inited");
  EXPECT_EQ(Wait(&bob_mark).code, 0);
  Answer close = Wait(&closed);
  EXPECT_EQ(close.code, 0);
  EXPECT_EQ(close.message, "succ");
  EXPECT_EQ(order, std::vector<std::string>({"closed after the mark"}));
  EXPECT_FALSE(db_->IsInited());

  EXPECT_EQ(Sids("alice"), std::vector<std::string>({"alice-mark", "alice-row"}));
  EXPECT_EQ(Sids("bob"), std::vector<std::string>({"bob-again", "bob-mark", "bob-row"}));
}

// The same user again while the ended session's files are still open (its
// answers have not run): the new session shares them instead of opening a
// second connection that would wait on the first one's write transaction.
TEST_F(DatabaseSessionTest, TheSameUserAgainSharesTheFilesOfItsEndedSession) {
  ASSERT_EQ(InitUser("carol").code, 0);
  Answer row, mark, closed, opened, again;
  Write("row", &row, "mark", &mark);
  db_->Uninit(Done(&closed));
  db_->Init(dir_.path(), 1400000000, "carol", Done(&opened));
  Write("again", &again);
  EXPECT_EQ(Wait(&opened).code, 0);
  EXPECT_EQ(Wait(&again).code, 0);
  EXPECT_EQ(Wait(&mark).code, 0);
  EXPECT_EQ(Wait(&closed).message, "succ");
  EXPECT_TRUE(db_->IsInited());
  EXPECT_EQ(Sids("carol"), std::vector<std::string>({"again", "mark", "row"}));
}

// A builder that fails yields an empty statement: the write did not happen,
// and the answer must not say it did.
TEST_F(DatabaseTest, ExecuteReportsAStatementThatABuilderFailedToMake) {
  ASSERT_EQ(InitUser("alice").code, 0);
  Value fields(Value::Type::DICTIONARY);
  fields.SetIntKey("msg_unread; drop table session", 1);
  DatabaseStatement failed = DatabaseUtil::CreateUpdateSql("session", fields, Value(), "");
  ASSERT_TRUE(failed.empty());
  Answer ex;
  db_->Execute({failed}, Done(&ex), false);
  EXPECT_EQ(Wait(&ex).code, Database::kFailure);
}

TEST_F(DatabaseTest, EncipheredUsersGetTheProFilesAndReopen) {
  env_->SetEncryption({4, ""});
  ASSERT_EQ(InitUser("carol").code, 0);
  const std::string user_dir = Database::UserDirectory(dir_.path(), 1400000000, "carol");
  Answer ins;
  Value values(Value::Type::LIST);
  values.Append("k");
  values.Append(Value(Value::BlobStorage{1, 2, 3}));
  db_->AdvanceExecuteOne("insert into userconfig(key, value) values (?, ?);", std::move(values), Done(&ins), false);
  EXPECT_EQ(Wait(&ins).code, 0);
  Answer u;
  db_->Uninit(Done(&u));
  Wait(&u);
  EXPECT_TRUE(base::PathExists(user_dir + "im_pro.db"));
  EXPECT_TRUE(base::PathExists(user_dir + "msg_0_pro.db"));
  std::string bytes;
  ASSERT_TRUE(base::ReadFileToString(user_dir + "im_pro.db", &bytes));
  EXPECT_EQ(bytes.find("SQLite format 3"), std::string::npos);

  ASSERT_EQ(InitUser("carol").code, 0);
  Answer sel;
  db_->AdvanceSelect("select value from userconfig where key = ?;", Value("k"), Rows(&sel), false);
  Answer r = Wait(&sel);
  ASSERT_EQ(r.rows.GetList().size(), 1u);
  EXPECT_EQ(*r.rows.GetList()[0].FindBlobKey("value"), (Value::BlobStorage{1, 2, 3}));
}

TEST_F(DatabaseTest, OldSingleFileStoreIsMigrated) {
  ASSERT_TRUE(WriteOldStore(dir_.path() + "/dave_v5.msgstore", "dave",
                            "create table session(id INTEGER PRIMARY KEY AUTOINCREMENT, type INTEGER, "
                            "sid VARCHAR(255));"
                            "create table friend(a); insert into session(id, type, sid) values (4, 1, 'x');"));
  ASSERT_EQ(InitUser("dave").code, 0);
  EXPECT_FALSE(base::PathExists(dir_.path() + "/dave_v5.msgstore"));
  Answer sel;
  db_->Select(DatabaseStatement("select id, sid from session;"), Rows(&sel), false);
  Answer r = Wait(&sel);
  ASSERT_EQ(r.rows.GetList().size(), 1u);
  EXPECT_EQ(r.rows.GetList()[0].FindUint64Key("id"), 4u);
  Answer tables;
  db_->Select(DatabaseStatement("select name from sqlite_master where type = 'table' and name = 'friend';"),
              Rows(&tables), true);
  EXPECT_TRUE(Wait(&tables).rows.GetList().empty());
}

// A conversation the copy cannot take (an old row whose id is no integer)
// ends the copy; the old tables then stay, rather than being dropped with
// the conversations the main database never got.
TEST_F(DatabaseTest, OldStoreKeepsItsTablesWhenTheConversationCopyFails) {
  ASSERT_TRUE(WriteOldStore(dir_.path() + "/erin_v5.msgstore", "erin",
                            "create table session(id, type INTEGER, sid VARCHAR(255));"
                            "insert into session(id, type, sid) values (4, 1, 'x'), ('five', 1, 'y'), (6, 1, 'z');"));
  ASSERT_EQ(InitUser("erin").code, 0);
  Answer copied;
  db_->Select(DatabaseStatement("select sid from session;"), Rows(&copied), false);
  EXPECT_EQ(Wait(&copied).rows.GetList().size(), 1u);  // the copy stopped at 'y'
  Answer kept;
  db_->Select(DatabaseStatement("select sid from session order by sid;"), Rows(&kept), true);
  Answer r = Wait(&kept);
  EXPECT_EQ(r.code, 0);
  ASSERT_EQ(r.rows.GetList().size(), 3u);
  EXPECT_EQ(*r.rows.GetList()[2].FindStringKey("sid"), "z");

  // The app goes on with the conversation it has; once the row that stopped
  // the copy is gone, the next Init copies the rest, and the conversation
  // the app changed keeps its newer state rather than the old store's.
  Answer changed;
  db_->Execute({"update session set msg_unread = 7 where sid = 'x';"}, Done(&changed), false);
  db_->Execute({"delete from session where sid = 'y';"}, Done(&changed), true);
  Wait(&changed);
  Answer closed;
  db_->Uninit(Done(&closed));
  Wait(&closed);
  ASSERT_EQ(InitUser("erin").code, 0);
  Answer copied_again;
  db_->Select(DatabaseStatement("select sid, msg_unread from session order by sid;"), Rows(&copied_again), false);
  Answer again = Wait(&copied_again);
  ASSERT_EQ(again.rows.GetList().size(), 2u);
  EXPECT_EQ(again.rows.GetList()[0].FindUint64Key("msg_unread"), 7u);
  EXPECT_EQ(*again.rows.GetList()[1].FindStringKey("sid"), "z");
  Answer dropped;
  db_->Select(DatabaseStatement("select name from sqlite_master where type = 'table' and name = 'session';"),
              Rows(&dropped), true);
  EXPECT_TRUE(Wait(&dropped).rows.GetList().empty());
}

// A migration cut short leaves the main database file made (its open makes
// it first) and the old tables in the message database. The next Init takes
// the migration up again instead of opening the main database empty beside
// the old conversations.
TEST_F(DatabaseTest, MigrationCutShortIsTakenUpAtTheNextInit) {
  ASSERT_TRUE(WriteOldStore(dir_.path() + "/ivy_v5.msgstore", "ivy",
                            "create table session(id INTEGER PRIMARY KEY AUTOINCREMENT, type INTEGER, "
                            "sid VARCHAR(255));"
                            "create table friend(a); insert into session(id, type, sid) values (4, 1, 'x');"));
  // The process ended just after the old store moved and the main file was
  // made.
  const std::string user_dir = Database::UserDirectory(dir_.path(), 1400000000, "ivy");
  ASSERT_TRUE(base::CreateDirectory(user_dir));
  ASSERT_EQ(std::rename((dir_.path() + "/ivy_v5.msgstore").c_str(), (user_dir + "msg_0.db").c_str()), 0);
  ASSERT_TRUE(base::WriteFile(user_dir + "im.db", ""));

  ASSERT_EQ(InitUser("ivy").code, 0);
  Answer sel;
  db_->Select(DatabaseStatement("select id, sid from session;"), Rows(&sel), false);
  Answer r = Wait(&sel);
  ASSERT_EQ(r.rows.GetList().size(), 1u);
  EXPECT_EQ(r.rows.GetList()[0].FindUint64Key("id"), 4u);
  Answer tables;
  db_->Select(DatabaseStatement("select name from sqlite_master where type = 'table' and name in ('friend', "
                                "'session');"),
              Rows(&tables), true);
  EXPECT_TRUE(Wait(&tables).rows.GetList().empty());
}

// With both old stores present the later one wins; the write-ahead log
// that the earlier one left must not be read as the later file's log.
TEST_F(DatabaseTest, LaterOldStoreIsMigratedWithoutTheEarlierOnesLog) {
  const std::string schema =
      std::string(kOldMessageTable) +
      "create table session(id INTEGER PRIMARY KEY AUTOINCREMENT, type INTEGER, sid VARCHAR(255));";
  const std::string v4 = dir_.path() + "/hal_v4.msgstore";
  {
    // The v4 store as a killed process left it: its rows still in the log.
    const std::string live = dir_.path() + "/live.db";
    SqliteStore old;
    ASSERT_TRUE(old.Open(live, 1, "hal", nullptr, false));
    ASSERT_TRUE(old.Execute(std::string("PRAGMA wal_autocheckpoint=0;") + schema +
                                "insert into message(type, sid, seq) values (1, 'v4', 1);",
                            false));
    std::string bytes;
    ASSERT_TRUE(base::ReadFileToString(live, &bytes));
    ASSERT_TRUE(base::WriteFile(v4, bytes));
    ASSERT_TRUE(base::ReadFileToString(live + "-wal", &bytes));
    ASSERT_TRUE(base::WriteFile(v4 + "-wal", bytes));
  }
  {
    SqliteStore old;
    ASSERT_TRUE(old.Open(dir_.path() + "/hal_v5.msgstore", 1, "hal", nullptr, false));
    ASSERT_TRUE(old.Execute(std::string(schema) + "insert into message(type, sid, seq) values (1, 'v5', 1);", false));
  }
  ASSERT_EQ(InitUser("hal").code, 0);
  Answer sel;
  db_->Select(DatabaseStatement("select sid from message;"), Rows(&sel), true);
  Answer r = Wait(&sel);
  ASSERT_EQ(r.rows.GetList().size(), 1u);
  EXPECT_EQ(*r.rows.GetList()[0].FindStringKey("sid"), "v5");
}

TEST_F(DatabaseTest, CorruptCountsComeBackToTheEnvironment) {
  const std::string user_dir = Database::UserDirectory(dir_.path(), 1400000000, "erin");
  ASSERT_TRUE(base::CreateDirectory(user_dir));
  {
    SqliteStore s;
    ASSERT_TRUE(s.Open(user_dir + "im.db", 1, "erin", nullptr, false));
    ASSERT_TRUE(s.Execute("create table t(a); insert into t values (1);", false));
  }
  std::string bytes;
  ASSERT_TRUE(base::ReadFileToString(user_dir + "im.db", &bytes));
  for (size_t i = 100; i < 1024; ++i) bytes[i] = static_cast<char>(0x5A);
  ASSERT_TRUE(base::WriteFile(user_dir + "im.db", bytes));
  env_->SetCorruptCount("erin", true, 2);

  ASSERT_EQ(InitUser("erin").code, 0);  // moved aside at the limit, recreated
  ASSERT_TRUE(task_env_.RunUntil([&] { return env_->reports.size() == 1; }));
  task_env_.RunUntilIdle();
  EXPECT_EQ(env_->reports[0], "21:11");
  EXPECT_EQ(env_->GetCorruptCount("erin", true), 0u);
  EXPECT_TRUE(base::PathExists(user_dir + "im.db.corrupt"));
}

// Random bytes over an enciphered database: its key check value tells the
// damage from a wrong key, so it goes the way of a damaged plain file, while
// a wrong key fails every Init and moves nothing.
TEST_F(DatabaseTest, DamagedEncipheredStoreIsMovedAsideAndAWrongKeyMovesNothing) {
  const std::string user_dir = Database::UserDirectory(dir_.path(), 1400000000, "ivy");
  const std::string main_path = user_dir + "im_pro.db";
  auto count_rows = [&] {
    Answer sel;
    db_->AdvanceSelect("select value from userconfig where key = ?;", Value("k"), Rows(&sel), false);
    return Wait(&sel).rows.GetList().size();
  };
  auto uninit = [&] {
    Answer u;
    db_->Uninit(Done(&u));
    Wait(&u);
  };
  env_->SetEncryption({4, ""});
  ASSERT_EQ(InitUser("ivy").code, 0);
  Answer ins;
  Value values(Value::Type::LIST);
  values.Append("k");
  values.Append(Value(Value::BlobStorage{1}));
  db_->AdvanceExecuteOne("insert into userconfig(key, value) values (?, ?);", std::move(values), Done(&ins), false);
  ASSERT_EQ(Wait(&ins).code, 0);
  uninit();

  env_->SetEncryption({4, "another key 0123456"});
  env_->SetCorruptCount("ivy", true, 2);
  for (int launch = 0; launch < 2; ++launch) EXPECT_EQ(InitUser("ivy").code, Database::kFailure);
  task_env_.RunUntilIdle();
  EXPECT_TRUE(env_->reports.empty());
  EXPECT_EQ(env_->GetCorruptCount("ivy", true), 2u);
  EXPECT_FALSE(base::PathExists(main_path + ".corrupt"));
  env_->SetEncryption({4, ""});
  ASSERT_EQ(InitUser("ivy").code, 0);
  EXPECT_EQ(count_rows(), 1u);
  uninit();

  std::string bytes;
  ASSERT_TRUE(base::ReadFileToString(main_path, &bytes));
  for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>((i * 131 + 17) & 0xFF);
  ASSERT_TRUE(base::WriteFile(main_path, bytes));
  env_->SetCorruptCount("ivy", true, 2);
  ASSERT_EQ(InitUser("ivy").code, 0);  // moved aside at the limit, recreated
  ASSERT_TRUE(task_env_.RunUntil([&] { return env_->reports.size() == 1; }));
  task_env_.RunUntilIdle();
  EXPECT_EQ(env_->reports[0], "21:26");
  EXPECT_EQ(env_->GetCorruptCount("ivy", true), 0u);
  std::string kept;
  ASSERT_TRUE(base::ReadFileToString(main_path + ".corrupt", &kept));
  EXPECT_EQ(kept, bytes);
  EXPECT_EQ(count_rows(), 0u);
}

// The main database moved aside for corruption after the retry leaves the
// user with a current message database and no main one: the next Init must
// open both again and keep the messages.
TEST_F(DatabaseTest, MessageDatabaseWithoutMainDatabaseOpensAgain) {
  ASSERT_EQ(InitUser("gus").code, 0);
  Answer ins;
  db_->Execute({"insert into message(type, sid, seq) values (1, 'p', 1);"}, Done(&ins), true);
  EXPECT_EQ(Wait(&ins).code, 0);
  Answer u;
  db_->Uninit(Done(&u));
  Wait(&u);

  const std::string user_dir = Database::UserDirectory(dir_.path(), 1400000000, "gus");
  std::string bytes;
  ASSERT_TRUE(base::ReadFileToString(user_dir + "im.db", &bytes));
  for (size_t i = 100; i < 1024; ++i) bytes[i] = static_cast<char>(0x5A);
  ASSERT_TRUE(base::WriteFile(user_dir + "im.db", bytes));
  // One earlier corrupt open: the retry reaches the limit and moves the file
  // aside without opening a new one.
  env_->SetCorruptCount("gus", true, 1);
  EXPECT_EQ(InitUser("gus").code, Database::kFailure);
  task_env_.RunUntilIdle();
  ASSERT_TRUE(base::PathExists(user_dir + "im.db.corrupt"));
  ASSERT_FALSE(base::PathExists(user_dir + "im.db"));

  ASSERT_EQ(InitUser("gus").code, 0);
  Answer sel;
  db_->Select(DatabaseStatement("select seq from message;"), Rows(&sel), true);
  Answer r = Wait(&sel);
  ASSERT_EQ(r.rows.GetList().size(), 1u);
  EXPECT_EQ(r.rows.GetList()[0].FindUint64Key("seq"), 1u);
}

TEST_F(DatabaseTest, LargeMessageDatabaseIsSlimmedAfterInit) {
  ASSERT_EQ(InitUser("fay").code, 0);
  Answer ins;
  db_->Execute({"insert into message(type, sid, seq) values (1, 'p', 1);",
                "insert into message(type, sid, seq) select type, sid, seq + 1 from message;",
                "insert into message(type, sid, seq) select type, sid, seq + 2 from message;",
                "insert into message(type, sid, seq) select type, sid, seq + 4 from message;"},
               Done(&ins), true);
  EXPECT_EQ(Wait(&ins).code, 0);
  Answer u;
  db_->Uninit(Done(&u));
  Wait(&u);
  // Every size reaches the threshold of 0 MiB; no delay.
  env_->slimming = {true, 0, 0};
  ASSERT_EQ(InitUser("fay").code, 0);
  Answer count;
  db_->Select(DatabaseStatement("select count(*) as n, min(id) as lo from message;"), Rows(&count), true);
  Answer r = Wait(&count);
  ASSERT_EQ(r.rows.GetList().size(), 1u);
  // Ids 1..8: those below (1 + 8) / 2 = 4 go.
  EXPECT_EQ(r.rows.GetList()[0].FindUint64Key("n"), 5u);
  EXPECT_EQ(r.rows.GetList()[0].FindUint64Key("lo"), 4u);
}

// Keeps column "n" of each row, and the thread it ran on.
class NumberReader : public DatabaseRowReader {
 public:
  void OnRow(const SqliteRow& row) override {
    numbers.push_back(row.Integer(row.ColumnIndex("n")).value_or(0));
    thread = std::this_thread::get_id();
  }
  std::vector<uint64_t> numbers;
  std::thread::id thread;
};

struct ReadAnswer {
  bool done = false;
  int code = -1;
  std::string message;
  std::unique_ptr<NumberReader> reader;
};

base::OnceCallback<void(int, const std::string&, std::unique_ptr<NumberReader>)> Read(ReadAnswer* a) {
  return base::BindOnce(
      [](ReadAnswer* a, int code, const std::string& message, std::unique_ptr<NumberReader> reader) {
        a->done = true;
        a->code = code;
        a->message = message;
        a->reader = std::move(reader);
      },
      a);
}

TEST_F(DatabaseTest, ReadHandsTheReaderBackWithItsRowsAndTheBookkeepingInTheSameTask) {
  ReadAnswer early;
  db_->Read("select 1 as n;", Value(Value::Type::LIST), std::make_unique<NumberReader>(), Read(&early), true);
  ASSERT_TRUE(task_env_.RunUntil([&] { return early.done; }));
  EXPECT_EQ(early.code, Database::kFailure);
  EXPECT_EQ(early.message, "database is not inited");
  ASSERT_NE(early.reader, nullptr);  // handed back all the same

  env_->max_task_ms = 0;  // every task counts as slow
  ASSERT_EQ(InitUser("alice").code, 0);
  env_->reports.clear();
  ReadAnswer a;
  Value values(Value::Type::LIST);
  values.Append(4);
  db_->Read("with recursive c(n) as (select 1 union all select n + 1 from c where n < ?) select n from c;",
            std::move(values), std::make_unique<NumberReader>(), Read(&a), true);
  ASSERT_TRUE(task_env_.RunUntil([&] { return a.done; }));
  // The watchdog saw the task in the task that answered: one hop back.
  EXPECT_EQ(env_->reports, (std::vector<std::string>{"17:2"}));
  EXPECT_EQ(a.code, 0);
  ASSERT_NE(a.reader, nullptr);
  EXPECT_EQ(a.reader->numbers, (std::vector<uint64_t>{1, 2, 3, 4}));
  EXPECT_NE(a.reader->thread, std::this_thread::get_id());

  ReadAnswer bad;
  db_->Read("select n from nowhere;", Value(Value::Type::LIST), std::make_unique<NumberReader>(), Read(&bad), true);
  ASSERT_TRUE(task_env_.RunUntil([&] { return bad.done; }));
  EXPECT_EQ(bad.code, Database::kFailure);
  EXPECT_EQ(bad.message, "exec sql failed!");
}

}  // namespace

// The database thread posts its slow-task bookkeeping to the logic thread
// after each answer; a database destroyed before that bookkeeping runs must
// not be touched by it.
TEST_F(DatabaseTest, DestroyedDatabaseIsNotTouchedByItsLateBookkeeping) {
  for (int i = 0; i < 20; ++i) {
    auto db = std::make_unique<Database>(env_);
    Answer a;
    db->Init(dir_.path(), 1400000000, "late_user", Done(&a));
    ASSERT_EQ(Wait(&a).code, 0);
    Answer q;
    db->AdvanceSelect("select 1;", Value(Value::Type::LIST), Rows(&q), false);
    ASSERT_EQ(Wait(&q).code, 0);
    db.reset();
    task_env_.RunUntilIdle();
  }
}
