// SqliteStore: one open SQLite database file of a user. It opens the file in
// write-ahead-log mode with 1024-byte pages and memory mapping off, through
// the page-cipher VFS when the database is enciphered; batches writes into
// one transaction that commits on a short timer (keeping the transaction's
// writes to run again should SQLite lose it); runs constant statements and
// statements with bound values; and turns result rows into base::Value
// dictionaries keyed by column name, or hands them to a row reader as they
// are stepped. Statements with values are prepared once per text and kept
// (up to kCachedStatements) until the connection closes.
//
// Lives on the database thread and is used only there (the commit timer runs
// there too), so the connection is opened without SQLite's own per-call
// lock. Owned by the database service, two per user.
#ifndef NEROVA_CORE_STORAGE_SQLITE_SQLITE_STORE_H_
#define NEROVA_CORE_STORAGE_SQLITE_SQLITE_STORE_H_

#include <sqlite3.h>

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

#include "core/foundation/value/value.h"
#include "core/storage/sqlite/commit_timer.h"
#include "core/storage/sqlite/database_cipher_settings.h"
#include "core/storage/sqlite/database_corrupt_info.h"
#include "core/storage/sqlite/page_cipher_vfs.h"
#include "core/storage/sqlite/sqlite_row.h"

// How the database files are enciphered: type 0 none, 1 XOR, 2 XTEA-CBC,
// 3 SM4-ECB, 4 AES-128-CBC; the key bytes, or empty to derive the user's key.
struct DatabaseEncryption {
  uint32_t type = 0;
  std::string key;
};

class SqliteStore {
 public:
  // How long a write transaction stays open before it commits.
  static constexpr int64_t kCommitDelayMs = 500;
  // Prepared statements kept per connection; a new text past this many
  // drops the kept ones first.
  static constexpr size_t kCachedStatements = 64;
  // The writes of the open transaction are kept (texts and values) to run
  // again should SQLite lose the transaction; past about this many bytes of
  // them the transaction commits early, so the copy stays small.
  static constexpr size_t kJournalLimitBytes = size_t{1} << 20;
  // How many of the journal's latest texts a write looks among for its own.
  static constexpr size_t kJournalTextsSearched = 4;
  using RowVisitor = std::function<void(const SqliteRow& row)>;

  // |timer| commits the write transaction; without one the transaction
  // commits only when a statement outside it runs or the store closes.
  explicit SqliteStore(std::unique_ptr<CommitTimer> timer = nullptr);
  ~SqliteStore();
  SqliteStore(const SqliteStore&) = delete;
  SqliteStore& operator=(const SqliteStore&) = delete;

  // Used by the next Open.
  void SetEncryption(DatabaseEncryption encryption) { encryption_ = std::move(encryption); }

  // Opens (or creates) the file; true when the connection reads it. Opening
  // the path that is already open does nothing. An enciphered store gets a
  // key check value beside it (DatabaseKeyCheck) once it opens with its key.
  // A wrong key or another cipher type fails (before the file is opened when
  // the check value says so, else with SQLite result 26) and counts as
  // nothing else; a corrupt file (result 11, or 26 for a plain file or for
  // an enciphered one whose check value matches the key) is counted in
  // |corrupt|, moved aside with its companions once the count reaches the
  // limit, and retried once.
  bool Open(const std::string& path, uint32_t app_id, const std::string& user_id,
            std::shared_ptr<DatabaseCorruptInfo> corrupt, bool is_retry);
  // Commits an open transaction and closes. Also run by the destructor.
  void Close();
  bool IsOpen() const { return db_ != nullptr; }
  const std::string& path() const { return path_; }

  // Runs every statement of a constant SQL text (no values: schema, pragma,
  // vacuum). With |in_transaction| the text joins the write transaction;
  // without, an open transaction commits first and the text runs alone.
  bool Execute(const std::string& sql, bool in_transaction);
  void BeginTransaction();
  // Commits the open write transaction; |before_commit| runs first. True
  // when every write answered as run since the last commit that reported is
  // on disk; false when some are lost: in this commit, or in one that no
  // one heard of (the timer's, one before a statement outside the
  // transaction) since the last report. A lost transaction or a failed
  // commit runs the transaction's writes once more in a new transaction
  // before it counts as lost.
  bool CommitTransaction();
  // Runs before each commit of this store's write transaction (whatever
  // ends it: the timer, an explicit commit, a statement outside it, Close).
  // The database service commits the message store there first, so the
  // main store never holds on disk what refers to messages that are not.
  // False from it (what it committed lost writes) makes the next reported
  // commit of this store false too.
  void SetBeforeCommit(std::function<bool()> before_commit) { before_commit_ = std::move(before_commit); }
  // Called with the values the journal kept when it lets them go (after a
  // commit or a loss), to free them where they were made: the writes' values
  // come from the thread that queued them, and freeing them on that thread
  // keeps this one off its allocator. Without it they are freed here.
  using ValueReleaser = std::function<void(std::vector<base::Value>)>;
  void SetValueReleaser(ValueReleaser releaser) { release_values_ = std::move(releaser); }
  bool in_transaction() const { return in_transaction_; }
  // True when the last write statement failed in a way that lost the
  // writes run before it in the open transaction: SQLite rolled the
  // transaction back by itself (a full disk, an I/O error) and running
  // them again failed too. Then the next write starts a new transaction.
  bool transaction_lost() const { return last_write_lost_; }

  // Runs the first statement of |sql| and appends its rows to |rows| (made a
  // LIST). Sees the uncommitted writes of the open transaction.
  bool Select(const std::string& sql, base::Value* rows);
  // Binds |values| to the first statement of |sql| and runs it. An item of
  // |values| that is itself a list is one row of a batch: the statement runs
  // once per such row (and the call fails at the first row that does not
  // complete); otherwise the items bind to ?1, ?2, ... and the rows of the
  // result are appended to |rows|.
  bool AdvanceSelect(const std::string& sql, const base::Value& values, base::Value* rows);
  // AdvanceSelect inside the write transaction, rows discarded. The second
  // form keeps |values| for the transaction's journal instead of a copy.
  bool AdvanceExecute(const std::string& sql, const base::Value& values);
  bool AdvanceExecute(const std::string& sql, base::Value&& values);
  // Binds |values| (items bind to ?1, ?2, ...; no batches) to the first
  // statement of |sql| and hands each result row to |visit| in order,
  // without building dictionaries. False when the statement does not
  // prepare or a step fails (rows visited before that stay visited).
  bool Read(const std::string& sql, const base::Value& values, const RowVisitor& visit);
  // For tests: statements kept prepared.
  size_t cached_statement_count() const { return statements_.size(); }

  // Column name -> declared type of |table| (a constant table name), empty
  // on failure.
  std::map<std::string, std::string> GetTableColumn(const std::string& table);
  // The names of the file's tables and indexes into |names| (replaced);
  // false when they cannot be read. Right after an open they are the ones
  // the open read to prove that the file decodes, and no statement runs;
  // once any statement has run here they are read again.
  bool SchemaNames(std::set<std::string>* names);
  // Whether |table| has the column |column| (names compare as SQLite
  // compares them, without regard to case), from the schema the connection
  // has parsed: no statement runs. False for a table that is not there.
  bool HasColumn(const std::string& table, const std::string& column);

  // Renames the file and its "-wal", "-shm" and "-keycheck" companions to
  // <path>.corrupt[-wal|-shm|-keycheck], replacing an earlier copy, so one
  // copy of the damaged database stays for inspection. Missing files count
  // as moved.
  static bool MoveDBFileAside(const std::string& path);

 private:
  // |exists|: the database file is there already (nothing to create).
  bool OpenOnce(const std::string& path, uint32_t app_id, const std::string& user_id, bool exists, int* result,
                std::string* message);
  bool PrepareCipher(uint32_t app_id, const std::string& user_id);
  // The page cipher's key: the configured one, or the one derived for the
  // user; empty when the derivation fails.
  std::string CipherKey(uint32_t app_id, const std::string& user_id) const;
  // Reads the names of the tables and indexes into |names| (replaced), and
  // whether the schema has any entry at all into |any_entry| (may be null).
  // On failure the SQLite result is returned and the message set.
  int ReadSchemaNames(std::set<std::string>* names, bool* any_entry, std::string* message);
  // The kept statement of |sql|, prepared now when there is none; null
  // (logged with |failure_log|) when it does not prepare. The caller resets
  // it after use.
  sqlite3_stmt* CachedStatement(const std::string& sql, const char* failure_log);
  void FinalizeCachedStatements();
  void RememberStatement(const std::string* sql, sqlite3_stmt* stmt);
  bool BindAndRun(sqlite3_stmt* stmt, const base::Value& values, base::Value* rows);
  bool ExtractDataFromSqliteStmt(sqlite3_stmt* stmt, base::Value* rows);
  void CloseConnection();
  // A write of the transaction: runs |sql| (a constant text of statements,
  // or its first statement with |values| bound as AdvanceSelect binds them)
  // and keeps it, with |values|, in the journal.
  bool RunWrite(const std::string& sql, base::Value values, bool constant);
  bool RunStatement(const std::string& sql, const base::Value& values, bool constant);
  // Commits; |report| says whether the caller hears the outcome (an explicit
  // commit), or it is kept for the next one that does (timer, Execute).
  bool Commit(bool report);
  // Starts a new transaction and runs the journal in it again, after SQLite
  // rolled the open one back by itself. False (logged, the writes counted as
  // lost) when that fails too; then no transaction is open.
  bool ReplayJournal(const char* why);
  // The journal's |writes| are gone for good: logged, and reported by the
  // next reported commit.
  void LoseJournal(size_t writes, const char* why);
  void ClearJournal();
  // "commit;"; on failure no transaction stays open.
  bool CommitOnce();

  // A write run in the open transaction: its text (an index into
  // |journal_texts_|, which holds each run of one text once), its values
  // (at the same index in |journal_values_|; NONE for a constant text) and
  // whether it succeeded (a failed one may fail again when it runs once
  // more; a batch keeps the rows before its failing one).
  struct JournalEntry {
    size_t text;
    bool succeeded;
    bool constant;
  };

  std::unique_ptr<CommitTimer> timer_;
  std::function<bool()> before_commit_;
  DatabaseEncryption encryption_;
  std::string path_;
  sqlite3* db_ = nullptr;
  std::unique_ptr<PageCipherVfs> vfs_;
  bool in_transaction_ = false;
  std::vector<JournalEntry> journal_;
  std::vector<std::string> journal_texts_;
  std::vector<base::Value> journal_values_;
  ValueReleaser release_values_;
  size_t journal_bytes_ = 0;
  bool last_write_lost_ = false;
  // Writes answered as run were lost since the last reported commit.
  bool unreported_loss_ = false;
  // Reset between uses; finalized before the connection closes.
  std::unordered_map<std::string, sqlite3_stmt*> statements_;
  // The statements used last, newest first (their texts are the keys of
  // |statements_|, whose nodes stay put).
  struct RecentStatement {
    const std::string* sql = nullptr;
    sqlite3_stmt* stmt = nullptr;
  };
  std::array<RecentStatement, 2> recent_statements_{};
  // What the open read of the schema: the table and index names, and
  // whether it had any entry. Dropped as soon as a statement runs, after
  // which the schema may differ.
  struct OpenedSchema {
    std::set<std::string> names;
    bool any_entry = false;
  };
  std::optional<OpenedSchema> opened_schema_;
};

#endif  // NEROVA_CORE_STORAGE_SQLITE_SQLITE_STORE_H_
