// FriendInfoStorage on a real enciphered main database in a temporary
// folder: batched reads, friend rows, item updates and the search.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "core/relationship/store/friend_info_row.h"
#include "core/relationship/store/friend_info_storage.h"
#include "core/storage/database/database.h"
#include "platform/base/bind.h"
#include "testing/support/task_environment.h"
#include "testing/support/temp_dir.h"

namespace {

// What one storage callback delivered. The code starts at -1, so a read that was never answered
// can't look like a success.
struct Read {
  bool done = false;
  int32_t code = -1;
  std::string message;
  std::vector<im::FriendInfo> infos;
};

// The tiny ID comes from the user ID's hash and lies in 20000 to 29999. It repeats for the same
// user ID within a run, which lets a test address the row by bob.tiny_id.
im::FriendInfo StoredFriend(const std::string& user_id, int32_t relation, const std::string& nick = "",
                            const std::string& remark = "", uint64_t updated = 0) {
  im::FriendInfo info;
  info.user_id = user_id;
  info.tiny_id = 20000 + std::hash<std::string>()(user_id) % 10000;
  info.nick_name = nick;
  info.remark = remark;
  info.relation_type = relation;
  info.last_update_time = updated;
  return info;
}

// Builds text items; a number item such as the level needs its own value type and is filled in by
// hand.
im::UserInfoItem Item(const std::string& tag, const std::string& text) {
  im::UserInfoItem item;
  item.tag = tag;
  item.value_type = im::UserInfoItem::kValueTypeString;
  item.string_value = text;
  return item;
}

// Keeps the order of the records, so a caller can check the order of an answer as well as its
// members.
std::vector<std::string> Ids(const std::vector<im::FriendInfo>& infos) {
  std::vector<std::string> ids;
  for (const im::FriendInfo& info : infos) ids.push_back(info.user_id);
  return ids;
}

// Gives each test its own database in its own folder, and turns the storage's callbacks into plain
// return values by running the task environment until the answer is in.
class FriendInfoStorageTest : public ::testing::Test {
 protected:
  // Opening is asynchronous and reports through pointers to two locals, so the constructor must
  // run tasks until the callback has fired before it returns. The storage is made last, on a
  // database that has finished Init.
  FriendInfoStorageTest() {
    auto env = std::make_shared<DefaultDatabaseEnvironment>();
    env->SetEncryption({4, ""});
    database_ = std::make_unique<Database>(env);
    bool done = false;
    int code = -1;
    database_->Init(dir_.path(), 1400000000, "alice",
                    base::BindOnce(
                        [](bool* done, int* out, int code, const std::string&) {
                          *done = true;
                          *out = code;
                        },
                        &done, &code));
    EXPECT_TRUE(env_.RunUntil([&] { return done; }));
    EXPECT_EQ(code, 0);
    storage_ = std::make_unique<FriendInfoStorage>(database_.get());
  }
  // The storage goes first because it was built on a raw pointer to the database. Uninit then
  // needs the task environment still running to deliver its callback, which writes to a local
  // here.
  ~FriendInfoStorageTest() override {
    storage_.reset();
    bool done = false;
    database_->Uninit(base::BindOnce([](bool* done, int, const std::string&) { *done = true; }, &done));
    EXPECT_TRUE(env_.RunUntil([&] { return done; }));
  }

  // The callback holds a bare pointer, so the Read must outlive it. The records are copied, as
  // they arrive by reference.
  static FriendInfoStorage::FriendInfoListCallback Capture(Read* out) {
    return base::BindOnce(
        [](Read* out, int32_t code, const std::string& message, const std::vector<im::FriendInfo>& infos) {
          out->done = true;
          out->code = code;
          out->message = message;
          out->infos = infos;
        },
        out);
  }
  // Runs tasks until the callback has filled the record, then moves the contents out, so the
  // caller's own Read must not be used afterwards. If no answer comes, the expectation fails and
  // the code returned is still -1.
  Read Wait(Read* out) {
    EXPECT_TRUE(env_.RunUntil([out] { return out->done; }));
    return std::move(*out);
  }
  // The Read can live on the stack because Wait returns after the callback has written to it.
  Read Get(const std::vector<std::string>& ids) {
    Read out;
    storage_->GetFriendInfoList(ids, Capture(&out));
    return Wait(&out);
  }
  Read All() {
    Read out;
    storage_->GetAllFriendInfoList(Capture(&out));
    return Wait(&out);
  }
  // The fields value is a bit mask. The cases of the search test show 1 for the user ID and 6 for
  // nickname and remark together, so 7 looks in all three.
  Read Search(const std::vector<std::string>& keywords, uint32_t fields) {
    Read out;
    storage_->SearchFriends(keywords, fields, Capture(&out));
    return Wait(&out);
  }
  // Expects exactly one row. With none it records the failure under the ID and hands back a
  // default record, so the test goes on without reading an empty vector.
  im::FriendInfo One(const std::string& id) {
    Read read = Get({id});
    EXPECT_EQ(read.infos.size(), 1u) << id;
    return read.infos.empty() ? im::FriendInfo() : read.infos.front();
  }

  // Members are destroyed from the bottom up, so the database goes before the folder that holds
  // its files, and the task environment goes last.
  base::test::TaskEnvironment env_;
  nerova::testing::TempDir dir_;
  std::unique_ptr<Database> database_;
  std::unique_ptr<FriendInfoStorage> storage_;
};

TEST_F(FriendInfoStorageTest, ReadsGoOutFiftyIDsAtATimeAndAnswerOnce) {
  // 120 IDs make three statements (50, 50, 20), one after the other; the
  // one answer holds every record, in the order of the batches.
  std::vector<im::FriendInfo> rows;
  std::vector<std::string> ids;
  // Counts down so that the IDs are asked for in descending order: the first batch is u119 to
  // u070, the next u069 to u020, the last u019 to u000. An answer sorted as a whole would put u000
  // first and fail the batch check below.
  for (int i = 119; i >= 0; --i) {
    char id[8];
    std::snprintf(id, sizeof(id), "u%03d", i);
    rows.push_back(StoredFriend(id, 1));
    ids.push_back(id);
  }
  // The insert has no callback to wait for; the read asked after it must already see the rows.
  storage_->InsertFriendInfo(rows);
  Read read = Get(ids);
  ASSERT_EQ(read.code, 0);
  ASSERT_EQ(read.infos.size(), 120u);
  EXPECT_EQ(read.message, "OK");
  // Within a batch the order is the database's.
  const std::vector<std::string> got = Ids(read.infos);
  // Compares sets, since the order inside a batch is free; a record that landed in another batch's
  // range still fails.
  for (size_t begin : {0, 50, 100}) {
    const size_t end = std::min<size_t>(begin + 50, 120);
    EXPECT_EQ(std::set<std::string>(got.begin() + begin, got.begin() + end),
              std::set<std::string>(ids.begin() + begin, ids.begin() + end))
        << "batch from " << begin;
  }

  // A partial hit is a success that leaves the unknown ID out. No hit at all gives 7011, and an
  // empty ID list gives 6017.
  Read some = Get({"u001", "nobody"});
  EXPECT_EQ(some.code, 0);
  EXPECT_EQ(Ids(some.infos), std::vector<std::string>{"u001"});
  Read none = Get({"nobody"});
  EXPECT_EQ(none.code, 7011);
  EXPECT_EQ(none.message, "not found");
  Read empty = Get({});
  EXPECT_EQ(empty.code, 6017);
}

TEST_F(FriendInfoStorageTest, WholeRowsRoundTripAndFriendResetKeepsTheProfile) {
  im::FriendInfo bob = StoredFriend("bob", 3, "Bob", "buddy", 42);
  bob.gender = 2;
  bob.custom_info_number["Tag_Profile_Custom_level"] = 7;
  bob.custom_info_string["Tag_Profile_Custom_city"] = "Oslo";
  bob.friend_custom_info_string["Tag_SNS_Custom_note"] = "n";
  bob.friend_groups = {"work", "family"};
  // Relation types 1, 2 and 3 stand among the friends here. Erin has type 0, so she is stored but
  // must not show up in the list of all friends.
  storage_->InsertFriendInfo({bob, StoredFriend("carol", 1), StoredFriend("dave", 2), StoredFriend("erin", 0, "Erin")});
  im::FriendInfo read = One("bob");
  EXPECT_EQ(read.nick_name, "Bob");
  EXPECT_EQ(read.remark, "buddy");
  EXPECT_EQ(read.gender, 2);
  EXPECT_EQ(read.tiny_id, bob.tiny_id);
  EXPECT_EQ(read.last_update_time, 42u);
  EXPECT_EQ(read.custom_info_number, bob.custom_info_number);
  EXPECT_EQ(read.custom_info_string, bob.custom_info_string);
  EXPECT_EQ(read.friend_custom_info_string, bob.friend_custom_info_string);
  EXPECT_EQ(read.friend_groups, bob.friend_groups);
  EXPECT_TRUE(One("carol").custom_info_string.empty());

  // Sorted first, because the test does not depend on the order in which all friends are returned.
  std::vector<std::string> friends = Ids(All().infos);
  std::sort(friends.begin(), friends.end());
  EXPECT_EQ(friends, (std::vector<std::string>{"bob", "carol", "dave"}));

  // Deleting a friend keeps the row: One still finds bob. The relation, remark, groups and friend
  // custom fields are emptied, while the nickname and the profile's custom fields stay.
  storage_->DeleteFriendList({"bob"});
  im::FriendInfo reset = One("bob");
  EXPECT_EQ(reset.relation_type, 0);
  EXPECT_EQ(reset.remark, "");
  EXPECT_TRUE(reset.friend_groups.empty());
  EXPECT_TRUE(reset.friend_custom_info_string.empty());
  EXPECT_EQ(reset.nick_name, "Bob");
  EXPECT_EQ(reset.custom_info_string, bob.custom_info_string);
  friends = Ids(All().infos);
  EXPECT_EQ(std::count(friends.begin(), friends.end(), "bob"), 0);

  // A profile written as a user's loses the friend columns.
  im::UserInfo dave;
  dave.user_id = "dave";
  dave.nick_name = "Dave";
  // Dave was stored with relation type 2; writing him as a plain user sets it back to 0.
  storage_->InsertUserInfoList({dave});
  EXPECT_EQ(One("dave").relation_type, 0);
}

// Edits, the friend reset among them, apply in the order they were made,
// each to the row the one before it wrote; plain writes and reads keep
// their place among them.
TEST_F(FriendInfoStorageTest, EditsApplyInOrderEachToTheRowBeforeItWrote) {
  im::FriendInfo bob;
  bob.user_id = "bob";
  bob.nick_name = "Bob";
  bob.remark = "my bob";
  bob.relation_type = 3;
  storage_->InsertFriendInfo({bob});
  // Collects how many rows each renaming edit was given, in the order the edits ran.
  std::vector<size_t> seen;
  // Makes an edit that receives the rows found for its IDs and returns them renamed; what it
  // returns is written back. It notes the row count even when no row was found.
  auto rename = [&seen](const char* nick) {
    return base::BindOnce(
        [](std::vector<size_t>* seen, const char* nick, const std::vector<im::FriendInfo>& rows) {
          seen->push_back(rows.size());
          std::vector<im::FriendInfo> changed = rows;
          for (im::FriendInfo& row : changed) row.nick_name = nick;
          return changed;
        },
        &seen, nick);
  };
  // All three made in one turn: a renaming edit, the reset, another one.
  storage_->EditFriendInfo({"bob"}, rename("Robert"));
  storage_->DeleteFriendList({"bob"});
  // The reset before it emptied the friend columns but left the row, so this edit still finds one
  // row to rename.
  storage_->EditFriendInfo({"bob"}, rename("Rob"));
  storage_->EditFriendInfo({"nobody"}, rename("ghost"));
  // A plain write and a read asked now come after all of them.
  im::FriendInfo plain = bob;
  plain.nick_name = "Plain";
  plain.relation_type = 0;
  plain.remark = "";
  storage_->InsertFriendInfo({plain});
  im::FriendInfo stored = One("bob");
  // One entry for each renaming edit: two found bob, and the one for nobody ran with no rows. The
  // reset adds no entry. The check comes after One, whose answer shows that the edits queued
  // before it have run.
  EXPECT_EQ(seen, (std::vector<size_t>{1, 1, 0}));
  EXPECT_EQ(stored.nick_name, "Plain");
  // An edit that was given no rows and returned none must not create a row.
  EXPECT_EQ(Get({"nobody"}).code, FriendInfoStorage::kNotFoundCode);

  // The insert overwrites the rename, so the nickname ends as "Bob". The reset comes last and
  // clears the remark "my bob" and the relation type 3 that the insert had just written.
  storage_->EditFriendInfo({"bob"}, rename("Rob"));
  storage_->InsertFriendInfo({bob});
  storage_->DeleteFriendList({"bob"});
  stored = One("bob");
  EXPECT_EQ(stored.nick_name, "Bob");
  EXPECT_EQ(stored.relation_type, 0);
  EXPECT_EQ(stored.remark, "");
}

TEST_F(FriendInfoStorageTest, ItemUpdatesChangeOnlyTheNamedColumns) {
  im::FriendInfo bob = StoredFriend("bob", 3, "Bob", "buddy");
  bob.friend_custom_info_string["Tag_SNS_Custom_a"] = "1";
  bob.friend_custom_info_string["Tag_SNS_Custom_b"] = "2";
  storage_->InsertFriendInfo({bob});
  im::UserInfoItem level;
  level.tag = "Tag_Profile_IM_Level";
  level.value_type = im::UserInfoItem::kValueTypeNumber;
  level.number_value = 9;
  // The nickname is named twice and the later value wins. The gender word is stored as the number
  // 1, the unknown tag changes nothing, and a user without a row gets none.
  storage_->UpdateUserInfoList({{"bob",
                                 {Item("Tag_Profile_IM_Nick", "first"), Item("Tag_Profile_IM_Nick", "Bobby"),
                                  Item("Tag_Profile_IM_Gender", "Gender_Type_Male"), level,
                                  Item("Tag_SNS_Custom_b", "3"), Item("Tag_Unknown", "x")}},
                                {"nobody", {Item("Tag_Profile_IM_Nick", "ghost")}}});
  im::FriendInfo read = One("bob");
  EXPECT_EQ(read.nick_name, "Bobby");
  EXPECT_EQ(read.gender, 1);
  EXPECT_EQ(read.level, 9u);
  EXPECT_EQ(read.remark, "buddy");
  // The friend custom blob holds only what this call named.
  EXPECT_EQ(read.friend_custom_info_string, (std::map<std::string, std::string>{{"Tag_SNS_Custom_b", "3"}}));
  EXPECT_EQ(Get({"nobody"}).code, 7011);

  // This form finds the row by tiny ID instead of user ID.
  storage_->UpdateUserInfo(bob.tiny_id, {Item("Tag_SNS_IM_Remark", "pal")});
  EXPECT_EQ(One("bob").remark, "pal");
}

TEST_F(FriendInfoStorageTest, SearchMatchesKeywordsLiterally) {
  // The update times 1 to 5 fix the expected order, newest first. The names hold %, _ and a quote,
  // so a keyword taken as a pattern or pasted into the statement would give other matches: as a
  // wildcard, "_" would fit all five IDs.
  storage_->InsertFriendInfo({StoredFriend("ann", 3, "Ann 100%", "", 1), StoredFriend("a_b", 3, "AxB", "", 2),
                              StoredFriend("o'neil", 1, "O'Neil", "teacher", 3), StoredFriend("bob", 0, "Bobby", "ANNIE", 4),
                              StoredFriend("xyz", 1, "zzz", "", 5)});
  struct Case {
    std::vector<std::string> keywords;
    uint32_t fields;
    std::vector<std::string> expected;  // newest first
  };
  const Case cases[] = {
      {{"%"}, 7, {"ann"}},
      {{"_"}, 1, {"a_b"}},
      {{"'"}, 3, {"o'neil"}},
      {{"ann"}, 6, {"bob", "ann"}},  // nickname or remark, any case; not the ID
      {{"ann"}, 1, {"ann"}},
      {{"teach", "zz"}, 6, {"xyz", "o'neil"}},
      {{"\\"}, 7, {}},
  };
  for (const Case& c : cases) {
    Read read = Search(c.keywords, c.fields);
    // A search without a match is still a success with an empty list, as for the backslash, unlike
    // a read by ID, which answers 7011.
    EXPECT_EQ(read.code, 0) << c.keywords[0];
    EXPECT_EQ(Ids(read.infos), c.expected) << c.keywords[0] << " fields " << c.fields;
  }
  // No keywords at all is refused with 6017, the code an empty ID list gets.
  EXPECT_EQ(Search({}, 7).code, 6017);
}

TEST(FriendInfoRowTest, FriendGroupsAndCustomFieldsBlobs) {
  // Ascending order whatever the insertion order.
  std::set<std::string> groups;
  groups.insert("b");
  groups.insert("a");
  const base::Value::BlobStorage blob = friend_info_row::EncodeFriendGroups(groups);
  // Each group is key 0A, a length and the text. The literal is split before the letters because a
  // and b are hex digits and would otherwise be read as part of the \x01 escape.
  EXPECT_EQ(std::string(blob.begin(), blob.end()), std::string("\x0A\x01" "a" "\x0A\x01" "b", 6));
  EXPECT_TRUE(friend_info_row::EncodeFriendGroups({}).empty());
  // Numbers (field 1) first, then texts (field 2).
  const base::Value::BlobStorage custom =
      friend_info_row::EncodeCustomInfo({{"n", 5}}, {{"s", "v"}});
  // The number entry is 5 bytes (0A 01 n, 10 05) and the text entry 6 (0A 01 s, 12 01 v). With a
  // key and a length byte before each, that makes 2 + 5 + 2 + 6 = 15.
  EXPECT_EQ(std::string(custom.begin(), custom.end()),
            std::string("\x0A\x05\x0A\x01" "n" "\x10\x05" "\x12\x06\x0A\x01" "s" "\x12\x01" "v", 15));
  std::map<std::string, uint64_t> numbers;
  std::map<std::string, std::string> strings;
  // The length byte promises nine bytes and none follow, so decoding fails and leaves the number
  // map empty.
  EXPECT_FALSE(friend_info_row::DecodeCustomInfo({0x0A, 0x09}, &numbers, &strings));
  EXPECT_TRUE(numbers.empty());
}

}  // namespace
