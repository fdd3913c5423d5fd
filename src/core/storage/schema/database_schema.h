// The persisted layout of a user's databases: the create statements of every
// table of the main database (session, idcache, userinfo, groupinfo,
// groupmemberinfo, userconfig) and of the message database (message,
// group_sequence_mark), the
// column upgrades that bring an older table up to date, and the one-time
// migration of an old single-file store. There is no schema version: tables
// are created "IF NOT EXISTS" at every open and a table gets the columns it
// lacks by ALTER TABLE ... ADD; columns are never dropped, renamed or
// retyped.
//
// Runs on the database thread with the store it is given. Every function
// returns true on success, false after an error line.
#ifndef NEROVA_CORE_STORAGE_SCHEMA_DATABASE_SCHEMA_H_
#define NEROVA_CORE_STORAGE_SCHEMA_DATABASE_SCHEMA_H_

#include <map>
#include <string>
#include <vector>

#include "core/storage/sqlite/sqlite_store.h"

namespace DatabaseUtil {

// Table names.
extern const char kSessionTable[];
extern const char kIdCacheTable[];
extern const char kUserInfoTable[];
extern const char kGroupInfoTable[];
extern const char kGroupMemberInfoTable[];
extern const char kUserConfigTable[];
extern const char kMessageTable[];
extern const char kGroupSequenceMarkTable[];

// The create statements, word for word as the tables are created.
extern const char kCreateSessionTableSql[];
extern const char kCreateIdCacheTableSql[];
extern const char kCreateUserInfoTableSql[];
extern const char kCreateGroupInfoTableSql[];
extern const char kCreateGroupMemberInfoTableSql[];
extern const char kCreateUserConfigTableSql[];
extern const char kCreateMessageTableSql[];
// Per group, the sequence up to which every message is stored, while
// messages above it are known not to be (GroupSequenceMarkStorage).
extern const char kCreateGroupSequenceMarkTableSql[];
// The index that conversation pages walk, newest activity first.
extern const char kSessionActiveIndex[];
extern const char kCreateSessionActiveIndexSql[];
// The index that history pages of one conversation walk.
extern const char kMessagePageIndex[];
extern const char kCreateMessagePageIndexSql[];

// The tables of the old single-file stores, dropped after migration.
const std::vector<std::string>& OldStoreTables();

// The session columns of the current layout, in table order.
const std::vector<std::string>& SessionColumns();

// The six main-database tables, in the order session, idcache, userinfo,
// groupinfo, groupmemberinfo, userconfig.
bool CreateTables(SqliteStore* store);
bool CreateMessageTable(SqliteStore* store);
// Adds the missing columns of session and, unless |migrated|, of groupinfo,
// and the activity index when session has its column. One read of the
// schema decides; what is missing runs as one text.
bool UpgradeMainTables(SqliteStore* store, bool migrated);
// Adds the missing columns of message, its page index and the tables of
// the message database that are missing.
bool UpgradeMessageTable(SqliteStore* store);
// CreateTables and UpgradeMainTables(store, false) with one read of the
// schema: creates the missing tables, adds the missing columns of those
// that were there, and the index. A store that is up to date runs that one
// read only.
bool SetUpMainTables(SqliteStore* store);
// CreateMessageTable and UpgradeMessageTable with one read of the schema;
// the group sequence marks are made when missing.
bool SetUpMessageTable(SqliteStore* store);
// On an old single-file store: the message table, then the session table.
bool UpgradeMigratedTable(SqliteStore* store);
// Copies the old store's session rows (ids kept) into the main database; a
// row replaces the one of its conversation there, unless |keep_existing|.
bool MigrateConversationData(SqliteStore* old_store, SqliteStore* new_store, bool keep_existing = false);
// Drops each old table that the store has. A missing table is skipped, and a
// failing drop does not keep the later tables: all are tried.
bool DropOldTables(SqliteStore* store);

// The ALTER statements that UpgradeMainTables / UpgradeMessageTable would
// run for |table| given its present columns, in order.
std::vector<std::string> MissingColumnStatements(const std::string& table,
                                                 const std::map<std::string, std::string>& columns);

}  // namespace DatabaseUtil

#endif  // NEROVA_CORE_STORAGE_SCHEMA_DATABASE_SCHEMA_H_
