#include "core/storage/schema/database_schema.h"

#include <initializer_list>
#include <map>
#include <set>
#include <utility>

#include "core/storage/sql/sql_builders.h"
#include "core/storage/sqlite/storage_log.h"

namespace DatabaseUtil {

const char kSessionTable[] = "session";
const char kIdCacheTable[] = "idcache";
const char kUserInfoTable[] = "userinfo";
const char kGroupInfoTable[] = "groupinfo";
const char kGroupMemberInfoTable[] = "groupmemberinfo";
const char kUserConfigTable[] = "userconfig";
const char kMessageTable[] = "message";
const char kGroupSequenceMarkTable[] = "group_sequence_mark";

const char kCreateSessionTableSql[] =
    "CREATE TABLE IF NOT EXISTS session(    id INTEGER PRIMARY KEY AUTOINCREMENT,"
    "     type INTEGER,    sid VARCHAR(255),    msg_unread INTEGER,"
    "    active_time INTEGER,    content BLOB,    group_latest_seq UNSIGNED BIG INT,"
    "    group_readed_seq UNSIGNED BIG INT,    group_revoke_time UNSIGNED BIG INT,"
    "    c2c_readed_time UNSIGNED BIG INT,    c2c_receipt_time UNSIGNED BIG INT,"
    "    group_name VARCHAR(255),    flag UNSIGNED BIG INT default 0,"
    "    mark UNSIGNED BIG INT default 0,    custom_info VARCHAR(1024),"
    "    group_ids VARCHAR(1024),    last_message_key BLOB,    UNIQUE(type, sid));";
const char kCreateIdCacheTableSql[] =
    "CREATE TABLE IF NOT EXISTS idcache(    id INTEGER PRIMARY KEY AUTOINCREMENT,"
    "    user_id VARCHAR(255),    tiny_id UNSIGNED BIG INT,    UNIQUE(user_id));";
const char kCreateUserInfoTableSql[] =
    "CREATE TABLE IF NOT EXISTS userinfo(  id INTEGER PRIMARY KEY AUTOINCREMENT,"
    "  user_id VARCHAR(255),  tiny_id UNSIGNED BIG INT,  nick_name VARCHAR(255),"
    "  face_url VARCHAR(255),  gender INTEGER(255),  birthday INTEGER,"
    "  language INTEGER,  location VARCHAR(255),  signature VARCHAR(255),"
    "  level INTEGER,  role INTEGER,  allow_type INTEGER,  relation_type INTEGER,"
    "  remark VARCHAR(255),  add_time UNSIGNED BIG INT,  add_source VARCHAR(255),"
    "  add_wording VARCHAR(255),  standard_sequence UNSIGNED BIG INT,"
    "  custom_sequence UNSIGNED BIG INT,  friend_groups BLOB,  custom_user_info BLOB,"
    "  custom_friend_info BLOB,  last_update_time UNSIGNED BIG INT,"
    "  UNIQUE(user_id));";
const char kCreateGroupInfoTableSql[] =
    "CREATE TABLE IF NOT EXISTS groupinfo(  id INTEGER PRIMARY KEY AUTOINCREMENT,"
    "  group_id VARCHAR(255),  group_name VARCHAR(255),  group_type VARCHAR(255),"
    "  face_url VARCHAR(255),  notification VARCHAR(255),  introduction VARCHAR(255),"
    "  create_time UNSIGNED BIG INT,  owner_userid VARCHAR(255),"
    "  owner_tinyid UNSIGNED BIG INT,  member_count UNSIGNED BIG INT,"
    "  max_member_count UNSIGNED BIG INT,  online_member_count UNSIGNED BIG INT,"
    "  add_option INTEGER,  is_shutup_all BOOLEAN,  member_visible BOOLEAN,"
    "  group_searchable BOOLEAN,  groupinfo_sequence UNSIGNED BIG INT,"
    "  groupinfo_timestamp UNSIGNED BIG INT,  next_message_sequence UNSIGNED BIG INT,"
    "  last_message_timestamp UNSIGNED BIG INT,"
    "  message_revoke_timestamp UNSIGNED BIG INT,  custom_info BLOB,"
    "  self_name_card VARCHAR(255),  self_join_time UNSIGNED BIG INT,"
    "  self_role INTEGER,  self_message_recv_option INTEGER,"
    "  self_message_read_sequence UNSIGNED BIG INT,  self_mute_time UNSIGNED BIG INT,"
    "  last_update_time UNSIGNED BIG INT,  ignored_unread_sequence BLOB,"
    "  group_custom_string VARCHAR(8192),  flag UNSIGNED BIG INT,"
    "  approval_option INTEGER,  UNIQUE(group_id));";
const char kCreateGroupMemberInfoTableSql[] =
    ""
    "CREATE TABLE IF NOT EXISTS groupmemberinfo(  id INTEGER PRIMARY KEY AUTOINCREMENT,"
    "  group_id VARCHAR(255),  user_id VARCHAR(255),  tiny_id UNSIGNED BIG INT,"
    "  remark VARCHAR(255),  name_card VARCHAR(255),  nick_name VARCHAR(255),"
    "  face_url VARCHAR(255),  join_time UNSIGNED BIG INT,"
    "  shutup_time UNSIGNED BIG INT,  role INTEGER,  message_recv_option INTEGER,"
    "  message_read_sequence UNSIGNED BIG INT,  custom_info BLOB,"
    "  last_update_time UNSIGNED BIG INT,  UNIQUE(group_id, user_id));";
const char kCreateUserConfigTableSql[] =
    "CREATE TABLE IF NOT EXISTS userconfig(    key VARCHAR(255) PRIMARY key,"
    "    value BLOB);";
const char kCreateMessageTableSql[] =
    "CREATE TABLE IF NOT EXISTS message(    id INTEGER PRIMARY KEY AUTOINCREMENT,"
    "    type INTEGER,    sid VARCHAR(255),    time INTEGER,    is_self BOOLEAN,"
    "    is_read BOOLEAN,    status INTEGER,    seq UNSIGNED BIG INT,"
    "    rand UNSIGNED BIG INT,    flag UNSIGNED BIG INT,    sender VARCHAR(255),"
    "    content BLOB,    client_time INTEGER,    element_types INTEGER,"
    "    element_descriptions VARCHAR(8192),    read_receipt UNSIGNED BIG INT,"
    "    read_members BLOB,    extension_sequence UNSIGNED BIG INT,"
    "    extension_content BLOB,    reaction_content BLOB,    UNIQUE(type, sid, seq,"
    " rand, time, is_self));";

const char kCreateGroupSequenceMarkTableSql[] =
    "CREATE TABLE IF NOT EXISTS group_sequence_mark(    group_id VARCHAR(255) PRIMARY KEY,"
    "    stored_through UNSIGNED BIG INT);";

const char kSessionActiveIndex[] = "session_active_index";
const char kMessagePageIndex[] = "message_page_index";
const char kCreateSessionActiveIndexSql[] =
    "CREATE INDEX IF NOT EXISTS session_active_index ON session(active_time);";
const char kCreateMessagePageIndexSql[] =
    "CREATE INDEX IF NOT EXISTS message_page_index ON message(type, sid, time, seq, rand);";

namespace {

struct ColumnUpgrade {
  const char* table;
  const char* column;
  const char* statement;
};

// Checked in this order; the last groupinfo statement has no semicolon and is
// always the last of its list.
constexpr ColumnUpgrade kColumnUpgrades[] = {
    {"message", "element_types", "ALTER TABLE message ADD element_types INTEGER;"},
    {"message", "element_descriptions", "ALTER TABLE message ADD element_descriptions VARCHAR(8192);"},
    {"message", "client_time", "ALTER TABLE message ADD client_time INTEGER;"},
    {"message", "read_receipt", "ALTER TABLE message ADD read_receipt UNSIGNED BIG INT;"},
    {"message", "read_members", "ALTER TABLE message ADD read_members BLOB;"},
    {"message", "extension_sequence", "ALTER TABLE message ADD extension_sequence UNSIGNED BIG INT;"},
    {"message", "extension_content", "ALTER TABLE message ADD extension_content BLOB;"},
    {"message", "reaction_content", "ALTER TABLE message ADD reaction_content BLOB;"},
    {"session", "content", "ALTER TABLE session ADD content BLOB;"},
    {"session", "group_latest_seq", "ALTER TABLE session ADD group_latest_seq UNSIGNED BIG INT;"},
    {"session", "group_revoke_time", "ALTER TABLE session ADD group_revoke_time UNSIGNED BIG INT;"},
    {"session", "group_readed_seq", "ALTER TABLE session ADD group_readed_seq UNSIGNED BIG INT;"},
    {"session", "c2c_readed_time", "ALTER TABLE session ADD c2c_readed_time UNSIGNED BIG INT;"},
    {"session", "c2c_receipt_time", "ALTER TABLE session ADD c2c_receipt_time UNSIGNED BIG INT;"},
    {"session", "group_name", "ALTER TABLE session ADD group_name VARCHAR(255);"},
    {"session", "flag", "ALTER TABLE session ADD flag UNSIGNED BIG INT default 0;"},
    {"session", "mark", "ALTER TABLE session ADD mark UNSIGNED BIG INT default 0;"},
    {"session", "custom_info", "ALTER TABLE session ADD custom_info VARCHAR(1024);"},
    {"session", "group_ids", "ALTER TABLE session ADD group_ids VARCHAR(1024);"},
    {"session", "last_message_key", "ALTER TABLE session ADD last_message_key BLOB;"},
    {"groupinfo", "ignored_unread_sequence", "ALTER TABLE groupinfo ADD ignored_unread_sequence BLOB;"},
    {"groupinfo", "flag", "ALTER TABLE groupinfo ADD flag UNSIGNED BIG INT default 0;"},
    {"groupinfo", "group_custom_string", "ALTER TABLE groupinfo ADD group_custom_string VARCHAR(8192);"},
    {"groupinfo", "self_mute_time", "ALTER TABLE groupinfo ADD self_mute_time UNSIGNED BIG INT;"},
    {"groupinfo", "approval_option", "ALTER TABLE groupinfo ADD approval_option INTEGER"},
};

// Runs the statements as one text inside the store's write transaction; an
// empty list succeeds at once. A statement without its closing semicolon
// (the last groupinfo upgrade) gets one, so a statement can follow it.
bool ExecuteSqlList(SqliteStore* store, const std::vector<std::string>& statements) {
  if (statements.empty()) return true;
  std::string text;
  for (const std::string& s : statements) {
    text += s;
    if (!s.empty() && s.back() != ';') text += ';';
  }
  if (!store->Execute(text, true)) {
    STORAGE_LOG(kLogError, "ExecuteSql failed, sql:%s", text.c_str());
    return false;
  }
  return true;
}

// The store's tables and indexes, each with the columns asked for that it
// has (name -> declared type, or empty when only its presence was asked;
// none for an index).
using SchemaObjects = std::map<std::string, std::map<std::string, std::string>>;

// The columns whose presence decides an upgrade of |table|: those an
// upgrade adds, and the one the activity index orders by.
std::vector<const char*> DecidingColumns(const std::string& table) {
  std::vector<const char*> columns;
  for (const ColumnUpgrade& u : kColumnUpgrades) {
    if (table == u.table) columns.push_back(u.column);
  }
  if (table == kSessionTable) columns.push_back("active_time");
  return columns;
}

// Every table and index of the store by name, with the columns that decide
// an upgrade (DecidingColumns; their declared type left empty) of each
// table of |described| that is there. Right after the store opened, the
// names are the ones its open read, and the columns come from the schema
// the connection parsed then: an up-to-date store is checked without a
// statement of its own.
bool ReadSchema(SqliteStore* store, std::initializer_list<const char*> described, SchemaObjects* objects) {
  std::set<std::string> names;
  if (!store->SchemaNames(&names)) {
    STORAGE_LOG(kLogError, "read schema failed");
    return false;
  }
  for (const std::string& name : names) (*objects)[name];
  for (const char* table : described) {
    auto it = objects->find(table);
    if (it == objects->end()) continue;
    for (const char* column : DecidingColumns(table)) {
      if (store->HasColumn(table, column)) it->second[column];
    }
  }
  return true;
}

const std::map<std::string, std::string>& ColumnsOf(const SchemaObjects& objects, const std::string& table) {
  static const std::map<std::string, std::string>& none = *new std::map<std::string, std::string>();
  auto it = objects.find(table);
  return it != objects.end() ? it->second : none;
}

void AddMissingColumns(const SchemaObjects& objects, const std::string& table, std::vector<std::string>* statements) {
  auto add = MissingColumnStatements(table, ColumnsOf(objects, table));
  statements->insert(statements->end(), add.begin(), add.end());
}

// The statements that bring the main tables of |objects| up to date: the
// missing columns of session and, unless |migrated|, of groupinfo, then the
// activity index when session has the column it orders by.
void AddMainUpgrades(const SchemaObjects& objects, bool migrated, std::vector<std::string>* statements) {
  // All session statements come before the groupinfo ones.
  AddMissingColumns(objects, kSessionTable, statements);
  if (!migrated) AddMissingColumns(objects, kGroupInfoTable, statements);
  // Conversation pages walk the list by activity, newest first; without this
  // index each page scans and sorts the whole list. Older files get it here,
  // when their session table has the column at all.
  if (ColumnsOf(objects, kSessionTable).count("active_time") != 0 && objects.count(kSessionActiveIndex) == 0) {
    statements->push_back(kCreateSessionActiveIndexSql);
  }
}

void AddMessageUpgrades(const SchemaObjects& objects, std::vector<std::string>* statements) {
  AddMissingColumns(objects, kMessageTable, statements);
  // History pages of one conversation walk it by time; without this index
  // each page sorts the whole conversation. Older files get it here too.
  if (objects.count(kMessagePageIndex) == 0) statements->push_back(kCreateMessagePageIndexSql);
  // Files older than the group sequence marks get the table empty.
  if (objects.count(kGroupSequenceMarkTable) == 0) statements->push_back(kCreateGroupSequenceMarkTableSql);
}

}  // namespace

const std::vector<std::string>& OldStoreTables() {
  static const std::vector<std::string>& tables = *new std::vector<std::string>{
      "friend", "friendship", "groupbasecache", "groupdetailcache", "groupmembercache", "idcache", "option", "session"};
  return tables;
}

const std::vector<std::string>& SessionColumns() {
  static const std::vector<std::string>& columns = *new std::vector<std::string>{
      "id",          "type",      "sid",         "msg_unread",      "active_time",      "content",
      "group_latest_seq", "group_readed_seq", "group_revoke_time", "c2c_readed_time", "c2c_receipt_time",
      "group_name",  "flag",      "mark",        "custom_info",     "group_ids",        "last_message_key"};
  return columns;
}

std::vector<std::string> MissingColumnStatements(const std::string& table,
                                                 const std::map<std::string, std::string>& columns) {
  std::vector<std::string> statements;
  for (const ColumnUpgrade& u : kColumnUpgrades) {
    if (table == u.table && columns.find(u.column) == columns.end()) statements.push_back(u.statement);
  }
  return statements;
}

bool CreateTables(SqliteStore* store) {
  return ExecuteSqlList(store, {kCreateSessionTableSql, kCreateIdCacheTableSql, kCreateUserInfoTableSql,
                                kCreateGroupInfoTableSql, kCreateGroupMemberInfoTableSql, kCreateUserConfigTableSql});
}

bool CreateMessageTable(SqliteStore* store) { return ExecuteSqlList(store, {kCreateMessageTableSql}); }

bool UpgradeMainTables(SqliteStore* store, bool migrated) {
  SchemaObjects objects;
  if (!ReadSchema(store, {kSessionTable, kGroupInfoTable}, &objects)) return false;
  std::vector<std::string> statements;
  AddMainUpgrades(objects, migrated, &statements);
  return ExecuteSqlList(store, statements);
}

bool UpgradeMessageTable(SqliteStore* store) {
  SchemaObjects objects;
  if (!ReadSchema(store, {kMessageTable}, &objects)) return false;
  std::vector<std::string> statements;
  AddMessageUpgrades(objects, &statements);
  return ExecuteSqlList(store, statements);
}

bool SetUpMainTables(SqliteStore* store) {
  SchemaObjects objects;
  if (!ReadSchema(store, {kSessionTable, kGroupInfoTable}, &objects)) return false;
  static constexpr std::pair<const char*, const char*> kTables[] = {
      {kSessionTable, kCreateSessionTableSql},
      {kIdCacheTable, kCreateIdCacheTableSql},
      {kUserInfoTable, kCreateUserInfoTableSql},
      {kGroupInfoTable, kCreateGroupInfoTableSql},
      {kGroupMemberInfoTable, kCreateGroupMemberInfoTableSql},
      {kUserConfigTable, kCreateUserConfigTableSql},
  };
  std::vector<std::string> statements;
  for (const auto& [table, create] : kTables) {
    if (objects.count(table) == 0) statements.push_back(create);
  }
  // Only the tables that were there may lack columns; a session table made
  // now has the column its index orders by.
  for (const char* table : {kSessionTable, kGroupInfoTable}) {
    if (objects.count(table) != 0) AddMissingColumns(objects, table, &statements);
  }
  const bool orders_by_activity =
      objects.count(kSessionTable) == 0 || ColumnsOf(objects, kSessionTable).count("active_time") != 0;
  if (orders_by_activity && objects.count(kSessionActiveIndex) == 0) {
    statements.push_back(kCreateSessionActiveIndexSql);
  }
  return ExecuteSqlList(store, statements);
}

bool SetUpMessageTable(SqliteStore* store) {
  SchemaObjects objects;
  if (!ReadSchema(store, {kMessageTable}, &objects)) return false;
  std::vector<std::string> statements;
  if (objects.count(kMessageTable) == 0) {
    statements.push_back(kCreateMessageTableSql);
  } else {
    AddMissingColumns(objects, kMessageTable, &statements);
  }
  if (objects.count(kMessagePageIndex) == 0) statements.push_back(kCreateMessagePageIndexSql);
  if (objects.count(kGroupSequenceMarkTable) == 0) statements.push_back(kCreateGroupSequenceMarkTableSql);
  return ExecuteSqlList(store, statements);
}

bool UpgradeMigratedTable(SqliteStore* store) {
  if (!UpgradeMessageTable(store)) {
    STORAGE_LOG(kLogError, "upgrade message table failed!");
    return false;
  }
  if (!UpgradeMainTables(store, true)) {
    STORAGE_LOG(kLogError, "upgrade im table failed!");
    return false;
  }
  return true;
}

bool MigrateConversationData(SqliteStore* old_store, SqliteStore* new_store, bool keep_existing) {
  base::Value rows(base::Value::Type::LIST);
  if (!old_store->Select("select * from session;", &rows)) {
    STORAGE_LOG(kLogError, "select conversation from old table failed!!!");
    return false;
  }
  const std::vector<std::string>& known = SessionColumns();
  const std::set<std::string> allowed(known.begin(), known.end());
  for (base::Value& row : rows.GetList()) {
    // Column names come from the schema, never from the old file; a NULL
    // column is absent from its row, so each row is inserted on its own.
    base::Value fields(base::Value::Type::DICTIONARY);
    for (auto& [key, value] : row.GetDict()) {
      if (allowed.count(key)) fields.SetKey(key, std::move(*value));
    }
    base::Value params(base::Value::Type::LIST);
    std::string sql = CreateAdvanceInsertSql(kSessionTable, fields, !keep_existing, &params);
    if (sql.empty() || !new_store->AdvanceExecute(sql, params)) {
      STORAGE_LOG(kLogError, "insert conversation to new table failed!!!");
      return false;
    }
  }
  return true;
}

bool DropOldTables(SqliteStore* store) {
  base::Value rows(base::Value::Type::LIST);
  if (!store->Select("select name from sqlite_master where type = 'table';", &rows)) return false;
  std::set<std::string> present;
  for (const base::Value& row : rows.GetList()) {
    if (const std::string* name = row.FindStringKey("name")) present.insert(*name);
  }
  bool ok = true;
  for (const std::string& table : OldStoreTables()) {
    if (!present.count(table)) continue;
    if (!store->Execute("DROP TABLE " + table + ";", true)) {
      STORAGE_LOG(kLogError, "ExecuteSql failed, sql:DROP TABLE %s;", table.c_str());
      ok = false;
    }
  }
  return ok;
}

}  // namespace DatabaseUtil
