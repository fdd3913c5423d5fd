#include "core/storage/database/database.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <set>

#include "core/foundation/util/common_util.h"
#include "core/storage/database/database_write_batch.h"
#include "core/storage/database/system_config_database_environment.h"
#include "core/storage/notify/notify_center.h"
#include "core/storage/schema/database_schema.h"
#include "core/storage/sqlite/storage_log.h"
#include "platform/base/bind.h"
#include "platform/base/file_util.h"
#include "platform/base/io_task_runner.h"
#include "platform/base/location.h"
#include "platform/base/thread_task_runner_handle.h"
#include "platform/base/time_delta.h"

namespace {

constexpr char kNotInited[] = "database is not inited";
constexpr char kNoLogicRunner[] = "task runner of logic thread is null";
// Event bus id of "server configuration updated".
constexpr int32_t kServerConfigUpdatedEvent = 10023;
constexpr char kSlimmingSql[] =
    "delete from message where id < (select min(id) + max(id) from message) / 2;vacuum;";

// A statement's bound values as one run or one row per batch: a caller may
// pass a single value where a list is expected.
base::Value AsList(base::Value values) {
  if (values.is_list()) return values;
  base::Value list(base::Value::Type::LIST);
  if (!values.is_none()) list.Append(std::move(values));
  return list;
}

int64_t WallClockMs() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch())
      .count();
}

double Mib(uint64_t bytes) { return static_cast<double>(bytes) / (1024.0 * 1024.0); }

// The longest description of a task's statements that the slow-task report
// carries; past it the text ends with "...".
constexpr size_t kMaxTaskDescription = 4096;

// What a task's statements were, for the slow-task report: their texts
// joined by "|", a run of one text repeated named once with its count
// ("<sql>(x<n>)"), cut at kMaxTaskDescription. A batch of thousands of the
// same update would otherwise be copied into one text thousands of times
// long on every run, only to be dropped unless the task was slow.
std::string DescribeStatements(const std::vector<DatabaseStatement>& statements) {
  std::string description;
  bool cut = false;
  auto append = [&](const std::string& sql, size_t repeats) {
    if (cut) return;
    std::string piece = description.empty() ? sql : "|" + sql;
    if (repeats > 1) piece += "(x" + std::to_string(repeats) + ")";
    if (description.size() + piece.size() > kMaxTaskDescription) {
      description.append(piece, 0, kMaxTaskDescription - description.size());
      description += "...";
      cut = true;
      return;
    }
    description += piece;
  };
  size_t run_start = 0;
  for (size_t i = 1; i <= statements.size(); ++i) {
    if (i < statements.size() && statements[i].sql == statements[run_start].sql) continue;
    append(statements[run_start].sql, i - run_start);
    run_start = i;
  }
  return description;
}

// The commit timer of a store: a one-shot timer of the database thread.
class ThreadCommitTimer : public CommitTimer {
 public:
  void Start(int64_t delay_ms, std::function<void()> task) override {
    timer_.Start(FROM_HERE, base::TimeDelta::FromMilliseconds(delay_ms),
                 base::BindOnce([](std::function<void()> t) { t(); }, std::move(task)));
  }
  void Stop() override { timer_.Stop(); }

 private:
  base::OneShotTimer timer_;
};

// A user ID is used raw in the paths of the old stores.
bool IsSafeUserId(const std::string& user_id) {
  if (user_id.empty() || user_id == "." || user_id.find("..") != std::string::npos) return false;
  for (char c : user_id) {
    if (c == '/' || c == '\\' || c == '\0') return false;
  }
  return true;
}

uint64_t FileSize(const std::string& path) {
  auto size = base::GetFileSize(path);
  return size && *size > 0 ? static_cast<uint64_t>(*size) : 0;
}

}  // namespace

// What the open task needs, read on the logic thread (which owns the
// configuration) when Init is called.
struct Database::OpenRequest {
  std::string data_path;
  uint32_t app_id = 0;
  std::string user_id;
  uint64_t main_count = 0;
  uint64_t msg_count = 0;
  uint64_t limit = 0;
  DatabaseEncryption encryption;
  DatabaseSlimmingConfig slimming;
};

struct Database::Files {
  std::string data_path;
  uint32_t app_id = 0;
  std::string user_id;
  DatabaseEncryption encryption;
  // Destroyed in the reverse order: the slimming timer, then the message
  // store, then the main store (see OpenTask).
  std::unique_ptr<SqliteStore> main_store;
  std::unique_ptr<SqliteStore> msg_store;
  std::unique_ptr<base::OneShotTimer> slimming_timer;

  bool Holds(const std::string& path, uint32_t app, const std::string& user) const {
    return data_path == path && app_id == app && user_id == user;
  }
};

Database* Database::GetInstance() {
  static Database* instance = new Database();
  return instance;
}

Database::Database(std::shared_ptr<DatabaseEnvironment> environment)
    : thread_("db_thread"),
      environment_(environment ? std::move(environment) : std::make_shared<SystemConfigDatabaseEnvironment>()) {
  thread_.Start();
}

Database::~Database() {
  NotifyCenter::GetInstance()->Unregister(kServerConfigUpdatedEvent, this);
  // The stores live on the database thread: close them there, then stop it.
  PostToDb(base::BindOnce(
      [](Database* database) {
        database->files_.clear();
        database->inited_.store(false);
      },
      base::Unretained(this)));
  thread_.Stop();
}

void Database::SetEnvironment(std::shared_ptr<DatabaseEnvironment> environment) {
  if (environment) environment_ = std::move(environment);
}

std::string Database::UserDirectory(const std::string& data_path, uint32_t app_id, const std::string& user_id) {
  return data_path + "/" + std::to_string(app_id) + "_" + CommonUtil::HexEncode(user_id.data(), user_id.size()) +
         "/";
}

bool Database::TakeLogicRunner() {
  if (!logic_runner_ && base::ThreadTaskRunnerHandle::IsSet()) {
    logic_runner_ = base::ThreadTaskRunnerHandle::Get();
    // Taken here, on the logic thread, before any task reaches the database
    // thread; that thread only copies it into the tasks it posts back.
    logic_weak_ = weak_factory_.GetWeakPtr();
  }
  return logic_runner_ != nullptr;
}

void Database::PostToDb(base::OnceClosure task) { thread_.task_runner()->PostTask(FROM_HERE, std::move(task)); }

uint64_t Database::Admit() {
  TakeLogicRunner();
  const uint64_t session = answering_ != 0 ? answering_ : session_;
  // Without a logic thread no answer comes back to settle it.
  if (session != 0 && logic_runner_) ++under_way_[session];
  return session;
}

void Database::Settle(uint64_t session) {
  auto it = under_way_.find(session);
  if (it == under_way_.end() || --it->second != 0) return;
  under_way_.erase(it);
  if (ending_.count(session) != 0) PostClose(session);
}

void Database::EndSession(uint64_t session, DatabaseCallback done) {
  std::vector<DatabaseCallback>& waiting = ending_[session];
  waiting.push_back(std::move(done));
  if (under_way_.count(session) == 0) PostClose(session);
}

void Database::PostClose(uint64_t session) {
  auto it = ending_.find(session);
  if (it == ending_.end()) return;
  std::vector<DatabaseCallback> done = std::move(it->second);
  ending_.erase(it);
  PostToDb(base::BindOnce(&Database::CloseTask, base::Unretained(this), session, std::move(done)));
}

void Database::RunAnswer(base::WeakPtr<Database> database, uint64_t session, base::OnceClosure answer) {
  if (!database) {
    if (answer) std::move(answer).Run();
    return;
  }
  const uint64_t outer = database->answering_;
  database->answering_ = session;
  if (answer) std::move(answer).Run();
  // A test may destroy its service in an answer.
  if (!database) return;
  database->answering_ = outer;
  if (session != 0) database->Settle(session);
}

void Database::Init(const std::string& data_path, uint32_t app_id, const std::string& user_id,
                    DatabaseCallback done) {
  if (!TakeLogicRunner()) {
    STORAGE_LOG(kLogError, "%s", kNoLogicRunner);
    if (done) std::move(done).Run(kFailure, kNoLogicRunner);
    return;
  }
  if (!IsSafeUserId(user_id)) {
    STORAGE_LOG(kLogError, "invalid user id|size:%zu", user_id.size());
    if (done) std::move(done).Run(kInvalidParameter, "invalid user id");
    return;
  }
  OpenRequest request;
  request.data_path = data_path;
  request.app_id = app_id;
  request.user_id = user_id;
  request.main_count = environment_->GetCorruptCount(user_id, true);
  request.msg_count = environment_->GetCorruptCount(user_id, false);
  request.limit = environment_->GetCorruptLimit();
  request.encryption = environment_->GetEncryption();
  request.slimming = environment_->GetSlimmingConfig();
  if (session_ == 0 || data_path != session_path_ || app_id != session_app_id_ || user_id != session_user_id_) {
    if (session_ != 0) EndSession(session_, DatabaseCallback());
    session_ = ++last_session_;
    session_path_ = data_path;
    session_app_id_ = app_id;
    session_user_id_ = user_id;
  }
  // The open is a request of the new session, whatever answer runs now:
  // its answer starts the session's work.
  ++under_way_[session_];
  PostToDb(
      base::BindOnce(&Database::OpenTask, base::Unretained(this), session_, std::move(request), std::move(done)));
  ResetWatchdog();
  // Registered once however often Init runs; the thresholds follow every
  // change of the server configuration.
  NotifyCenter* bus = NotifyCenter::GetInstance();
  bus->Unregister(kServerConfigUpdatedEvent, this);
  bus->Register(kServerConfigUpdatedEvent, this,
                base::BindRepeating(&Database::ReadWatchdogThresholds, base::Unretained(this)));
  ReadWatchdogThresholds();
}

void Database::ReadWatchdogThresholds() {
  // Kept in microseconds, saturated to the 64-bit range.
  max_task_execution_us_ =
      static_cast<int64_t>(std::min<uint64_t>(environment_->GetMaxTaskExecutionMs(), INT64_MAX / 1000) * 1000);
  report_interval_us_ = static_cast<int64_t>(
      std::min<uint64_t>(environment_->GetReportBlockIntervalSeconds(), INT64_MAX / 1000000) * 1000000);
}

void Database::Uninit(DatabaseCallback done) {
  NotifyCenter::GetInstance()->Unregister(kServerConfigUpdatedEvent, this);
  ResetWatchdog();
  if (!TakeLogicRunner()) {
    STORAGE_LOG(kLogError, "%s", kNoLogicRunner);
    if (done) std::move(done).Run(kFailure, kNoLogicRunner);
    return;
  }
  // An open still queued on the database thread is of the session too: the
  // close goes after it, or its files would stay open after Uninit.
  if (session_ == 0) {
    if (done) std::move(done).Run(kSuccess, kNotInited);
    return;
  }
  const uint64_t session = session_;
  session_ = 0;
  EndSession(session, std::move(done));
}

void Database::Execute(std::vector<DatabaseStatement> statements, DatabaseCallback done, bool message_db) {
  const uint64_t session = Admit();
  PostToDb(base::BindOnce(&Database::ExecuteTask, base::Unretained(this), session, std::move(statements),
                          message_db, base::TimeTicks::Now(), std::move(done)));
}

void Database::ExecuteBatch(std::shared_ptr<DatabaseWriteBatch> batch, DatabaseCallback done, bool message_db) {
  const uint64_t session = Admit();
  PostToDb(base::BindOnce(&Database::ExecuteBatchTask, base::Unretained(this), session, std::move(batch),
                          message_db, base::TimeTicks::Now(), std::move(done)));
}

void Database::Select(DatabaseStatement query, DatabaseSelectCallback done, bool message_db) {
  const uint64_t session = Admit();
  PostToDb(base::BindOnce(&Database::SelectTask, base::Unretained(this), session, std::move(query), message_db,
                          base::TimeTicks::Now(), std::move(done)));
}

void Database::AdvanceExecute(std::vector<DatabaseStatement> statements, DatabaseCallback done, bool message_db) {
  const uint64_t session = Admit();
  PostToDb(base::BindOnce(&Database::AdvanceExecuteTask, base::Unretained(this), session, std::move(statements),
                          message_db, base::TimeTicks::Now(), std::move(done)));
}

void Database::AdvanceExecuteOne(const std::string& sql, base::Value values, DatabaseCallback done,
                                 bool message_db) {
  std::vector<DatabaseStatement> statements;
  statements.emplace_back(sql, AsList(std::move(values)));
  AdvanceExecute(std::move(statements), std::move(done), message_db);
}

void Database::ExecuteUnits(std::vector<DatabaseConstantStatement> statements, std::vector<size_t> row_units,
                            size_t unit_count, DatabaseUnitsCallback done, bool message_db) {
  const uint64_t session = Admit();
  PostToDb(base::BindOnce(&Database::ExecuteUnitsTask, base::Unretained(this), session, std::move(statements),
                          std::move(row_units), unit_count, message_db, base::TimeTicks::Now(), std::move(done)));
}

void Database::AdvanceSelect(const std::string& sql, base::Value values, DatabaseSelectCallback done,
                             bool message_db) {
  const uint64_t session = Admit();
  PostToDb(base::BindOnce(&Database::AdvanceSelectTask, base::Unretained(this), session, sql,
                          AsList(std::move(values)), message_db, base::TimeTicks::Now(), std::move(done)));
}

void Database::ReadRows(const std::string& sql, base::Value values, std::unique_ptr<DatabaseRowReader> reader,
                        DatabaseReadCallback done, bool message_db) {
  const uint64_t session = Admit();
  PostToDb(base::BindOnce(&Database::ReadTask, base::Unretained(this), session, sql, AsList(std::move(values)),
                          std::move(reader), message_db, base::TimeTicks::Now(), std::move(done)));
}

void Database::ReleaseDatabaseSpace(bool message_db) {
  const uint64_t session = Admit();
  PostToDb(base::BindOnce(&Database::ReleaseSpaceTask, base::Unretained(this), session, message_db,
                          base::TimeTicks::Now()));
}

void Database::Commit(bool message_db, DatabaseCallback done) {
  const uint64_t session = Admit();
  PostToDb(base::BindOnce(&Database::CommitTask, base::Unretained(this), session, message_db, std::move(done)));
}

// ---- database thread ----

std::unique_ptr<SqliteStore> Database::NewStore(const DatabaseEncryption& encryption) {
  auto store = std::make_unique<SqliteStore>(std::make_unique<ThreadCommitTimer>());
  store->SetEncryption(encryption);
  // The journal's values were made on the logic thread: freed there, a
  // burst of rows does not make this thread wait on the logic thread's
  // allocator arena for every value (and the logic thread reuses the memory
  // from its own cache).
  if (base::scoped_refptr<base::SingleThreadTaskRunner> runner = logic_runner_) {
    store->SetValueReleaser([runner](std::vector<base::Value> values) {
      runner->PostTask(FROM_HERE, base::BindOnce([](std::vector<base::Value>) {}, std::move(values)));
    });
  }
  return store;
}

std::shared_ptr<DatabaseCorruptInfo> Database::CorruptInfo(const std::string& user_id, bool main, uint64_t count,
                                                           uint64_t limit) {
  auto info = std::make_shared<DatabaseCorruptInfo>();
  info->is_main_database = main;
  info->corrupt_count = count;
  info->corrupt_limit = limit;
  if (!logic_runner_) return info;  // the store logs that the runner is missing
  std::shared_ptr<DatabaseEnvironment> env = environment_;
  base::scoped_refptr<base::SingleThreadTaskRunner> runner = logic_runner_;
  info->on_corrupt = [env, runner, user_id, main, limit](int code, const std::string& message,
                                                         const std::string& path, uint64_t new_count) {
    runner->PostTask(FROM_HERE, base::BindOnce(
                                    [](std::shared_ptr<DatabaseEnvironment> env, std::string user_id, bool main,
                                       uint64_t limit, int code, std::string message, std::string path,
                                       uint64_t count) {
                                      env->ReportEvent(21, code, message,
                                                       FormatString("corrupt_count:%d|corrupt_limit:%d|db_file_path:%s",
                                                                     static_cast<int>(count),
                                                                     static_cast<int>(limit), path.c_str()),
                                                       0);
                                      env->SetCorruptCount(user_id, main, count);
                                    },
                                    env, user_id, main, limit, code, message, path, new_count));
  };
  info->on_open_succeeded = [env, runner, user_id, main] {
    runner->PostTask(FROM_HERE, base::BindOnce(
                                    [](std::shared_ptr<DatabaseEnvironment> env, std::string user_id, bool main) {
                                      env->SetCorruptCount(user_id, main, 0);
                                    },
                                    env, user_id, main));
  };
  return info;
}

void Database::OpenTask(uint64_t session, OpenRequest request, DatabaseCallback done) {
  if (files_.count(session) != 0) return Answer(session, std::move(done), kSuccess, "succ");
  const std::string& data_path = request.data_path;
  const std::string& user_id = request.user_id;
  const uint32_t app_id = request.app_id;
  latest_open_ = session;
  // An ended session of the same user still open (its requests not all
  // answered): the new session shares its files. A second connection to
  // them would wait on the first one's write transaction.
  for (const auto& [other, files] : files_) {
    if (!files->Holds(data_path, app_id, user_id)) continue;
    files_[session] = files;
    inited_.store(true);
    return Answer(session, std::move(done), kSuccess, "succ");
  }
  auto files = std::make_shared<Files>();
  files->data_path = data_path;
  files->app_id = app_id;
  files->user_id = user_id;
  files->encryption = std::move(request.encryption);
  const std::string user_dir = UserDirectory(data_path, app_id, user_id);
  STORAGE_LOG(kLogInfo, "database_path:%s|sdkappid:%u|userid:%s =>base16_format:%s", data_path.c_str(),
              app_id, user_id.c_str(), CommonUtil::HexEncode(user_id.data(), user_id.size()).c_str());
  std::string detail;
  sized_ = files.get();
  // The user's folder (and the data folder above it) exists after the first
  // login: one look instead of a walk that makes each folder of the path.
  bool ok = base::DirectoryExists(user_dir) || base::CreateDirectory(user_dir);
  if (!ok) STORAGE_LOG(kLogError, "CreateDirectory %s Failed!", user_dir.c_str());
  if (ok && !(ok = MigrateOldStores(files.get(), user_dir, request.msg_count, request.limit, &detail))) {
    STORAGE_LOG(kLogError, "Upgrade Failed!");
  }
  if (ok) ok = OpenStores(files.get(), user_dir, request.main_count, request.msg_count, request.limit, &detail);
  if (ok) {
    // The main store's rows (a conversation's latest sequence and last
    // message, the synchronisation cookies) describe the messages: whenever
    // it commits, the message store commits first, so that a process killed
    // between the two never keeps a description of messages it lost.
    // A message store's loss of writes is reported by the next commit of
    // the main store that a caller hears of, if not by its own.
    Files* open = files.get();
    open->main_store->SetBeforeCommit([open] { return !open->msg_store || open->msg_store->CommitTransaction(); });
    StartSlimming(open, request.slimming);
    files_[session] = std::move(files);
  } else {
    // Nothing stays open of a failed open.
    files.reset();
    sized_ = nullptr;
    main_db_size_ = 0;
    msg_db_size_ = 0;
  }
  inited_.store(ok);
  STORAGE_LOG(kLogInfo, "init database %s|%s", ok ? "success" : "failed", detail.c_str());
  Answer(session, std::move(done), ok ? kSuccess : kFailure, ok ? "success" : "failed");
}

bool Database::OpenStore(Files* files, bool main, const std::string& path, uint64_t count, uint64_t limit,
                         std::string* detail) {
  std::unique_ptr<SqliteStore>& store = main ? files->main_store : files->msg_store;
  std::atomic<uint64_t>& size = main ? main_db_size_ : msg_db_size_;
  if (store) return true;  // opened by the migration
  size = FileSize(path);
  *detail += FormatString("%s:%s(%0.3fMB)|", CommonUtil::GetFileName(path).c_str(), std::to_string(size.load()).c_str(),
                          Mib(size.load()));
  store = NewStore(files->encryption);
  if (!store->Open(path, files->app_id, files->user_id, CorruptInfo(files->user_id, main, count, limit), false)) {
    STORAGE_LOG(kLogError, "open db %s failed!", path.c_str());
    store.reset();
    return false;
  }
  return true;
}

bool Database::OpenStores(Files* files, const std::string& user_dir, uint64_t main_count, uint64_t msg_count,
                          uint64_t limit, std::string* detail) {
  const bool enciphered = files->encryption.type != 0;
  const std::string main_path = user_dir + (enciphered ? "im_pro.db" : "im.db");
  const std::string msg_path = user_dir + (enciphered ? "msg_0_pro.db" : "msg_0.db");
  if (!OpenStore(files, true, main_path, main_count, limit, detail)) return false;
  if (!DatabaseUtil::SetUpMainTables(files->main_store.get())) {
    STORAGE_LOG(kLogError, "create or upgrade im db table failed!");
    return false;
  }
  if (!OpenStore(files, false, msg_path, msg_count, limit, detail)) return false;
  if (!DatabaseUtil::SetUpMessageTable(files->msg_store.get())) {
    STORAGE_LOG(kLogError, "create or upgrade msg db table failed!");
    return false;
  }
  return true;
}

bool Database::MigrateOldStores(Files* files, const std::string& user_dir, uint64_t msg_count, uint64_t limit,
                                std::string* detail) {
  if (files->encryption.type != 0) return true;
  const std::string msg_path = user_dir + "msg_0.db";
  // With a main database the old stores have moved already (or never
  // existed); one whose migration was cut short still shows below, by the
  // old tables in the message database.
  const bool resumed = base::PathExists(user_dir + "im.db");
  for (const char* version : {"_v4.msgstore", "_v5.msgstore"}) {
    if (resumed) break;
    const std::string old_path = files->data_path + "/" + files->user_id + version;
    if (!base::PathExists(old_path)) continue;
    for (const char* suffix : {"", "-shm", "-wal"}) {
      const std::string from = old_path + suffix;
      const std::string to = msg_path + suffix;
      // A store moves with its own companions only: the log of an earlier
      // store left in place would be read as this file's log.
      if (base::PathExists(from)) {
        std::rename(from.c_str(), to.c_str());
      } else {
        base::DeleteFile(to);
      }
    }
  }
  if (!base::PathExists(msg_path)) return true;
  // The message database opens here, as the user's store, once: the same
  // connection tells whether it holds the old store's tables and then stays
  // (a second open, and the close of the first with its checkpoint, would
  // cost every login). A file that does not open is counted as the open
  // task counts it, and the Init fails as it would there.
  if (!OpenStore(files, false, msg_path, msg_count, limit, detail)) return false;
  // A message database without the old store's tables is a current one, or
  // one whose main database went (moved aside as corrupt, or removed): it
  // opens as it is, next to a new main database. Taking it for an old store
  // would fail every later Init on the missing session table. With the old
  // tables and a main database, an earlier migration stopped half-way (the
  // process ended, or a step failed): it is taken up again, or the old
  // conversations would never reach the main database.
  if (!HoldsOldStoreTables(files->msg_store.get())) return true;
  STORAGE_LOG(kLogInfo, "need to upgrade database");
  if (resumed) STORAGE_LOG(kLogInfo, "old tables left by an earlier upgrade, upgrading again");
  files->main_store = NewStore(files->encryption);
  if (!files->main_store->Open(user_dir + "im.db", files->app_id, files->user_id, nullptr, false)) {
    STORAGE_LOG(kLogError, "open db %s failed!", (user_dir + "im.db").c_str());
    files->main_store.reset();
    // An existing main database that does not open is the open task's to
    // count as corrupt (and move aside at the limit); the upgrade follows
    // once it opens or is gone.
    return resumed;
  }
  SqliteStore* main_store = files->main_store.get();
  SqliteStore* msg_store = files->msg_store.get();
  if (!DatabaseUtil::CreateTables(main_store)) {
    STORAGE_LOG(kLogError, "create im db table failed!");
    return false;
  }
  if (!DatabaseUtil::UpgradeMigratedTable(msg_store)) {
    STORAGE_LOG(kLogError, "upgrade msg table failed!");
    return false;
  }
  // A resumed copy leaves the conversations the main database holds as they
  // are: the app may have changed them since the earlier run.
  if (!DatabaseUtil::MigrateConversationData(msg_store, main_store, resumed)) {
    // The old tables hold the only copy of the conversations the copy did
    // not reach: they stay. The store opens as it is either way.
    STORAGE_LOG(kLogInfo, "migrate conversation data failed!");
    STORAGE_LOG(kLogError, "old tables kept after a failed conversation copy");
    return true;
  }
  // The copy is committed before the drop: the two stores commit on timers
  // of their own, and a process ended between them must not leave the
  // tables dropped and the copy gone. A copy that did not reach the disk
  // keeps the old tables, for the next Init to copy again.
  if (!main_store->CommitTransaction()) {
    STORAGE_LOG(kLogError, "old tables kept after the conversation copy was not committed");
    return true;
  }
  if (!DatabaseUtil::DropOldTables(msg_store)) {
    STORAGE_LOG(kLogInfo, "delete old table from msg db failed!");
  }
  STORAGE_LOG(kLogInfo, "upgrade database successful");
  return true;
}

bool Database::HoldsOldStoreTables(SqliteStore* msg_store) {
  // Right after the open these are the names it read: no statement runs.
  std::set<std::string> names;
  if (!msg_store->SchemaNames(&names)) return false;
  const std::vector<std::string>& old_tables = DatabaseUtil::OldStoreTables();
  return std::any_of(old_tables.begin(), old_tables.end(),
                     [&names](const std::string& table) { return names.count(table) != 0; });
}

void Database::CloseTask(uint64_t session, std::vector<DatabaseCallback> done) {
  auto it = files_.find(session);
  const bool was_open = it != files_.end();
  if (was_open) {
    // The last session of the files closes them (the message store first,
    // see Files).
    const bool sized_closed = it->second.use_count() == 1 && it->second.get() == sized_;
    files_.erase(it);
    if (sized_closed) {
      sized_ = nullptr;
      main_db_size_ = 0;
      msg_db_size_ = 0;
    }
  }
  if (session == latest_open_) inited_.store(false);
  for (DatabaseCallback& answer : done) {
    if (answer) Answer(0, std::move(answer), kSuccess, was_open ? "succ" : kNotInited);
  }
}

Database::Files* Database::FilesOf(uint64_t session) {
  auto it = files_.find(session);
  return it != files_.end() ? it->second.get() : nullptr;
}

SqliteStore* Database::StoreFor(uint64_t session, bool message_db) {
  Files* files = FilesOf(session);
  if (files == nullptr) return nullptr;
  return message_db ? files->msg_store.get() : files->main_store.get();
}

void Database::ExecuteTask(uint64_t session, std::vector<DatabaseStatement> statements, bool message_db,
                           base::TimeTicks called, DatabaseCallback done) {
  SqliteStore* store = StoreFor(session, message_db);
  if (store == nullptr) {
    STORAGE_LOG(kLogError, "%s", kNotInited);
    return Answer(session, std::move(done), kFailure, kNotInited);
  }
  bool all_ok = true;
  // Every statement runs, bound, in the write transaction; one failing does
  // not stop the others, but the answer says so.
  // The values go to the transaction's journal; the texts stay for the
  // description.
  for (DatabaseStatement& s : statements) {
    if (s.sql.empty()) {
      // A builder's failure: the write it stood for did not happen.
      STORAGE_LOG(kLogError, "empty sql statement");
      all_ok = false;
      continue;
    }
    bool ok = s.values.is_list() && !s.values.GetList().empty() ? store->AdvanceExecute(s.sql, std::move(s.values))
                                                                 : store->Execute(s.sql, true);
    all_ok = all_ok && ok;
  }
  std::string description = DescribeStatements(statements);
  AnswerAfterTask(session, StatementsAnswer(std::move(done), all_ok ? kSuccess : kFailure,
                                   all_ok ? "succ" : "exec sql failed!", std::move(statements)),
                  std::move(description), called);
}

void Database::ExecuteBatchTask(uint64_t session, std::shared_ptr<DatabaseWriteBatch> batch, bool message_db,
                                base::TimeTicks called, DatabaseCallback done) {
  ExecuteTask(session, batch->Take(), message_db, called, std::move(done));
}

void Database::SelectTask(uint64_t session, DatabaseStatement query, bool message_db, base::TimeTicks called,
                          DatabaseSelectCallback done) {
  base::Value rows(base::Value::Type::LIST);
  SqliteStore* store = StoreFor(session, message_db);
  if (store == nullptr) {
    STORAGE_LOG(kLogError, "%s", kNotInited);
    return AnswerRows(session, std::move(done), kFailure, kNotInited, std::move(rows));
  }
  bool ok = store->AdvanceSelect(query.sql, query.values, &rows);
  if (!ok && !message_db) STORAGE_LOG(kLogError, "exec sql failed!");
  base::OnceClosure answer;
  if (done) {
    answer = base::BindOnce(std::move(done), ok ? kSuccess : kFailure, std::string(ok ? "succ" : "exec sql failue!"),
                            std::move(rows));
  }
  AnswerAfterTask(session, std::move(answer), std::move(query.sql), called);
}

void Database::AdvanceExecuteTask(uint64_t session, std::vector<DatabaseStatement> statements, bool message_db,
                                  base::TimeTicks called, DatabaseCallback done) {
  SqliteStore* store = StoreFor(session, message_db);
  if (store == nullptr) {
    STORAGE_LOG(kLogError, "%s", kNotInited);
    return Answer(session, std::move(done), kFailure, kNotInited);
  }
  bool ok = true;
  for (DatabaseStatement& s : statements) {
    if (!(ok = store->AdvanceExecute(s.sql, std::move(s.values)))) break;
  }
  std::string description = FormatString("sql_param_list size:%zu", statements.size());
  if (!statements.empty()) description += "|sql:" + statements[0].sql + "...";
  AnswerAfterTask(session, StatementsAnswer(std::move(done), ok ? kSuccess : kFailure, ok ? "succ" : "exec sql failed!",
                                   std::move(statements)),
                  std::move(description), called);
}

void Database::ExecuteUnitsTask(uint64_t session, std::vector<DatabaseConstantStatement> statements,
                                std::vector<size_t> row_units, size_t unit_count, bool message_db,
                                base::TimeTicks called, DatabaseUnitsCallback done) {
  std::vector<bool> written(unit_count, false);
  SqliteStore* store = StoreFor(session, message_db);
  bool lost = store == nullptr;
  if (lost) {
    STORAGE_LOG(kLogError, "%s", kNotInited);
  } else {
    std::fill(written.begin(), written.end(), true);
    size_t row = 0;
    // Each row's values go to the transaction's journal.
    auto run = [&](const std::string& sql, base::Value&& values) {
      const size_t unit = row < row_units.size() ? row_units[row] : unit_count;
      ++row;
      if (unit >= unit_count || !written[unit]) return;
      if (store->AdvanceExecute(sql, std::move(values))) return;
      written[unit] = false;
      lost = store->transaction_lost();
    };
    for (DatabaseConstantStatement& s : statements) {
      const bool batch = s.values.is_list() && !s.values.GetList().empty() && s.values.GetList().front().is_list();
      if (s.sql == nullptr) {
        // Rows without a text fail their units.
        for (size_t n = batch ? s.values.GetList().size() : 1; n > 0; --n, ++row) {
          if (row < row_units.size() && row_units[row] < unit_count) written[row_units[row]] = false;
        }
        continue;
      }
      if (!batch) {
        run(*s.sql, std::move(s.values));
      } else {
        for (base::Value& item : s.values.GetList()) {
          if (lost) break;
          run(*s.sql, std::move(item));
        }
      }
      if (lost) break;
    }
    if (lost) {
      STORAGE_LOG(kLogError, "write transaction rolled back|rows:%zu", row);
      std::fill(written.begin(), written.end(), false);
    }
  }
  const bool all = std::all_of(written.begin(), written.end(), [](bool w) { return w; }) && !lost;
  std::string description = FormatString("sql_param_list size:%zu|units:%zu", statements.size(), unit_count);
  if (!statements.empty() && statements[0].sql != nullptr) description += "|sql:" + *statements[0].sql + "...";
  base::OnceClosure answer;
  if (done) {
    // What the statements still hold goes back with the answer, as
    // StatementsAnswer does.
    answer = base::BindOnce(
        [](DatabaseUnitsCallback done, int code, const std::string& message, std::vector<bool> written,
           std::vector<DatabaseConstantStatement>) { std::move(done).Run(code, message, std::move(written)); },
        std::move(done), all ? kSuccess : kFailure, std::string(all ? "succ" : "exec sql failed!"),
        std::move(written), std::move(statements));
  }
  AnswerAfterTask(session, std::move(answer), std::move(description), called);
}

void Database::AdvanceSelectTask(uint64_t session, std::string sql, base::Value values, bool message_db,
                                 base::TimeTicks called, DatabaseSelectCallback done) {
  base::Value rows(base::Value::Type::LIST);
  SqliteStore* store = StoreFor(session, message_db);
  if (store == nullptr) {
    STORAGE_LOG(kLogError, "%s", kNotInited);
    return AnswerRows(session, std::move(done), kFailure, kNotInited, std::move(rows));
  }
  bool ok = store->AdvanceSelect(sql, values, &rows);
  if (!ok && !message_db) STORAGE_LOG(kLogError, "exec sql failed!");
  base::OnceClosure answer;
  if (done) {
    answer = base::BindOnce(std::move(done), ok ? kSuccess : kFailure, std::string(ok ? "succ" : "exec sql failed!"),
                            std::move(rows));
  }
  AnswerAfterTask(session, std::move(answer), std::move(sql), called);
}

void Database::ReadTask(uint64_t session, std::string sql, base::Value values,
                        std::unique_ptr<DatabaseRowReader> reader, bool message_db, base::TimeTicks called,
                        DatabaseReadCallback done) {
  SqliteStore* store = StoreFor(session, message_db);
  if (store == nullptr) {
    STORAGE_LOG(kLogError, "%s", kNotInited);
    base::OnceClosure answer;
    if (done) answer = base::BindOnce(std::move(done), kFailure, std::string(kNotInited), std::move(reader));
    return Reply(session, std::move(answer));
  }
  SqliteStore::RowVisitor visit;
  if (reader) visit = [&reader](const SqliteRow& row) { reader->OnRow(row); };
  bool ok = store->Read(sql, values, visit);
  if (!ok && !message_db) STORAGE_LOG(kLogError, "exec sql failed!");
  base::OnceClosure answer;
  if (done) {
    answer = base::BindOnce(std::move(done), ok ? kSuccess : kFailure, std::string(ok ? "succ" : "exec sql failed!"),
                            std::move(reader));
  }
  AnswerAfterTask(session, std::move(answer), std::move(sql), called);
}

void Database::ReleaseSpaceTask(uint64_t session, bool message_db, base::TimeTicks called) {
  SqliteStore* store = StoreFor(session, message_db);
  if (store == nullptr) {
    STORAGE_LOG(kLogError, "%s", kNotInited);
    return Reply(session, base::OnceClosure());
  }
  if (!store->Execute("vacuum", false)) {
    STORAGE_LOG(kLogError, "database execute vacuum failed");
  }
  AnswerAfterTask(session, base::OnceClosure(), "vacuum", called);
}

void Database::CommitTask(uint64_t session, bool message_db, DatabaseCallback done) {
  Files* files = FilesOf(session);
  if (files == nullptr) {
    STORAGE_LOG(kLogError, "%s", kNotInited);
    return Answer(session, std::move(done), kFailure, kNotInited);
  }
  // Both stores, the message store first: what was written about the
  // messages (a conversation's row, a cookie) reaches the disk with them.
  // Either store losing writes (here, or in a commit of its timer since the
  // last answer) fails the answer: what the caller waits for may be gone.
  (void)message_db;
  const bool messages_kept = files->msg_store->CommitTransaction();
  const bool main_kept = files->main_store->CommitTransaction();
  if (messages_kept && main_kept) return Answer(session, std::move(done), kSuccess, "succ");
  STORAGE_LOG(kLogError, "commit failed, writes lost|message_db:%d|main_db:%d", messages_kept ? 0 : 1,
              main_kept ? 0 : 1);
  Answer(session, std::move(done), kFailure, "commit failed");
}

void Database::StartSlimming(Files* files, const DatabaseSlimmingConfig& config) {
  const uint64_t size_mb = msg_db_size_.load() >> 20;
  if (!config.enabled || size_mb < config.threshold_mb) return;
  STORAGE_LOG(kLogInfo, "slimming message database|current_message_db_size:%lluMB|threshhold:%lluMB|delay:%llds",
              static_cast<unsigned long long>(size_mb), static_cast<unsigned long long>(config.threshold_mb),
              static_cast<long long>(config.delay_seconds));
  // The timer is the files': it goes with them, and its task with it.
  files->slimming_timer = std::make_unique<base::OneShotTimer>();
  files->slimming_timer->Start(FROM_HERE, base::TimeDelta::FromSeconds(config.delay_seconds),
                               base::BindOnce(&Database::SlimTask, base::Unretained(files)));
}

void Database::SlimTask(Files* files) {
  if (!files->msg_store) {
    STORAGE_LOG(kLogError, "%s", kNotInited);
    return;
  }
  auto start = base::TimeTicks::Now();
  files->msg_store->Execute(kSlimmingSql, false);
  STORAGE_LOG(kLogInfo, "slimming message database completed|cost_time:%lldms",
              static_cast<long long>((base::TimeTicks::Now() - start).InMilliseconds()));
}

void Database::Reply(uint64_t session, base::OnceClosure answer) {
  if (!logic_runner_) {
    if (answer) STORAGE_LOG(kLogError, "task runner of logic thread is null, serious ERROR !!!!!!!!!!!");
    return;
  }
  logic_runner_->PostTask(FROM_HERE, base::BindOnce(&Database::RunAnswer, logic_weak_, session, std::move(answer)));
}

void Database::Answer(uint64_t session, DatabaseCallback done, int code, const std::string& message) {
  base::OnceClosure answer;
  if (done) answer = base::BindOnce(std::move(done), code, message);
  Reply(session, std::move(answer));
}

void Database::AnswerRows(uint64_t session, DatabaseSelectCallback done, int code, const std::string& message,
                          base::Value rows) {
  base::OnceClosure answer;
  if (done) answer = base::BindOnce(std::move(done), code, message, std::move(rows));
  Reply(session, std::move(answer));
}

base::OnceClosure Database::StatementsAnswer(DatabaseCallback done, int code, const char* message,
                                             std::vector<DatabaseStatement> statements) {
  // What the statements still hold (their texts, values the transaction's
  // journal did not keep) was allocated on the logic thread: freed there,
  // with the answer.
  return base::BindOnce(
      [](DatabaseCallback done, int code, const std::string& message, std::vector<DatabaseStatement>) {
        if (done) std::move(done).Run(code, message);
      },
      std::move(done), code, std::string(message), std::move(statements));
}

void Database::AnswerAfterTask(uint64_t session, base::OnceClosure answer, std::string description,
                               base::TimeTicks called) {
  if (!logic_runner_) {
    STORAGE_LOG(kLogError, "task runner of logic thread is null, serious ERROR !!!!!!!!!!!");
    return;
  }
  size_t pending = 0;
  if (auto* io = thread_.task_runner()->AsIoTaskRunner()) pending = io->GetPendingTaskCount();
  // One task back instead of two: a read costs the logic thread one wake-up.
  logic_runner_->PostTask(
      FROM_HERE,
      base::BindOnce(
          [](base::OnceClosure answer, base::WeakPtr<Database> database, uint64_t session, int64_t server_time_ms,
             std::string description, base::TimeDelta elapsed, size_t pending) {
            RunAnswer(database, session, std::move(answer));
            if (database) database->OnTaskDone(server_time_ms, std::move(description), elapsed, pending);
          },
          std::move(answer), logic_weak_, session, WallClockMs(), std::move(description),
          base::TimeTicks::Now() - called, pending));
}

// ---- logic thread: the slow-task watchdog ----

void Database::ResetWatchdog() {
  max_task_execution_us_ = 200000;
  report_interval_us_ = 120000000;
  max_cost_us_ = 0;
  block_text_.clear();
  block_logged_ = false;
  block_reported_ = false;
}

void Database::OnTaskDone(int64_t server_time_ms, std::string description, base::TimeDelta elapsed,
                          size_t pending) {
  const int64_t cost = elapsed.InMicroseconds();
  const base::TimeTicks now = base::TimeTicks::Now();
  const bool log_due = !block_logged_ || (now - last_block_log_).InMicroseconds() > 1000000;
  if (cost > max_task_execution_us_ && (log_due || cost > max_cost_us_)) {
    std::string text = FormatString(
        "Task block|occur_time:%llums|im_db:%0.3fMB|message_db:%0.3fMB|memory usage:%0.1fMB|app cpu usgae:%0.1f%%|"
        "system cpu usgae:%0.1f%%|pending_task_count:%zu|sql(cost %lldms):<%s>",
        static_cast<unsigned long long>(server_time_ms), Mib(main_db_size_.load()), Mib(msg_db_size_.load()),
        static_cast<double>(environment_->GetAppMemoryUsageMb()), static_cast<double>(environment_->GetAppCpuUsage()),
        static_cast<double>(environment_->GetSystemCpuUsage()), pending, static_cast<long long>(cost / 1000),
        description.c_str());
    if (log_due) {
      STORAGE_LOG(kLogWarn, "%s", text.c_str());
      last_block_log_ = now;
      block_logged_ = true;
    }
    if (cost > max_cost_us_) {
      max_cost_us_ = cost;
      block_text_ = std::move(text);
    }
  }
  if (!block_text_.empty() && (!block_reported_ || (now - last_block_report_).InMicroseconds() > report_interval_us_)) {
    environment_->ReportEvent(17, 2, block_text_, "", static_cast<uint64_t>(max_cost_us_ / 1000));
    max_cost_us_ = 0;
    block_text_.clear();
    last_block_report_ = now;
    block_reported_ = true;
  }
}
