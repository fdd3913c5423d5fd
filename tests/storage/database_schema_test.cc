/*
 * Checks the SQLite layouts that DatabaseUtil creates, upgrades and migrates, on real files in
 * temporary folders. The schema is read back from sqlite_master and compared as text with the
 * expected statements, so even a changed space or column order fails. Tables are split over two
 * stores, the main database and the message database. There are two ways to a current layout,
 * creating and then upgrading, or a single set-up call, and the tests hold both to the same
 * result. The last tests move the conversations of an old single-file store into the main database
 * and drop the old tables.
 */
#include "core/storage/schema/database_schema.h"

#include <gtest/gtest.h>

#include "core/storage/sql/sql_builders.h"
#include "testing/support/temp_dir.h"

namespace {

using base::Value;

// The tables as the stored format defines them, word for word.
const std::pair<const char*, const char*> kGoldenTables[] = {
    {"session",
     "CREATE TABLE IF NOT EXISTS session(    id INTEGER PRIMARY KEY AUTOINCREMENT,     type INTEGER,    sid VARCHAR(255),    msg_unread INTEGER,    active_time INTEGER,    content BLOB,    group_latest_seq UNSIGNED BIG INT,    group_readed_seq UNSIGNED BIG INT,    group_revoke_time UNSIGNED BIG INT,    c2c_readed_time UNSIGNED BIG INT,    c2c_receipt_time UNSIGNED BIG INT,    group_name VARCHAR(255),    flag UNSIGNED BIG INT default 0,    mark UNSIGNED BIG INT default 0,    custom_info VARCHAR(1024),    group_ids VARCHAR(1024),    last_message_key BLOB,    UNIQUE(type, sid));"},
    {"idcache",
     "CREATE TABLE IF NOT EXISTS idcache(    id INTEGER PRIMARY KEY AUTOINCREMENT,    user_id VARCHAR(255),    tiny_id UNSIGNED BIG INT,    UNIQUE(user_id));"},
    {"userinfo",
     "CREATE TABLE IF NOT EXISTS userinfo(  id INTEGER PRIMARY KEY AUTOINCREMENT,  user_id VARCHAR(255),  tiny_id UNSIGNED BIG INT,  nick_name VARCHAR(255),  face_url VARCHAR(255),  gender INTEGER(255),  birthday INTEGER,  language INTEGER,  location VARCHAR(255),  signature VARCHAR(255),  level INTEGER,  role INTEGER,  allow_type INTEGER,  relation_type INTEGER,  remark VARCHAR(255),  add_time UNSIGNED BIG INT,  add_source VARCHAR(255),  add_wording VARCHAR(255),  standard_sequence UNSIGNED BIG INT,  custom_sequence UNSIGNED BIG INT,  friend_groups BLOB,  custom_user_info BLOB,  custom_friend_info BLOB,  last_update_time UNSIGNED BIG INT,  UNIQUE(user_id));"},
    {"groupinfo",
     "CREATE TABLE IF NOT EXISTS groupinfo(  id INTEGER PRIMARY KEY AUTOINCREMENT,  group_id VARCHAR(255),  group_name VARCHAR(255),  group_type VARCHAR(255),  face_url VARCHAR(255),  notification VARCHAR(255),  introduction VARCHAR(255),  create_time UNSIGNED BIG INT,  owner_userid VARCHAR(255),  owner_tinyid UNSIGNED BIG INT,  member_count UNSIGNED BIG INT,  max_member_count UNSIGNED BIG INT,  online_member_count UNSIGNED BIG INT,  add_option INTEGER,  is_shutup_all BOOLEAN,  member_visible BOOLEAN,  group_searchable BOOLEAN,  groupinfo_sequence UNSIGNED BIG INT,  groupinfo_timestamp UNSIGNED BIG INT,  next_message_sequence UNSIGNED BIG INT,  last_message_timestamp UNSIGNED BIG INT,  message_revoke_timestamp UNSIGNED BIG INT,  custom_info BLOB,  self_name_card VARCHAR(255),  self_join_time UNSIGNED BIG INT,  self_role INTEGER,  self_message_recv_option INTEGER,  self_message_read_sequence UNSIGNED BIG INT,  self_mute_time UNSIGNED BIG INT,  last_update_time UNSIGNED BIG INT,  ignored_unread_sequence BLOB,  group_custom_string VARCHAR(8192),  flag UNSIGNED BIG INT,  approval_option INTEGER,  UNIQUE(group_id));"},
    {"groupmemberinfo",
     "CREATE TABLE IF NOT EXISTS groupmemberinfo(  id INTEGER PRIMARY KEY AUTOINCREMENT,  group_id VARCHAR(255),  user_id VARCHAR(255),  tiny_id UNSIGNED BIG INT,  remark VARCHAR(255),  name_card VARCHAR(255),  nick_name VARCHAR(255),  face_url VARCHAR(255),  join_time UNSIGNED BIG INT,  shutup_time UNSIGNED BIG INT,  role INTEGER,  message_recv_option INTEGER,  message_read_sequence UNSIGNED BIG INT,  custom_info BLOB,  last_update_time UNSIGNED BIG INT,  UNIQUE(group_id, user_id));"},
    {"userconfig",
     "CREATE TABLE IF NOT EXISTS userconfig(    key VARCHAR(255) PRIMARY key,    value BLOB);"},
    {"message",
     "CREATE TABLE IF NOT EXISTS message(    id INTEGER PRIMARY KEY AUTOINCREMENT,    type INTEGER,    sid VARCHAR(255),    time INTEGER,    is_self BOOLEAN,    is_read BOOLEAN,    status INTEGER,    seq UNSIGNED BIG INT,    rand UNSIGNED BIG INT,    flag UNSIGNED BIG INT,    sender VARCHAR(255),    content BLOB,    client_time INTEGER,    element_types INTEGER,    element_descriptions VARCHAR(8192),    read_receipt UNSIGNED BIG INT,    read_members BLOB,    extension_sequence UNSIGNED BIG INT,    extension_content BLOB,    reaction_content BLOB,    UNIQUE(type, sid, seq, rand, time, is_self));"},
    {"group_sequence_mark",
     "CREATE TABLE IF NOT EXISTS group_sequence_mark(    group_id VARCHAR(255) PRIMARY KEY,    stored_through UNSIGNED BIG INT);"},
};

// The tables of the message database; the others are the main database's.
bool InMessageDatabase(const std::string& table) { return table == "message" || table == "group_sequence_mark"; }

// SQLite keeps the create text without "IF NOT EXISTS " and the final ";".
std::string AsStored(std::string sql) {
  // The text has to contain the phrase, since erasing from a position that was not found would
  // throw. For example, "CREATE TABLE IF NOT EXISTS userconfig(...);" becomes "CREATE TABLE
  // userconfig(...)".
  const std::string ine = "IF NOT EXISTS ";
  sql.erase(sql.find(ine), ine.size());
  if (!sql.empty() && sql.back() == ';') sql.pop_back();
  return sql;
}

// Leaves out sqlite_sequence, which SQLite adds by itself for AUTOINCREMENT columns and which
// would upset the table counts.
std::map<std::string, std::string> StoredTables(SqliteStore* store) {
  Value rows(Value::Type::LIST);
  EXPECT_TRUE(store->Select("select name, sql from sqlite_master where type = 'table' and name != 'sqlite_sequence';",
                            &rows));
  std::map<std::string, std::string> out;
  for (const Value& r : rows.GetList()) out[*r.FindStringKey("name")] = *r.FindStringKey("sql");
  return out;
}

// Every table and index of the store: name -> stored create text.
std::map<std::string, std::string> Schema(SqliteStore* store) {
  // Indexes that SQLite makes by itself for UNIQUE and PRIMARY KEY have no create text. The filter
  // drops them, as the loop below dereferences the text of each row.
  Value rows(Value::Type::LIST);
  EXPECT_TRUE(store->Select("select name, sql from sqlite_master where sql is not null;", &rows));
  std::map<std::string, std::string> out;
  for (const Value& r : rows.GetList()) out[*r.FindStringKey("name")] = *r.FindStringKey("sql");
  return out;
}

class DatabaseSchemaTest : public ::testing::Test {
 protected:
  // Both files start without tables; each test builds the layout it needs.
  void SetUp() override {
    ASSERT_TRUE(main_.Open(dir_.Child("im.db"), 1, "u", nullptr, false));
    ASSERT_TRUE(msg_.Open(dir_.Child("msg_0.db"), 1, "u", nullptr, false));
  }
  std::vector<std::string> Columns(SqliteStore* store, const std::string& table) {
    Value rows(Value::Type::LIST);
    EXPECT_TRUE(store->Select("PRAGMA table_info(" + table + ");", &rows));
    std::vector<std::string> out;
    for (const Value& r : rows.GetList()) out.push_back(*r.FindStringKey("name") + " " + *r.FindStringKey("type"));
    return out;
  }

  nerova::testing::TempDir dir_;
  SqliteStore main_;
  SqliteStore msg_;
};

TEST_F(DatabaseSchemaTest, FreshDatabasesHoldExactlyTheDefinedTables) {
  ASSERT_TRUE(DatabaseUtil::CreateTables(&main_));
  ASSERT_TRUE(DatabaseUtil::UpgradeMainTables(&main_, false));
  ASSERT_TRUE(DatabaseUtil::CreateMessageTable(&msg_));
  ASSERT_TRUE(DatabaseUtil::UpgradeMessageTable(&msg_));
  main_.CommitTransaction();
  msg_.CommitTransaction();
  auto main_tables = StoredTables(&main_);
  auto msg_tables = StoredTables(&msg_);
  // Six and two make up the eight golden tables. Together with the lookup of each name below, the
  // counts show that there is no table beyond them.
  EXPECT_EQ(main_tables.size(), 6u);
  EXPECT_EQ(msg_tables.size(), 2u);
  for (const auto& [name, sql] : kGoldenTables) {
    SCOPED_TRACE(name);
    const auto& tables = InMessageDatabase(name) ? msg_tables : main_tables;
    ASSERT_TRUE(tables.count(name));
    // Adding a column changes the create text that SQLite keeps, so equality here also shows that
    // the upgrade altered none of the freshly created tables.
    EXPECT_EQ(tables.at(name), AsStored(sql));
  }
  // These counts come from SQLite's own reading of the statements. A UNIQUE(...) clause is a
  // constraint and not a column: groupmemberinfo lists 16 entries and has 15 columns.
  EXPECT_EQ(Columns(&main_, "userinfo").size(), 24u);
  EXPECT_EQ(Columns(&main_, "groupinfo").size(), 34u);
  EXPECT_EQ(Columns(&main_, "groupmemberinfo").size(), 15u);
  EXPECT_EQ(Columns(&msg_, "message").size(), 20u);
  Value session_indexes(Value::Type::LIST);
  ASSERT_TRUE(main_.Select("select sql from sqlite_master where type = 'index' and name = 'session_active_index';",
                           &session_indexes));
  ASSERT_EQ(session_indexes.GetList().size(), 1u);
  EXPECT_EQ(*session_indexes.GetList()[0].FindStringKey("sql"),
            "CREATE INDEX session_active_index ON session(active_time)");
  Value indexes(Value::Type::LIST);
  ASSERT_TRUE(msg_.Select("select sql from sqlite_master where type = 'index' and name = 'message_page_index';",
                          &indexes));
  ASSERT_EQ(indexes.GetList().size(), 1u);
  // The order of the columns is part of the check. With type and sid first, the messages of one
  // conversation lie together in the index, sorted by time, then seq, then rand.
  EXPECT_EQ(*indexes.GetList()[0].FindStringKey("sql"),
            "CREATE INDEX message_page_index ON message(type, sid, time, seq, rand)");
  // Up to date: nothing more to add.
  EXPECT_TRUE(DatabaseUtil::MissingColumnStatements("message", msg_.GetTableColumn("message")).empty());
  EXPECT_TRUE(DatabaseUtil::MissingColumnStatements("session", main_.GetTableColumn("session")).empty());
  EXPECT_TRUE(DatabaseUtil::MissingColumnStatements("groupinfo", main_.GetTableColumn("groupinfo")).empty());
}

// Each older layout (a table that lacks one upgradable column, or all of
// them) is brought to the current columns by exactly the missing statements.
TEST_F(DatabaseSchemaTest, UpgradesFromOlderLayouts) {
  // The expected statements are compared as a list, so their order and exact text count, not just
  // the set of columns.
  struct Case {
    const char* table;
    const char* old_create;
    std::vector<std::string> expected;
  };
  // ALTER TABLE appends, so an upgraded table has its columns in the order of these statements and
  // not in that of a fresh one: message gets element_types before client_time here, while a new
  // table has them the other way round. Rows already present read the default where a statement
  // names one, such as 0 for flag, and NULL in the other added columns. The shortest session
  // layout also lacks msg_unread and active_time; these are not among the columns an upgrade adds,
  // and the upgrade has to succeed without them.
  const Case cases[] = {
      {"message",
       "create table message(id INTEGER PRIMARY KEY AUTOINCREMENT, type INTEGER, sid VARCHAR(255), time INTEGER, "
       "is_self BOOLEAN, is_read BOOLEAN, status INTEGER, seq UNSIGNED BIG INT, rand UNSIGNED BIG INT, "
       "flag UNSIGNED BIG INT, sender VARCHAR(255), content BLOB);",
       {"ALTER TABLE message ADD element_types INTEGER;",
        "ALTER TABLE message ADD element_descriptions VARCHAR(8192);", "ALTER TABLE message ADD client_time INTEGER;",
        "ALTER TABLE message ADD read_receipt UNSIGNED BIG INT;", "ALTER TABLE message ADD read_members BLOB;",
        "ALTER TABLE message ADD extension_sequence UNSIGNED BIG INT;",
        "ALTER TABLE message ADD extension_content BLOB;", "ALTER TABLE message ADD reaction_content BLOB;"}},
      {"session", "create table session(id INTEGER PRIMARY KEY AUTOINCREMENT, type INTEGER, sid VARCHAR(255));",
       {"ALTER TABLE session ADD content BLOB;", "ALTER TABLE session ADD group_latest_seq UNSIGNED BIG INT;",
        "ALTER TABLE session ADD group_revoke_time UNSIGNED BIG INT;",
        "ALTER TABLE session ADD group_readed_seq UNSIGNED BIG INT;",
        "ALTER TABLE session ADD c2c_readed_time UNSIGNED BIG INT;",
        "ALTER TABLE session ADD c2c_receipt_time UNSIGNED BIG INT;", "ALTER TABLE session ADD group_name VARCHAR(255);",
        "ALTER TABLE session ADD flag UNSIGNED BIG INT default 0;",
        "ALTER TABLE session ADD mark UNSIGNED BIG INT default 0;",
        "ALTER TABLE session ADD custom_info VARCHAR(1024);", "ALTER TABLE session ADD group_ids VARCHAR(1024);",
        "ALTER TABLE session ADD last_message_key BLOB;"}},
      {"session",
       "create table session(id INTEGER PRIMARY KEY AUTOINCREMENT, type INTEGER, sid VARCHAR(255), msg_unread INTEGER, "
       "active_time INTEGER, content BLOB, group_latest_seq UNSIGNED BIG INT, group_readed_seq UNSIGNED BIG INT, "
       "group_revoke_time UNSIGNED BIG INT, c2c_readed_time UNSIGNED BIG INT, c2c_receipt_time UNSIGNED BIG INT, "
       "group_name VARCHAR(255), flag UNSIGNED BIG INT default 0, mark UNSIGNED BIG INT default 0, "
       "custom_info VARCHAR(1024), group_ids VARCHAR(1024));",
       {"ALTER TABLE session ADD last_message_key BLOB;"}},
      {"groupinfo", "create table groupinfo(id INTEGER PRIMARY KEY AUTOINCREMENT, group_id VARCHAR(255));",
       {"ALTER TABLE groupinfo ADD ignored_unread_sequence BLOB;",
        "ALTER TABLE groupinfo ADD flag UNSIGNED BIG INT default 0;",
        "ALTER TABLE groupinfo ADD group_custom_string VARCHAR(8192);",
        "ALTER TABLE groupinfo ADD self_mute_time UNSIGNED BIG INT;", "ALTER TABLE groupinfo ADD approval_option INTEGER"}},
      {"groupinfo",
       "create table groupinfo(id INTEGER PRIMARY KEY AUTOINCREMENT, group_id VARCHAR(255), "
       "ignored_unread_sequence BLOB, flag UNSIGNED BIG INT, group_custom_string VARCHAR(8192), "
       "self_mute_time UNSIGNED BIG INT);",
       {"ALTER TABLE groupinfo ADD approval_option INTEGER"}},
  };
  // Each case both ways: create and upgrade apart, and the one set-up of
  // an opening; both end with the same schema.
  for (const Case& c : cases) {
    // Indexed by the bool of the inner loop: 0 holds the result of the separate steps, 1 that of
    // the set-up.
    std::map<std::string, std::string> schemas[2];
    for (const bool set_up : {false, true}) {
      SCOPED_TRACE(std::string(c.old_create) + (set_up ? " (set-up)" : ""));
      // A new folder and store for each pass, so both ways start from the same old table and not
      // from the result of the other.
      nerova::testing::TempDir dir;
      SqliteStore store;
      ASSERT_TRUE(store.Open(dir.Child("old.db"), 1, "u", nullptr, false));
      ASSERT_TRUE(store.Execute(c.old_create, false));
      // Asked before anything is upgraded; the same question after the upgrade must give an empty
      // list.
      EXPECT_EQ(DatabaseUtil::MissingColumnStatements(c.table, store.GetTableColumn(c.table)), c.expected);
      const bool message = std::string(c.table) == "message";
      if (set_up) {
        // One call replaces the steps of the branches below, on a store that holds the old table
        // and nothing else.
        ASSERT_TRUE(message ? DatabaseUtil::SetUpMessageTable(&store) : DatabaseUtil::SetUpMainTables(&store));
      } else if (message) {
        // CreateMessageTable is not called here, so the comparison of the two schemas also
        // requires the upgrade alone to make whatever else the set-up makes in a message store.
        ASSERT_TRUE(DatabaseUtil::UpgradeMessageTable(&store));
      } else {
        // Adds the tables that are missing and leaves the old one as it is, because the create
        // statements say IF NOT EXISTS. The old table gets its columns from the upgrade that
        // follows.
        ASSERT_TRUE(DatabaseUtil::CreateTables(&store));
        ASSERT_TRUE(DatabaseUtil::UpgradeMainTables(&store, false));
      }
      EXPECT_TRUE(DatabaseUtil::MissingColumnStatements(c.table, store.GetTableColumn(c.table)).empty());
      schemas[set_up] = Schema(&store);
    }
    // Covers the tables and the indexes with their text. Each added column extends the stored
    // text, so both ways must add the columns in the same order.
    EXPECT_EQ(schemas[0], schemas[1]);
  }
}

// The set-up of an opening makes what creating and upgrading make, and on a
// store that is up to date it writes nothing (its one read decides).
TEST_F(DatabaseSchemaTest, SetUpMakesTheSameStoresAndLeavesCurrentOnesAlone) {
  ASSERT_TRUE(DatabaseUtil::CreateTables(&main_));
  ASSERT_TRUE(DatabaseUtil::UpgradeMainTables(&main_, false));
  ASSERT_TRUE(DatabaseUtil::CreateMessageTable(&msg_));
  ASSERT_TRUE(DatabaseUtil::UpgradeMessageTable(&msg_));
  // Committed here so that the in_transaction() checks at the end speak of the second set-up alone
  // and not of a transaction left from creating the tables.
  ASSERT_TRUE(main_.CommitTransaction());
  ASSERT_TRUE(msg_.CommitTransaction());
  // The other way gets its own folder, because the fixture's files, with the same names, already
  // hold the tables.
  nerova::testing::TempDir dir;
  SqliteStore main;
  SqliteStore msg;
  ASSERT_TRUE(main.Open(dir.Child("im.db"), 1, "u", nullptr, false));
  ASSERT_TRUE(msg.Open(dir.Child("msg_0.db"), 1, "u", nullptr, false));
  ASSERT_TRUE(DatabaseUtil::SetUpMainTables(&main));
  ASSERT_TRUE(DatabaseUtil::SetUpMessageTable(&msg));
  EXPECT_EQ(Schema(&main), Schema(&main_));
  EXPECT_EQ(Schema(&msg), Schema(&msg_));
  // Current stores: nothing runs in a write transaction.
  ASSERT_TRUE(DatabaseUtil::SetUpMainTables(&main_));
  ASSERT_TRUE(DatabaseUtil::SetUpMessageTable(&msg_));
  EXPECT_FALSE(main_.in_transaction());
  EXPECT_FALSE(msg_.in_transaction());
}

TEST_F(DatabaseSchemaTest, MigratesAnOldSingleFileStore) {
  // An old store: message and session of an early layout, some of the old
  // cache tables (not all: "friendship" and "option" never existed here).
  ASSERT_TRUE(msg_.Execute(
      "create table message(id INTEGER PRIMARY KEY AUTOINCREMENT, type INTEGER, sid VARCHAR(255), time INTEGER, "
      "is_self BOOLEAN, is_read BOOLEAN, status INTEGER, seq UNSIGNED BIG INT, rand UNSIGNED BIG INT, "
      "flag UNSIGNED BIG INT, sender VARCHAR(255), content BLOB);"
      "create table session(id INTEGER PRIMARY KEY AUTOINCREMENT, type INTEGER, sid VARCHAR(255), "
      "msg_unread INTEGER, active_time INTEGER);"
      "create table friend(a); create table groupbasecache(a); create table groupdetailcache(a);"
      "create table groupmembercache(a); create table idcache(a);"
      "insert into session(id, type, sid, msg_unread, active_time) values (5, 1, 'peer', 3, 100);"
      "insert into session(id, type, sid) values (9, 2, 'group''s');",
      false));
  // The order matters: the copy needs the session table of the main database as its target, and
  // the drop comes last because it removes the old session table that the copy reads.
  ASSERT_TRUE(DatabaseUtil::CreateTables(&main_));
  ASSERT_TRUE(DatabaseUtil::UpgradeMigratedTable(&msg_));
  ASSERT_TRUE(DatabaseUtil::MigrateConversationData(&msg_, &main_));
  ASSERT_TRUE(DatabaseUtil::DropOldTables(&msg_));
  main_.CommitTransaction();
  msg_.CommitTransaction();

  Value rows(Value::Type::LIST);
  ASSERT_TRUE(main_.Select("select id, sid, msg_unread, flag from session order by id;", &rows));
  // Both old conversations arrive with their ids, 5 and 9, instead of being numbered anew from 1.
  ASSERT_EQ(rows.GetList().size(), 2u);
  EXPECT_EQ(rows.GetList()[0].FindUint64Key("id"), 5u);
  EXPECT_EQ(rows.GetList()[0].FindUint64Key("msg_unread"), 3u);
  // The doubled quote in the insert is SQL's way to write one quote. The name must come through
  // the copy as group's, without ending a string early.
  EXPECT_EQ(*rows.GetList()[1].FindStringKey("sid"), "group's");
  // The second row was inserted without an unread count. The column has to stay NULL, which a row
  // shows by a missing key, and must not turn into 0.
  EXPECT_EQ(rows.GetList()[1].FindKey("msg_unread"), nullptr);
  auto left = StoredTables(&msg_);
  // Session and the five old cache tables are gone, and dropping must not fail over friendship and
  // option, which this store did not have. The old idcache goes too, although the main database
  // has a table of that name, because the drop works on the old store.
  EXPECT_EQ(left.size(), 2u);
  EXPECT_TRUE(left.count("message"));
  EXPECT_TRUE(left.count("group_sequence_mark"));
  // The 12 columns of the early layout and the 8 added ones make 20, as in a fresh message table.
  EXPECT_EQ(Columns(&msg_, "message").size(), 20u);
}

TEST_F(DatabaseSchemaTest, MigratingAnEmptySessionTableCopiesNothing) {
  // The table exists but has no rows, which counts as a successful migration of nothing.
  ASSERT_TRUE(msg_.Execute("create table session(id INTEGER PRIMARY KEY, type INTEGER, sid VARCHAR(255));", false));
  ASSERT_TRUE(DatabaseUtil::CreateTables(&main_));
  EXPECT_TRUE(DatabaseUtil::MigrateConversationData(&msg_, &main_));
  Value rows(Value::Type::LIST);
  ASSERT_TRUE(main_.Select("select * from session;", &rows));
  EXPECT_TRUE(rows.GetList().empty());
  // No old session table at all: the copy fails, as the caller expects.
  SqliteStore empty;
  ASSERT_TRUE(empty.Open(dir_.Child("empty.db"), 1, "u", nullptr, false));
  // A missing session table is an error, unlike an empty one, so a caller can tell the two apart
  // by the result.
  EXPECT_FALSE(DatabaseUtil::MigrateConversationData(&empty, &main_));
  // With none of the old tables present the drop still succeeds, so it can run on any store
  // without asking first which tables are there.
  EXPECT_TRUE(DatabaseUtil::DropOldTables(&empty));
}

}  // namespace
