// Database: the process-wide service that owns a user's two SQLite databases
// (the main database: conversations, ID cache, profiles, groups, members,
// per-user settings; the message database: messages) and the thread
// "db_thread" that runs every statement on them. Modules call the request
// operations on the logic thread; the work runs on "db_thread" in posting
// order and each answer is posted back to the logic thread (the thread that
// made the first call), in the same order.
//
// Files of a user, under <data path>/<app ID>_<user ID in lower-case hex>/:
// "im.db" and "msg_0.db", or "im_pro.db" and "msg_0_pro.db" when the pages
// are enciphered, each with its "-wal" and "-shm" companions (and, when
// enciphered, its "-keycheck" that tells a damaged file from a wrong key).
//
// Answers carry 0 "succ" or 7010 with a message (rows for the queries); a
// request before Init succeeded, or after Uninit, gets 7010 "database is not
// inited". An empty callback gets no answer.
//
// Sessions. What one Init opens is a session of the service: a request
// belongs to the session that is current when it is made, or, when it is
// made while the answer of an earlier request runs, to that request's
// session (a row's answer that marks the row, a read's answer that writes
// what it found: the work a session's requests lead to stays the
// session's). A request runs on its own session's files, whatever Init or
// Uninit came after it. An Init for another user (or data path or app ID)
// and Uninit end the current session: its files stay open until every
// request of it has been answered and its answer has run, then close (at
// once when none is under way). The next user's files open meanwhile; they
// never see a request of the session before, nor the ended session a
// request of the next. A request of an ended session whose files have
// closed gets 7010 "database is not inited". So what a logout or a switch
// to another user cut (rows still queued, the marks their answers make)
// ends in the files of the user it was made for. Work that waits outside
// the service (a posted task, a timer, a server's answer) is of the session
// current when it makes its request: its owner ends it with the session.
// Two sessions of one user share the files.
//
// GetInstance() lives until the process ends; tests may make their own.
#ifndef NEROVA_CORE_STORAGE_DATABASE_DATABASE_H_
#define NEROVA_CORE_STORAGE_DATABASE_DATABASE_H_

#include <atomic>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "core/foundation/value/value.h"
#include "core/storage/database/database_environment.h"
#include "core/storage/database/database_row_reader.h"
#include "core/storage/sql/database_statement.h"
#include "core/storage/sqlite/sqlite_store.h"
#include "platform/base/bind.h"
#include "platform/base/callback.h"
#include "platform/base/one_shot_timer.h"
#include "platform/base/single_thread_task_runner.h"
#include "platform/base/thread.h"
#include "platform/base/time_ticks.h"
#include "platform/base/weak_ptr.h"

using DatabaseCallback = base::OnceCallback<void(int code, const std::string& message)>;
using DatabaseSelectCallback = base::OnceCallback<void(int code, const std::string& message, base::Value rows)>;
using DatabaseReadCallback =
    base::OnceCallback<void(int code, const std::string& message, std::unique_ptr<DatabaseRowReader> reader)>;
// A statement of ExecuteUnits: a constant text (made once, never destroyed)
// and its values.
struct DatabaseConstantStatement {
  const std::string* sql = nullptr;
  base::Value values{base::Value::Type::LIST};
};

using DatabaseUnitsCallback =
    base::OnceCallback<void(int code, const std::string& message, std::vector<bool> written)>;

class DatabaseWriteBatch;

class Database {
 public:
  static constexpr int kSuccess = 0;
  static constexpr int kFailure = 7010;
  static constexpr int kInvalidParameter = 6017;

  static Database* GetInstance();

  // Starts "db_thread". |environment| null: the system configuration and the
  // data report of the process (SystemConfigDatabaseEnvironment).
  explicit Database(std::shared_ptr<DatabaseEnvironment> environment = nullptr);
  ~Database();
  Database(const Database&) = delete;
  Database& operator=(const Database&) = delete;

  // Replaces the environment; call before Init.
  void SetEnvironment(std::shared_ptr<DatabaseEnvironment> environment);

  // Opens the user's databases (creating, upgrading and migrating them) as
  // a new session. Init again for the same user, path and app ID answers
  // at once and keeps the session; for another user it ends the current
  // session first (see Sessions). A user ID that would leave its folder in
  // a path (separator, "..", NUL) is refused with 6017, and the current
  // session goes on.
  void Init(const std::string& data_path, uint32_t app_id, const std::string& user_id, DatabaseCallback done);
  // Ends the current session, also one whose open Init posted and that has
  // not run yet: its databases close once its requests are answered, and
  // |done| hears then. Answers (0, "database is not inited") when none are
  // open (at once when there is no session).
  void Uninit(DatabaseCallback done);

  // Runs every statement in order in the write transaction; a failing one
  // does not stop the next, and the answer is 7010 "exec sql failed!" when
  // any failed (an empty statement, a builder's failure, counts as failed).
  void Execute(std::vector<DatabaseStatement> statements, DatabaseCallback done, bool message_db);
  void Select(DatabaseStatement query, DatabaseSelectCallback done, bool message_db);
  // Execute for statements still being gathered: the task runs, as Execute
  // does, every statement added to |batch| until "db_thread" starts it.
  void ExecuteBatch(std::shared_ptr<DatabaseWriteBatch> batch, DatabaseCallback done, bool message_db);
  // Stops at the first statement that fails.
  void AdvanceExecute(std::vector<DatabaseStatement> statements, DatabaseCallback done, bool message_db);
  void AdvanceExecuteOne(const std::string& sql, base::Value values, DatabaseCallback done, bool message_db);
  // AdvanceExecute for rows that stand for separate things (units, such as
  // one message each), of statements whose texts are constants that live as
  // long as the process (so a burst of rows copies no text): every row of
  // |statements| (a statement whose values are not a batch is one row)
  // belongs to the unit that |row_units| names
  // for it, in order, and runs on its own, so a row that fails stops only
  // the later rows of its own unit. |written| tells for each unit (0 to
  // |unit_count| - 1) whether all its rows were written; the code is 0
  // "succ" when every unit was, else 7010 "exec sql failed!". A failure
  // after which SQLite rolled the write transaction back (a full disk, an
  // I/O error) runs the rows written before it once more; when that fails
  // too they are lost: then no unit counts as written and nothing more
  // runs. A row without a unit does not run.
  void ExecuteUnits(std::vector<DatabaseConstantStatement> statements, std::vector<size_t> row_units,
                    size_t unit_count, DatabaseUnitsCallback done, bool message_db);
  void AdvanceSelect(const std::string& sql, base::Value values, DatabaseSelectCallback done, bool message_db);
  // The statement of AdvanceSelect (values bound in order, no batches), its
  // rows handed to |reader| on "db_thread" as they are stepped instead of
  // being built into dictionaries. The answer hands the reader back, with
  // whatever rows it kept before a failure; the statement stays prepared
  // for the next read with the same text.
  void ReadRows(const std::string& sql, base::Value values, std::unique_ptr<DatabaseRowReader> reader,
                DatabaseReadCallback done, bool message_db);
  // ReadRows for a reader of type |Reader|, answered with that type.
  template <typename Reader>
  void Read(const std::string& sql, base::Value values, std::unique_ptr<Reader> reader,
            base::OnceCallback<void(int code, const std::string& message, std::unique_ptr<Reader> reader)> done,
            bool message_db) {
    DatabaseReadCallback typed_done;
    if (done) {
      typed_done = base::BindOnce(
          [](decltype(done) done, int code, const std::string& message, std::unique_ptr<DatabaseRowReader> reader) {
            // The reader the answer carries is the one handed in.
            std::move(done).Run(code, message, std::unique_ptr<Reader>(static_cast<Reader*>(reader.release())));
          },
          std::move(done));
    }
    ReadRows(sql, std::move(values), std::move(reader), std::move(typed_done), message_db);
  }
  // "vacuum" outside any transaction; no answer.
  void ReleaseDatabaseSpace(bool message_db);
  // Commits the open write transactions of both stores now (the message
  // store first) instead of on their timers, and answers once every write
  // queued before it is on disk (a process killed after the answer keeps
  // them). Nothing open: answers at once. 7010 "commit failed" when writes
  // answered as run were lost: the commit (and running the transaction's
  // writes once more) failed, here or in a timer's commit since the last
  // answer. |message_db| names the store the caller wrote to; both commit
  // whatever it says.
  void Commit(bool message_db, DatabaseCallback done);

  // Whether the files of the latest Init are open.
  bool IsInited() const { return inited_.load(); }
  // The user's folder: <data path>/<app ID>_<hex user ID>/.
  static std::string UserDirectory(const std::string& data_path, uint32_t app_id, const std::string& user_id);
  // For tests: runs |task| on "db_thread" after everything posted before.
  base::scoped_refptr<base::SingleThreadTaskRunner> db_task_runner() const { return thread_.task_runner(); }

 private:
  struct OpenRequest;
  // The open databases of one user (database thread).
  struct Files;

  // Logic thread.
  bool TakeLogicRunner();
  void PostToDb(base::OnceClosure task);
  // The session a request made now belongs to (see Sessions), counted as
  // under way until its answer has run (Settle); 0: none.
  uint64_t Admit();
  void Settle(uint64_t session);
  // Ends |session|: its files close once nothing of it is under way, and
  // then |done| hears.
  void EndSession(uint64_t session, DatabaseCallback done);
  void PostClose(uint64_t session);
  // Runs |answer| as the answer of a request of |session|: the requests it
  // makes are of that session; then the request is settled. Only |answer|
  // runs once the service is gone.
  static void RunAnswer(base::WeakPtr<Database> database, uint64_t session, base::OnceClosure answer);
  void OnTaskDone(int64_t server_time_ms, std::string description, base::TimeDelta elapsed, size_t pending);
  void ResetWatchdog();
  // From the environment, at Init and on every server configuration update.
  void ReadWatchdogThresholds();

  // Database thread.
  void OpenTask(uint64_t session, OpenRequest request, DatabaseCallback done);
  bool OpenStores(Files* files, const std::string& user_dir, uint64_t main_count, uint64_t msg_count,
                  uint64_t limit, std::string* detail);
  // Opens the main or the message store at |path| unless it is open already
  // (by the migration); false when it does not open.
  bool OpenStore(Files* files, bool main, const std::string& path, uint64_t count, uint64_t limit,
                 std::string* detail);
  // Moves an old single-file store in as the message database and copies
  // its conversations; opens the message store when its file exists.
  bool MigrateOldStores(Files* files, const std::string& user_dir, uint64_t msg_count, uint64_t limit,
                        std::string* detail);
  // Whether the open message store holds any table of the old single-file
  // store.
  bool HoldsOldStoreTables(SqliteStore* msg_store);
  std::unique_ptr<SqliteStore> NewStore(const DatabaseEncryption& encryption);
  std::shared_ptr<DatabaseCorruptInfo> CorruptInfo(const std::string& user_id, bool main, uint64_t count,
                                                   uint64_t limit);
  // Closes the files of |session| (unless another session shares them) and
  // answers each of |done|.
  void CloseTask(uint64_t session, std::vector<DatabaseCallback> done);
  void ExecuteTask(uint64_t session, std::vector<DatabaseStatement> statements, bool message_db,
                   base::TimeTicks called, DatabaseCallback done);
  void ExecuteBatchTask(uint64_t session, std::shared_ptr<DatabaseWriteBatch> batch, bool message_db,
                        base::TimeTicks called, DatabaseCallback done);
  void SelectTask(uint64_t session, DatabaseStatement query, bool message_db, base::TimeTicks called,
                  DatabaseSelectCallback done);
  void AdvanceExecuteTask(uint64_t session, std::vector<DatabaseStatement> statements, bool message_db,
                          base::TimeTicks called, DatabaseCallback done);
  void ExecuteUnitsTask(uint64_t session, std::vector<DatabaseConstantStatement> statements,
                        std::vector<size_t> row_units, size_t unit_count, bool message_db, base::TimeTicks called,
                        DatabaseUnitsCallback done);
  void AdvanceSelectTask(uint64_t session, std::string sql, base::Value values, bool message_db,
                         base::TimeTicks called, DatabaseSelectCallback done);
  void ReadTask(uint64_t session, std::string sql, base::Value values, std::unique_ptr<DatabaseRowReader> reader,
                bool message_db, base::TimeTicks called, DatabaseReadCallback done);
  void ReleaseSpaceTask(uint64_t session, bool message_db, base::TimeTicks called);
  void CommitTask(uint64_t session, bool message_db, DatabaseCallback done);
  void StartSlimming(Files* files, const DatabaseSlimmingConfig& config);
  static void SlimTask(Files* files);
  // The open files of |session|; null when they are not (or no longer)
  // open.
  Files* FilesOf(uint64_t session);
  SqliteStore* StoreFor(uint64_t session, bool message_db);
  // Posts |answer| to the logic thread as the answer of a request of
  // |session| (0: an answer no request waits for, such as a close's).
  void Reply(uint64_t session, base::OnceClosure answer);
  void Answer(uint64_t session, DatabaseCallback done, int code, const std::string& message);
  void AnswerRows(uint64_t session, DatabaseSelectCallback done, int code, const std::string& message,
                  base::Value rows);
  // Reply and the watchdog's bookkeeping in one task of the logic thread:
  // |answer| runs first, then the bookkeeping (while the service lives).
  void AnswerAfterTask(uint64_t session, base::OnceClosure answer, std::string description, base::TimeTicks called);
  // The answer to a write: runs |done| and frees the statements that have
  // run, on the logic thread that made them.
  static base::OnceClosure StatementsAnswer(DatabaseCallback done, int code, const char* message,
                                            std::vector<DatabaseStatement> statements);

  base::Thread thread_;
  base::scoped_refptr<base::SingleThreadTaskRunner> logic_runner_;
  std::shared_ptr<DatabaseEnvironment> environment_;
  std::atomic<bool> inited_{false};

  // Logic thread only: the sessions. The current one (0: none, before the
  // first Init and after Uninit), whose files it opened, and the last
  // number given.
  uint64_t session_ = 0;
  std::string session_path_;
  uint32_t session_app_id_ = 0;
  std::string session_user_id_;
  uint64_t last_session_ = 0;
  // The session of the answer that runs now (0: none).
  uint64_t answering_ = 0;
  // The requests of each session under way (posted, their answers not run
  // yet); a session without any has no entry.
  std::map<uint64_t, size_t> under_way_;
  // The ended sessions whose files have not been closed yet, with what
  // hears of the close.
  std::map<uint64_t, std::vector<DatabaseCallback>> ending_;

  // Database thread only: the files of each session whose files are open,
  // and the session of the latest open.
  std::map<uint64_t, std::shared_ptr<Files>> files_;
  uint64_t latest_open_ = 0;
  // Sizes of the files of the latest open, for the slow-task report.
  const Files* sized_ = nullptr;
  std::atomic<uint64_t> main_db_size_{0};
  std::atomic<uint64_t> msg_db_size_{0};

  // Logic thread only: the slow-task watchdog.
  int64_t max_task_execution_us_ = 200000;
  int64_t report_interval_us_ = 120000000;
  int64_t max_cost_us_ = 0;
  std::string block_text_;
  base::TimeTicks last_block_log_;
  base::TimeTicks last_block_report_;
  bool block_logged_ = false;
  bool block_reported_ = false;

  // The slow-task bookkeeping that the database thread posts back goes
  // through this, so a database destroyed before it runs is left alone.
  base::WeakPtr<Database> logic_weak_;
  base::WeakPtrFactory<Database> weak_factory_{this};
};

#endif  // NEROVA_CORE_STORAGE_DATABASE_DATABASE_H_
