#include "core/storage/sqlite/sqlite_store.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <optional>

#include <string.h>

#include "core/foundation/enum/enum_texts.h"
#include "core/storage/sqlite/database_key.h"
#include "core/storage/sqlite/database_key_check.h"
#include "core/storage/sqlite/storage_log.h"
#include "platform/base/file_util.h"

namespace {

// Runs first: the page size and memory mapping must be set before anything
// is written; "journal_mode" is the first statement that reads the file, so a
// wrong key or a damaged header shows there. The size limit comes before
// the log opens, which takes it: with the log kept between connections (see
// OpenOnce) the last close truncates a fully checkpointed log to zero bytes
// instead of leaving its frames for the next open to read back; while
// open, a log that a large transaction swelled past the limit shrinks to it
// once it starts over. The limit is well above what the automatic
// checkpoint (every 1000 pages of 1 KiB) lets the log reach.
constexpr char kOpenPragmas[] =
    "PRAGMA page_size = 1024;PRAGMA mmap_size = 0;"
    "PRAGMA synchronous = NORMAL;PRAGMA journal_size_limit = 4194304;PRAGMA journal_mode=WAL;";

// Whether the database or its log holds anything (a check value that
// differs from the key only stays in the way of such a file), and whether
// the database file is there at all.
struct FileFacts {
  bool holds_data;
  bool exists;
};

FileFacts ReadFileFacts(const std::string& path) {
  const std::optional<int64_t> size = base::GetFileSize(path);
  const bool holds_data = size.value_or(0) > 0 || base::GetFileSize(path + "-wal").value_or(0) > 0;
  return {holds_data, size.has_value()};
}

class ScopedWipe {
 public:
  explicit ScopedWipe(std::string* s) : s_(s) {}
  ~ScopedWipe() {
    if (!s_->empty()) explicit_bzero(s_->data(), s_->size());
  }
  ScopedWipe(const ScopedWipe&) = delete;
  ScopedWipe& operator=(const ScopedWipe&) = delete;

 private:
  std::string* s_;
};

// Leaves a kept statement ready for its next use: reset (its read lock
// released) and unbound (no pointer to the caller's values kept).
class ScopedStatementReset {
 public:
  explicit ScopedStatementReset(sqlite3_stmt* stmt) : stmt_(stmt) {}
  ~ScopedStatementReset() {
    sqlite3_reset(stmt_);
    sqlite3_clear_bindings(stmt_);
  }
  ScopedStatementReset(const ScopedStatementReset&) = delete;
  ScopedStatementReset& operator=(const ScopedStatementReset&) = delete;

 private:
  sqlite3_stmt* const stmt_;
};

bool IsIdentifier(const std::string& name) {
  if (name.empty()) return false;
  for (char c : name) {
    if (!(c == '_' || (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'))) {
      return false;
    }
  }
  return true;
}

// Binds one value to parameter |index|. Texts and bytes are bound without a
// copy: |value| outlives the statement's run.
void BindValue(sqlite3_stmt* stmt, int index, const base::Value& value) {
  using Type = base::Value::Type;
  switch (value.type()) {
    case Type::BOOLEAN:
      sqlite3_bind_int(stmt, index, value.GetBool() ? 1 : 0);
      break;
    case Type::INT32:
      sqlite3_bind_int(stmt, index, value.GetInt());
      break;
    case Type::UINT32:
      // As a 64-bit integer, so values of 2^31 and above keep their value
      // instead of turning negative.
      sqlite3_bind_int64(stmt, index, static_cast<sqlite3_int64>(value.GetUint32()));
      break;
    case Type::INT64:
    case Type::UINT64:
      sqlite3_bind_int64(stmt, index, value.GetInt64());
      break;
    case Type::FLOAT:
      sqlite3_bind_double(stmt, index, value.GetFloat());
      break;
    case Type::DOUBLE:
      sqlite3_bind_double(stmt, index, value.GetDouble());
      break;
    case Type::STRING: {
      const std::string& s = value.GetString();
      sqlite3_bind_text64(stmt, index, s.data(), s.size(), SQLITE_STATIC, SQLITE_UTF8);
      break;
    }
    case Type::BINARY: {
      const auto& b = value.GetBlob();
      if (b.empty()) {
        sqlite3_bind_zeroblob(stmt, index, 0);
      } else {
        sqlite3_bind_blob64(stmt, index, b.data(), b.size(), SQLITE_STATIC);
      }
      break;
    }
    default:
      break;  // NONE, DICTIONARY, LIST: the parameter stays NULL
  }
}

// About the memory a journal entry's values take, for the journal's bound.
size_t ValueBytes(const base::Value& value) {
  switch (value.type()) {
    case base::Value::Type::STRING:
      return value.GetString().size() + 32;
    case base::Value::Type::BINARY:
      return value.GetBlob().size() + 32;
    case base::Value::Type::LIST: {
      size_t bytes = 32;
      for (const base::Value& item : value.GetList()) bytes += ValueBytes(item);
      return bytes;
    }
    default:
      return 16;
  }
}

// SQLite creates a database file with mode 0644 less the umask, and gives
// the log, shared-memory and journal files it adds later the mode of the
// database file. So the database file is made here first, with mode 0600,
// and everything SQLite adds beside it follows. An existing file is left as
// it is; names SQLite reads as something other than a file are skipped.
void CreatePrivateDatabaseFile(const std::string& path) {
  if (path.empty() || path == ":memory:" || path.rfind("file:", 0) == 0) return;
  const int fd = base::OpenPrivateFile(path, O_RDWR);
  // When it cannot be made, sqlite3_open_v2 meets the same error and says so.
  if (fd >= 0) ::close(fd);
}

}  // namespace

SqliteStore::SqliteStore(std::unique_ptr<CommitTimer> timer) : timer_(std::move(timer)) {}

SqliteStore::~SqliteStore() { Close(); }

bool SqliteStore::Open(const std::string& path, uint32_t app_id, const std::string& user_id,
                       std::shared_ptr<DatabaseCorruptInfo> corrupt, bool is_retry) {
  if (db_ && path == path_) return true;
  Close();
  const bool enciphered = encryption_.type != 0;
  const FileFacts facts = ReadFileFacts(path);
  const bool fresh = !facts.holds_data;
  // What the key check of an enciphered store says of this key: a file made
  // with another key or type is not opened at all, so nothing (not even a
  // log that a wrong key cannot read) is touched, and nothing is counted.
  DatabaseKeyCheck::Verdict verdict = DatabaseKeyCheck::Verdict::kNone;
  std::string key;
  ScopedWipe wipe_key(&key);
  if (enciphered) {
    key = CipherKey(app_id, user_id);
    if (!key.empty()) verdict = DatabaseKeyCheck::Check(path, encryption_.type, key);
    if (verdict == DatabaseKeyCheck::Verdict::kDiffers && !fresh) {
      STORAGE_LOG(kLogError, "database key differs from the one the file was made with|encrypt_type:%s|db_file_path:%s",
                  DatabaseEncryptTypeToString(static_cast<int>(encryption_.type)).c_str(), path.c_str());
      return false;
    }
  }
  int result = SQLITE_OK;
  std::string message;
  if (OpenOnce(path, app_id, user_id, facts.exists, &result, &message)) {
    // A store opened with its key gets its check value. A file that held
    // data but shows no table gets none: nothing in it proves the key (a key
    // that cannot read the pages of the log sees a store without tables), and
    // a check value of a wrong key would lock the right one out later.
    if (enciphered && verdict != DatabaseKeyCheck::Verdict::kMatches && (fresh || opened_schema_->any_entry) &&
        !DatabaseKeyCheck::Write(path, encryption_.type, key)) {
      STORAGE_LOG(kLogError, "write key check failed|db_file_path:%s", path.c_str());
    }
    // Only a count that stands needs resetting: most opens find none, and
    // skip the logic thread's turn for it.
    if (corrupt && corrupt->corrupt_count != 0) {
      if (corrupt->on_open_succeeded) {
        corrupt->on_open_succeeded();
      } else {
        STORAGE_LOG(kLogError, "task runner of logic thread is null");
      }
    }
    path_ = path;
    return true;
  }
  STORAGE_LOG(kLogError,
              "config sqlite_connection_ failed|error_code:%d|error_message:%s|is_reopen:%d|db_file_path:%s",
              result, message.c_str(), is_retry ? 1 : 0, path.c_str());
  // An enciphered file that does not read as a database (result 26) may just
  // have met another key, and must stay, unless its key check matches: then
  // the key is the one the store was made with and the file is damaged. A
  // plain file has no key: there the same result means a damaged header,
  // which no later open gets past.
  bool damaged = result == SQLITE_CORRUPT || (result == SQLITE_NOTADB && !enciphered);
  if (result == SQLITE_NOTADB && verdict == DatabaseKeyCheck::Verdict::kMatches) {
    STORAGE_LOG(kLogError, "database key matches, file damaged|db_file_path:%s", path.c_str());
    damaged = true;
  }
  if (!damaged || !corrupt) return false;
  corrupt->corrupt_count += 1;
  STORAGE_LOG(kLogError, "corrupt_count:%d|corrupt_limit:%d", static_cast<int>(corrupt->corrupt_count),
              static_cast<int>(corrupt->corrupt_limit));
  if (corrupt->corrupt_count >= corrupt->corrupt_limit) MoveDBFileAside(path);
  if (corrupt->on_corrupt) {
    corrupt->on_corrupt(result, message, path, corrupt->corrupt_count);
  } else {
    STORAGE_LOG(kLogError, "task runner of logic thread is null");
  }
  if (!is_retry) return Open(path, app_id, user_id, corrupt, true);
  return false;
}

bool SqliteStore::OpenOnce(const std::string& path, uint32_t app_id, const std::string& user_id, bool exists,
                           int* result, std::string* message) {
  if (!PrepareCipher(app_id, user_id)) {
    *result = SQLITE_AUTH;
    *message = "database key unusable";
    return false;
  }
  // An existing file keeps its mode either way: only a new one is made here.
  if (!exists) CreatePrivateDatabaseFile(path);
  // The connection never leaves the database thread: SQLite's lock around
  // every call (each column read of each row) would guard nothing.
  int rc = sqlite3_open_v2(path.c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX,
                           vfs_ ? vfs_->name() : nullptr);
  if (rc != SQLITE_OK) {
    STORAGE_LOG(kLogError, "sqlite3_open failed, db_file_path = %s, error_code = %d", path.c_str(), rc);
    *result = rc;
    CloseConnection();
    return false;
  }
  sqlite3_extended_result_codes(db_, 0);
  // The log and shared-memory files stay when the last connection closes
  // (the log emptied, see kOpenPragmas), so each open reuses them instead of
  // making both files again: making a file costs the file system a new
  // inode, and a file made and removed at every login made that search the
  // largest part of opening a store. They keep the database file's mode.
  int persist_log = 1;
  sqlite3_file_control(db_, "main", SQLITE_FCNTL_PERSIST_WAL, &persist_log);
  char* error = nullptr;
  rc = sqlite3_exec(db_, kOpenPragmas, nullptr, nullptr, &error);
  if (rc == SQLITE_OK) {
    // The pragmas may leave page 1 unread on an empty schema cache; reading
    // the schema's entries makes sure the header and schema really decode.
    // The names it reads are kept: the schema checks that follow an open
    // ask for them, and then need no statement of their own.
    OpenedSchema schema;
    rc = ReadSchemaNames(&schema.names, &schema.any_entry, message);
    if (rc == SQLITE_OK) {
      opened_schema_ = std::move(schema);
      return true;
    }
  } else {
    *message = error ? error : "";
    sqlite3_free(error);
  }
  *result = rc;
  // A database that cannot be read must not checkpoint on close: with a
  // wrong key the log's frames fail their checksums, and a checkpoint would
  // then delete a log that still holds committed transactions.
  sqlite3_db_config(db_, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
  CloseConnection();
  return false;
}

std::string SqliteStore::CipherKey(uint32_t app_id, const std::string& user_id) const {
  // Each user gets the key derived for that user: a key derived for one user
  // is never reused for the next one, whose files could not be read with
  // their own key in a later launch.
  if (!encryption_.key.empty()) return encryption_.key;
  std::string key = DeriveDatabaseKey(app_id, user_id, DatabaseCipherSettings::FromKeySettings().key_salt);
  if (key.empty()) STORAGE_LOG(kLogError, "calculate md5 for sqlite3 key failed|error_message:%s", "digest failed");
  return key;
}

int SqliteStore::ReadSchemaNames(std::set<std::string>* names, bool* any_entry, std::string* message) {
  names->clear();
  if (any_entry) *any_entry = false;
  sqlite3_stmt* stmt = nullptr;
  int rc = sqlite3_prepare_v2(db_, "SELECT type, name FROM sqlite_master;", -1, &stmt, nullptr);
  while (rc == SQLITE_OK && (rc = sqlite3_step(stmt)) == SQLITE_ROW) {
    if (any_entry) *any_entry = true;
    const auto* type = reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0));
    const auto* name = reinterpret_cast<const char*>(sqlite3_column_text(stmt, 1));
    if (type && name && (strcmp(type, "table") == 0 || strcmp(type, "index") == 0)) names->emplace(name);
    rc = SQLITE_OK;
  }
  if (rc == SQLITE_DONE) rc = SQLITE_OK;
  if (rc != SQLITE_OK) {
    *message = sqlite3_errmsg(db_);
    names->clear();
  }
  sqlite3_finalize(stmt);
  return rc;
}

bool SqliteStore::SchemaNames(std::set<std::string>* names) {
  if (!db_) {
    STORAGE_LOG(kLogError, "invalid sqlite_connection_");
    return false;
  }
  if (opened_schema_) {
    *names = opened_schema_->names;
    return true;
  }
  std::string message;
  const int rc = ReadSchemaNames(names, nullptr, &message);
  if (rc == SQLITE_OK) return true;
  STORAGE_LOG(kLogError, "read schema failed, error_code = %d, error_message = %s", rc, message.c_str());
  return false;
}

bool SqliteStore::HasColumn(const std::string& table, const std::string& column) {
  if (!db_) {
    STORAGE_LOG(kLogError, "invalid sqlite_connection_");
    return false;
  }
  // Answered from the parsed schema; a missing table or column is an
  // error here, which is the answer, not a fault to log.
  return sqlite3_table_column_metadata(db_, "main", table.c_str(), column.c_str(), nullptr, nullptr, nullptr,
                                       nullptr, nullptr) == SQLITE_OK;
}

bool SqliteStore::PrepareCipher(uint32_t app_id, const std::string& user_id) {
  vfs_.reset();
  if (encryption_.type == 0) return true;
  const DatabaseCipherSettings settings = DatabaseCipherSettings::FromKeySettings();
  std::string key = CipherKey(app_id, user_id);
  ScopedWipe wipe_key(&key);
  if (key.empty()) return false;
  std::string error;
  auto cipher = PageCipher::Create(encryption_.type, key, settings, &error);
  if (!cipher) {
    STORAGE_LOG(kLogError, "sqlite3_key failed|error_code:%d|error_message:%s", SQLITE_ERROR, error.c_str());
    return false;
  }
  vfs_ = PageCipherVfs::Create(std::move(cipher));
  if (!vfs_) {
    STORAGE_LOG(kLogError, "sqlite3_key failed|error_code:%d", SQLITE_ERROR);
    return false;
  }
  STORAGE_LOG(kLogInfo, "database with codec|encrypt_type:%s|encrypt_key size:%zu",
              DatabaseEncryptTypeToString(static_cast<int>(encryption_.type)).c_str(), key.size());
  return true;
}

void SqliteStore::Close() {
  if (!db_) return;
  if (timer_) timer_->Stop();
  Commit(false);
  CloseConnection();
  path_.clear();
  unreported_loss_ = false;
}

void SqliteStore::CloseConnection() {
  opened_schema_.reset();
  FinalizeCachedStatements();
  if (db_) {
    if (sqlite3_close(db_) != SQLITE_OK) {
      // A statement is still open somewhere: let SQLite close when it is
      // finalized, and keep the VFS alive for it.
      sqlite3_close_v2(db_);
      (void)vfs_.release();
    }
    db_ = nullptr;
  }
  vfs_.reset();
  in_transaction_ = false;
  ClearJournal();
}

bool SqliteStore::Execute(const std::string& sql, bool in_transaction) {
  if (!db_) {
    STORAGE_LOG(kLogError, "invalid sqlite_connection_");
    return false;
  }
  if (in_transaction) return RunWrite(sql, base::Value(), true);
  if (in_transaction_) {
    if (timer_) timer_->Stop();
    Commit(false);
  }
  return RunStatement(sql, base::Value(), true);
}

bool SqliteStore::RunStatement(const std::string& sql, const base::Value& values, bool constant) {
  if (constant) {
    opened_schema_.reset();
    char* error = nullptr;
    const int rc = sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, &error);
    if (rc == SQLITE_OK) return true;
    STORAGE_LOG(kLogError, "sql execute failed, error_code = %d, error_message = %s, sql = %s", rc,
                error ? error : "", sql.c_str());
    sqlite3_free(error);
    return false;
  }
  base::Value rows(base::Value::Type::LIST);
  return AdvanceSelect(sql, values, &rows);
}

bool SqliteStore::RunWrite(const std::string& sql, base::Value values, bool constant) {
  last_write_lost_ = false;
  BeginTransaction();
  const bool batched = in_transaction_;
  const bool ok = RunStatement(sql, values, constant);
  // Without a transaction (it did not begin) the write committed by itself.
  if (!batched) return ok;
  if (sqlite3_get_autocommit(db_)) {
    if (ok) {
      // The text ended the transaction itself: what it held is its to say.
      STORAGE_LOG(kLogWarn, "write transaction ended by a statement|sql:%s", sql.c_str());
      if (timer_) timer_->Stop();
      in_transaction_ = false;
      ClearJournal();
      return true;
    }
    // SQLite rolled the whole transaction back with this statement (a full
    // disk, an I/O error): the writes before it, already answered as run,
    // run again in a new transaction; this one stays failed.
    last_write_lost_ = !ReplayJournal("rolled back by a failed statement");
    return false;
  }
  // A single bound statement that failed left nothing behind (SQLite undid
  // it); a batch or a text of several statements keeps what ran before its
  // failing part, so it runs again too.
  const bool batch = values.is_list() && std::any_of(values.GetList().begin(), values.GetList().end(),
                                                     [](const base::Value& item) { return item.is_list(); });
  if (!ok && !constant && !batch) return false;
  // Writes repeat a few texts (the rows of a batch, statements that take
  // turns): a text among the last few kept is not kept again.
  size_t text = journal_texts_.size();
  for (size_t back = 0; back < kJournalTextsSearched && back < journal_texts_.size(); ++back) {
    if (journal_texts_[journal_texts_.size() - 1 - back] == sql) {
      text = journal_texts_.size() - 1 - back;
      break;
    }
  }
  if (text == journal_texts_.size()) {
    journal_texts_.push_back(sql);
    journal_bytes_ += sql.size();
  }
  journal_bytes_ += ValueBytes(values);
  journal_.push_back(JournalEntry{text, ok, constant});
  journal_values_.push_back(std::move(values));
  if (journal_bytes_ > kJournalLimitBytes) {
    if (timer_) timer_->Stop();
    Commit(false);
  }
  return ok;
}

void SqliteStore::BeginTransaction() {
  if (!db_) return;
  if (in_transaction_ && sqlite3_get_autocommit(db_)) {
    // SQLite rolled the transaction back by itself (an I/O or full-disk
    // error, in a read too): its writes run again in a new one.
    ReplayJournal("rolled back by SQLite");
  }
  if (in_transaction_) return;
  char* error = nullptr;
  int rc = sqlite3_exec(db_, "begin;", nullptr, nullptr, &error);
  if (rc != SQLITE_OK) {
    // The writes then run (and commit) one by one.
    STORAGE_LOG(kLogError, "begin transaction failed, error_code = %d error_message = %s", rc,
                error ? error : "");
    sqlite3_free(error);
    return;
  }
  in_transaction_ = true;
  if (timer_) timer_->Start(kCommitDelayMs, [this] { Commit(false); });
}

bool SqliteStore::ReplayJournal(const char* why) {
  if (timer_) timer_->Stop();
  in_transaction_ = false;
  std::vector<JournalEntry> journal = std::move(journal_);
  std::vector<std::string> texts = std::move(journal_texts_);
  std::vector<base::Value> values = std::move(journal_values_);
  const size_t bytes = journal_bytes_;
  ClearJournal();
  if (journal.empty()) return true;
  STORAGE_LOG(kLogWarn, "write transaction %s, running its %zu writes again|db_file_path:%s", why, journal.size(),
              path_.c_str());
  BeginTransaction();
  bool ok = in_transaction_;
  for (size_t i = 0; i < journal.size(); ++i) {
    if (!ok) break;
    const JournalEntry& entry = journal[i];
    const bool ran = RunStatement(texts[entry.text], values[i], entry.constant);
    // A write that failed the first time may fail again; one that ran must
    // run, and the transaction must stay open.
    ok = (ran || !entry.succeeded) && !sqlite3_get_autocommit(db_);
  }
  if (!ok) {
    if (!sqlite3_get_autocommit(db_)) sqlite3_exec(db_, "rollback;", nullptr, nullptr, nullptr);
    if (timer_) timer_->Stop();
    in_transaction_ = false;
    journal_values_ = std::move(values);
    LoseJournal(journal.size(), "running them again failed");
    return false;
  }
  journal_ = std::move(journal);
  journal_texts_ = std::move(texts);
  journal_values_ = std::move(values);
  journal_bytes_ = bytes;
  return true;
}

void SqliteStore::LoseJournal(size_t writes, const char* why) {
  STORAGE_LOG(kLogError, "writes lost: %zu writes answered as run are not on disk (%s)|db_file_path:%s", writes, why,
              path_.c_str());
  ClearJournal();
  unreported_loss_ = true;
}

void SqliteStore::ClearJournal() {
  journal_.clear();
  journal_texts_.clear();
  if (release_values_ && !journal_values_.empty()) release_values_(std::move(journal_values_));
  journal_values_.clear();
  journal_bytes_ = 0;
}

bool SqliteStore::CommitOnce() {
  char* error = nullptr;
  const int rc = sqlite3_exec(db_, "commit;", nullptr, nullptr, &error);
  if (rc == SQLITE_OK) return true;
  STORAGE_LOG(kLogError, "commit transaction failed, error_code = %d error_message = %s", rc, error ? error : "");
  sqlite3_free(error);
  // SQLite rolls the transaction back on any failed commit but one that met
  // a busy database; that one is ended here too, so the writes run again
  // from a clean state.
  if (!sqlite3_get_autocommit(db_)) sqlite3_exec(db_, "rollback;", nullptr, nullptr, nullptr);
  return false;
}

bool SqliteStore::CommitTransaction() { return Commit(true); }

bool SqliteStore::Commit(bool report) {
  if (in_transaction_) {
    if (before_commit_ && !before_commit_()) unreported_loss_ = true;
    if (db_ && sqlite3_get_autocommit(db_)) ReplayJournal("rolled back by SQLite");
    // A replay of no recorded writes begins no transaction: nothing was
    // lost, and there is nothing to commit again.
    if (db_ && in_transaction_ && !CommitOnce() && ReplayJournal("not committed") && in_transaction_ &&
        !CommitOnce()) {
      LoseJournal(journal_.size(), "their commit failed twice");
    }
    // The transaction a replay began is committed or gone: its timer too.
    if (timer_) timer_->Stop();
    in_transaction_ = false;
    ClearJournal();
  }
  const bool ok = !unreported_loss_;
  if (report) unreported_loss_ = false;
  return ok;
}

bool SqliteStore::Select(const std::string& sql, base::Value* rows) {
  if (!db_) {
    STORAGE_LOG(kLogError, "invalid sqlite_connection_");
    return false;
  }
  opened_schema_.reset();
  sqlite3_stmt* stmt = nullptr;
  int rc = sqlite3_prepare_v2(db_, sql.c_str(), static_cast<int>(sql.size()), &stmt, nullptr);
  if (rc != SQLITE_OK || !stmt) {
    STORAGE_LOG(kLogError, "sql select failed, error_code = %d, error_message = %s, sql = %s", rc,
                sqlite3_errmsg(db_), sql.c_str());
    sqlite3_finalize(stmt);
    return false;
  }
  bool ok = ExtractDataFromSqliteStmt(stmt, rows);
  sqlite3_finalize(stmt);
  return ok;
}

bool SqliteStore::AdvanceSelect(const std::string& sql, const base::Value& values, base::Value* rows) {
  if (!db_) {
    STORAGE_LOG(kLogError, "invalid sqlite_connection_");
    return false;
  }
  sqlite3_stmt* stmt = CachedStatement(sql, "advance select prepare failed");
  if (!stmt) return false;
  ScopedStatementReset reset(stmt);
  bool ok = BindAndRun(stmt, values, rows);
  if (!ok) STORAGE_LOG(kLogError, "extract SqliteStmt to Value failed");
  return ok;
}

bool SqliteStore::Read(const std::string& sql, const base::Value& values, const RowVisitor& visit) {
  if (!db_) {
    STORAGE_LOG(kLogError, "invalid sqlite_connection_");
    return false;
  }
  sqlite3_stmt* stmt = CachedStatement(sql, "advance select prepare failed");
  if (!stmt) return false;
  ScopedStatementReset reset(stmt);
  if (values.is_list()) {
    int index = 1;
    for (const base::Value& item : values.GetList()) BindValue(stmt, index++, item);
  }
  const SqliteRow row(stmt);
  for (;;) {
    const int rc = sqlite3_step(stmt);
    if (rc == SQLITE_DONE) return true;
    if (rc != SQLITE_ROW) {
      STORAGE_LOG(kLogError, "ERROR: SQL sqlite3_step return: %d", rc);
      STORAGE_LOG(kLogError, "extract SqliteStmt to Value failed");
      return false;
    }
    if (visit) visit(row);
  }
}

sqlite3_stmt* SqliteStore::CachedStatement(const std::string& sql, const char* failure_log) {
  // Whatever it runs may change the schema.
  opened_schema_.reset();
  // Writes take turns between a few texts: those are compared before the
  // long text is hashed.
  for (const RecentStatement& recent : recent_statements_) {
    if (recent.sql != nullptr && *recent.sql == sql) return recent.stmt;
  }
  if (auto it = statements_.find(sql); it != statements_.end()) {
    RememberStatement(&it->first, it->second);
    return it->second;
  }
  sqlite3_stmt* stmt = nullptr;
  int rc = sqlite3_prepare_v3(db_, sql.c_str(), static_cast<int>(sql.size()), SQLITE_PREPARE_PERSISTENT, &stmt,
                              nullptr);
  if (rc != SQLITE_OK || !stmt) {
    STORAGE_LOG(kLogError, "%s, error_code = %d, error_message = %s, sql = %s", failure_log, rc,
                sqlite3_errmsg(db_), sql.c_str());
    sqlite3_finalize(stmt);
    return nullptr;
  }
  if (statements_.size() >= kCachedStatements) FinalizeCachedStatements();
  auto it = statements_.emplace(sql, stmt).first;
  RememberStatement(&it->first, stmt);
  return stmt;
}

void SqliteStore::RememberStatement(const std::string* sql, sqlite3_stmt* stmt) {
  for (size_t i = recent_statements_.size() - 1; i > 0; --i) recent_statements_[i] = recent_statements_[i - 1];
  recent_statements_[0] = RecentStatement{sql, stmt};
}

void SqliteStore::FinalizeCachedStatements() {
  recent_statements_.fill(RecentStatement{});
  for (auto& [sql, stmt] : statements_) sqlite3_finalize(stmt);
  statements_.clear();
}

bool SqliteStore::AdvanceExecute(const std::string& sql, const base::Value& values) {
  return AdvanceExecute(sql, values.Clone());
}

bool SqliteStore::AdvanceExecute(const std::string& sql, base::Value&& values) {
  if (!db_) {
    STORAGE_LOG(kLogError, "invalid sqlite_connection_");
    return false;
  }
  return RunWrite(sql, std::move(values), false);
}

bool SqliteStore::BindAndRun(sqlite3_stmt* stmt, const base::Value& values, base::Value* rows) {
  bool batch = false;
  int index = 1;
  if (values.is_list()) {
    for (const base::Value& item : values.GetList()) {
      if (!item.is_list()) {
        BindValue(stmt, index++, item);
        continue;
      }
      batch = true;
      sqlite3_reset(stmt);
      sqlite3_clear_bindings(stmt);
      int row_index = 1;
      for (const base::Value& v : item.GetList()) BindValue(stmt, row_index++, v);
      int rc = sqlite3_step(stmt);
      while (rc == SQLITE_ROW) rc = sqlite3_step(stmt);
      if (rc != SQLITE_DONE) {
        STORAGE_LOG(kLogError, "ERROR: SQL sqlite3_step return: %d", rc);
        return false;
      }
    }
  }
  if (batch) return true;
  return ExtractDataFromSqliteStmt(stmt, rows);
}

bool SqliteStore::ExtractDataFromSqliteStmt(sqlite3_stmt* stmt, base::Value* rows) {
  if (!rows->is_list()) *rows = base::Value(base::Value::Type::LIST);
  const int columns = sqlite3_column_count(stmt);
  for (;;) {
    int rc = sqlite3_step(stmt);
    if (rc == SQLITE_DONE) return true;
    if (rc != SQLITE_ROW) {
      STORAGE_LOG(kLogError, "ERROR: SQL sqlite3_step return: %d", rc);
      return false;
    }
    base::Value row(base::Value::Type::DICTIONARY);
    for (int i = 0; i < columns; ++i) {
      const char* name = sqlite3_column_name(stmt, i);
      if (!name || !*name) {
        STORAGE_LOG(kLogError, "column name is null");
        return false;
      }
      switch (sqlite3_column_type(stmt, i)) {
        case SQLITE_INTEGER:
          // The 64 bits of the stored value, unsigned.
          row.SetKey(name, base::Value(static_cast<uint64_t>(sqlite3_column_int64(stmt, i))));
          break;
        case SQLITE_FLOAT:
          row.SetKey(name, base::Value(sqlite3_column_double(stmt, i)));
          break;
        case SQLITE_TEXT: {
          const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt, i));
          // By byte length: a text may hold NUL bytes.
          int size = sqlite3_column_bytes(stmt, i);
          row.SetKey(name, base::Value(std::string(text ? text : "", text ? static_cast<size_t>(size) : 0)));
          break;
        }
        case SQLITE_BLOB: {
          const auto* blob = static_cast<const uint8_t*>(sqlite3_column_blob(stmt, i));
          int size = sqlite3_column_bytes(stmt, i);
          base::Value::BlobStorage bytes;
          if (blob && size > 0) bytes.assign(blob, blob + size);
          row.SetKey(name, base::Value(std::move(bytes)));
          break;
        }
        case SQLITE_NULL:
          break;
        default:
          STORAGE_LOG(kLogError, "Unkown column type:%d", sqlite3_column_type(stmt, i));
          return false;
      }
    }
    rows->Append(std::move(row));
  }
}

std::map<std::string, std::string> SqliteStore::GetTableColumn(const std::string& table) {
  std::map<std::string, std::string> columns;
  base::Value rows(base::Value::Type::LIST);
  // Table names are constants of the schema; anything else is refused
  // rather than placed into SQL.
  if (!IsIdentifier(table) || !Select("PRAGMA  table_info(" + table + ");", &rows)) {
    STORAGE_LOG(kLogError, "get table column failed, table_name = %s", table.c_str());
    return columns;
  }
  for (const base::Value& row : rows.GetList()) {
    const std::string* name = row.FindStringKey("name");
    const std::string* type = row.FindStringKey("type");
    columns[name ? *name : std::string()] = type ? *type : std::string();
  }
  return columns;
}

bool SqliteStore::MoveDBFileAside(const std::string& path) {
  for (const char* suffix : {"", "-wal", "-shm", DatabaseKeyCheck::kSuffix}) {
    const std::string from = path + suffix;
    const std::string to = path + ".corrupt" + suffix;
    // One copy is kept: the previous copy of each file goes first, so a
    // stale log never pairs with a newer database.
    base::DeleteFile(to);
    if (!base::PathExists(from)) continue;
    if (std::rename(from.c_str(), to.c_str()) != 0) {
      STORAGE_LOG(kLogError, "move file failed|file_path:%s", from.c_str());
      return false;
    }
  }
  return true;
}
