// GroupInfoStorage on a real enciphered main database in a temporary folder:
// rows survive a reopen field by field, reads go in batches of 500 IDs,
// keywords match as literal text only, and the partial writes change only
// what they name.
#include "core/group/info/group_info_storage.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/storage/database/database.h"
#include "platform/base/bind.h"
#include "testing/support/task_environment.h"
#include "testing/support/temp_dir.h"

namespace {

// A fixed application ID, the same for every Init, so that a reopened database is looked for where
// the earlier rows were written.
constexpr uint32_t kInfoStorageAppId = 1400000000;

// What one storage callback delivered. The code starts at -1 so that a callback that never ran
// cannot pass for success (0), and runs tells one answer from several, which done alone could not.
struct Read {
  bool done = false;
  int runs = 0;
  int32_t code = -1;
  std::string message;
  std::vector<im::GroupInfo> infos;
};

// A row with only the fields these tests care about. The timestamp goes into group_info_timestamp,
// the value that search results are ordered by.
im::GroupInfo Info(const std::string& id, const std::string& name, uint32_t timestamp = 0) {
  im::GroupInfo info;
  info.group_id = id;
  info.group_name = name;
  info.group_type = "Public";
  info.group_info_timestamp = timestamp;
  return info;
}

// Keeps the order of the rows, so that a comparison with a list of IDs also checks how they were
// sorted.
std::vector<std::string> Ids(const std::vector<im::GroupInfo>& infos) {
  std::vector<std::string> ids;
  for (const im::GroupInfo& info : infos) ids.push_back(info.group_id);
  return ids;
}

class GroupInfoStorageTest : public ::testing::Test {
 protected:
  GroupInfoStorageTest() : env_db_(std::make_shared<DefaultDatabaseEnvironment>()) {
    // The encryption settings have to be in place before Reopen() runs the first Init on this
    // environment.
    env_db_->SetEncryption({4, ""});
    db_ = std::make_unique<Database>(env_db_);
    // Serves as the first open too, so Uninit must also answer for a database that was never
    // initialised.
    Reopen();
  }

  void Reopen() {
    // The storage holds a plain pointer to the database, so it goes before the database is closed
    // and is made anew only after Init has succeeded.
    storage_.reset();
    bool closed = false;
    // The callback writes to a local through its address, which holds because Reopen() waits for
    // it before going on. Whatever code Uninit reports counts as closed.
    db_->Uninit(base::BindOnce([](bool* closed, int, const std::string&) { *closed = true; }, &closed));
    ASSERT_TRUE(env_.RunUntil([&] { return closed; }));
    bool opened = false;
    // The same folder, application ID and user each time, so rows written before a reopen are
    // found after it. Only code 0 sets the flag; a failed open fails the wait below instead of
    // letting the test run on.
    db_->Init(dir_.path(), kInfoStorageAppId, "alice",
              base::BindOnce([](bool* opened, int code, const std::string&) { *opened = code == 0; }, &opened));
    ASSERT_TRUE(env_.RunUntil([&] { return opened; }));
    storage_ = std::make_unique<GroupInfoStorage>(db_.get());
  }

  // Binds the caller's Read by plain pointer: it must outlive the callback, or the callback must
  // have been dropped. The rows are copied, as they arrive by reference.
  static GroupInfoStorage::GroupsCallback Into(Read* read) {
    return base::BindOnce(
        [](Read* read, int32_t code, const std::string& message, const std::vector<im::GroupInfo>& infos) {
          read->done = true;
          ++read->runs;
          read->code = code;
          read->message = message;
          read->infos = infos;
        },
        read);
  }

  Read Get(const std::vector<std::string>& ids) {
    Read read;
    storage_->GetGroupsInfo(ids, Into(&read));
    EXPECT_TRUE(env_.RunUntil([&] { return read.done; }));
    // Runs what is still queued while the local Read is alive, so that a second answer would be
    // counted in runs before the copy is returned.
    env_.RunUntilIdle();
    return read;
  }

  // The mask chooses the columns to match. The rows come back in the storage's own order, which
  // the keyword test relies on.
  Read Search(const std::vector<std::string>& keywords, uint32_t mask) {
    Read read;
    storage_->SearchGroups(keywords, mask, Into(&read));
    EXPECT_TRUE(env_.RunUntil([&] { return read.done; }));
    return read;
  }

  // Writes are fire-and-forget: a read after them sees them, as the
  // statements run in order.
  base::test::TaskEnvironment env_;
  nerova::testing::TempDir dir_;
  std::shared_ptr<DefaultDatabaseEnvironment> env_db_;
  std::unique_ptr<Database> db_;
  // Declared last and so destroyed first, before the database it points to; the task environment,
  // declared first, outlives them all.
  std::unique_ptr<GroupInfoStorage> storage_;
};

TEST_F(GroupInfoStorageTest, RowsSurviveAReopenFieldByField) {
  im::GroupInfo info = Info("g1", "team", 7);
  info.is_support_topic = true;
  info.face_url = "f";
  info.notification = "n";
  info.introduction = "i";
  info.create_time = 11;
  info.owner_user_id = "alice";
  // This is 2^57 + 1. A path through a double would round it to 144115188075855872, and the
  // comparison below would fail.
  info.owner_tiny_id = 144115188075855873ull;
  info.member_count = 3;
  info.member_max_count = 200;
  info.member_online_count = 2;
  info.apply_approve_option = 2;
  info.invite_approve_option = 3;
  info.is_all_shutup = true;
  // False here and true just above, so that both values of a boolean have to survive.
  info.is_group_member_visible = false;
  info.is_group_searchable = false;
  info.group_info_sequence = 5;
  info.next_message_sequence = 99;
  info.last_message_timestamp = 1700000000;
  info.message_revoke_timestamp = 1700000001;
  // The value is two bytes, a zero and an "x". The explicit length keeps the zero, so a store that
  // treated values as C strings would lose it.
  info.custom_info = {{"b", "2"}, {"a", std::string("\0x", 2)}};
  info.topic_custom_string = "topic";
  info.self_member_info.name_card = "card";
  info.self_member_info.join_time = 12;
  info.self_member_info.shutup_time = 13;
  info.self_member_info.role = 400;
  info.self_member_info.message_receive_option = 2;
  info.self_member_info.message_read_sequence = 90;
  info.self_member_info.ignored_unread_sequence = {95, 91};
  // Too large for 32 bits, so a narrower column or conversion would show.
  info.last_update_time = 1700000000123ull;
  storage_->InsertGroupInfo(info);
  // Nothing waits for the insert before closing: a write posted ahead of Uninit must still reach
  // the file.
  Reopen();

  // An ID without a row is left out of the answer and is no error: two IDs asked for, one row
  // back, code 0.
  Read read = Get({"g1", "missing"});
  EXPECT_EQ(read.code, 0);
  ASSERT_EQ(read.infos.size(), 1u);
  const im::GroupInfo& got = read.infos[0];
  EXPECT_EQ(got.group_id, "g1");
  EXPECT_EQ(got.group_name, "team");
  EXPECT_EQ(got.group_type, "Public");
  EXPECT_TRUE(got.is_support_topic);
  EXPECT_EQ(got.face_url, "f");
  EXPECT_EQ(got.notification, "n");
  EXPECT_EQ(got.introduction, "i");
  EXPECT_EQ(got.create_time, 11u);
  EXPECT_EQ(got.owner_user_id, "alice");
  EXPECT_EQ(got.owner_tiny_id, info.owner_tiny_id);
  EXPECT_EQ(got.member_count, 3u);
  EXPECT_EQ(got.member_max_count, 200u);
  EXPECT_EQ(got.member_online_count, 2u);
  EXPECT_EQ(got.apply_approve_option, 2);
  EXPECT_EQ(got.invite_approve_option, 3);
  EXPECT_TRUE(got.is_all_shutup);
  EXPECT_FALSE(got.is_group_member_visible);
  EXPECT_FALSE(got.is_group_searchable);
  EXPECT_EQ(got.group_info_sequence, 5u);
  EXPECT_EQ(got.group_info_timestamp, 7u);
  EXPECT_EQ(got.next_message_sequence, 99u);
  EXPECT_EQ(got.last_message_timestamp, 1700000000u);
  EXPECT_EQ(got.message_revoke_timestamp, 1700000001u);
  EXPECT_EQ(got.custom_info, info.custom_info);
  EXPECT_EQ(got.topic_custom_string, "topic");
  EXPECT_EQ(got.self_member_info.name_card, "card");
  EXPECT_EQ(got.self_member_info.join_time, 12u);
  EXPECT_EQ(got.self_member_info.shutup_time, 13u);
  EXPECT_EQ(got.self_member_info.role, 400u);
  EXPECT_EQ(got.self_member_info.message_receive_option, 2);
  EXPECT_EQ(got.self_member_info.message_read_sequence, 90u);
  EXPECT_EQ(got.self_member_info.ignored_unread_sequence, (std::set<uint64_t>{91, 95}));
  EXPECT_EQ(got.last_update_time, 1700000000123ull);
}

TEST_F(GroupInfoStorageTest, BlobsAreWrittenInKeyOrderAndReadFirstKeyWins) {
  // Entry "a" first, whatever order the map was filled in.
  EXPECT_EQ(GroupInfoStorage::EncodeCustomInfo({{"b", "2"}, {"a", "1"}}),
            (std::vector<uint8_t>{0x0a, 0x06, 0x0a, 0x01, 'a', 0x12, 0x01, '1', 0x0a, 0x06, 0x0a, 0x01, 'b', 0x12,
                                  0x01, '2'}));
  // Each number has its own 0x08 key, in ascending order. 300 takes two bytes: its low seven bits
  // 0x2c with the continuation bit give 0xac, then 0x02.
  EXPECT_EQ(GroupInfoStorage::EncodeIgnoredUnreadSequence({300, 2}),
            (std::vector<uint8_t>{0x08, 0x02, 0x08, 0xac, 0x02}));
  EXPECT_TRUE(GroupInfoStorage::EncodeCustomInfo({}).empty());
  std::map<std::string, std::string> custom;
  GroupInfoStorage::DecodeCustomInfo({0x0a, 0x06, 0x0a, 0x01, 'k', 0x12, 0x01, '1', 0x0a, 0x06, 0x0a, 0x01, 'k',
                                      0x12, 0x01, '2'},
                                     &custom);
  EXPECT_EQ(custom, (std::map<std::string, std::string>{{"k", "1"}}));
  std::set<uint64_t> sequences;
  // Both bytes have the continuation bit set, so the number never ends and nothing may be added to
  // the set.
  GroupInfoStorage::DecodeIgnoredUnreadSequence({0xff, 0xff}, &sequences);
  EXPECT_TRUE(sequences.empty());
}

TEST_F(GroupInfoStorageTest, ManyIDsAreReadInBatchesAndAnsweredOnce) {
  std::vector<im::GroupInfo> infos;
  std::vector<std::string> ids;
  // 1001 IDs make batches of 500, 500 and 1, so both a full batch and a remainder are covered.
  for (int i = 0; i < 1001; ++i) {
    infos.push_back(Info("g" + std::to_string(i), "n"));
    ids.push_back(infos.back().group_id);
  }
  storage_->InsertGroupInfo(infos);
  Read read = Get(ids);
  // The batches are gathered into a single answer; a callback for each would give 3 here.
  EXPECT_EQ(read.runs, 1);
  EXPECT_EQ(read.infos.size(), 1001u);
  // An empty list is still answered, with no rows; otherwise the wait inside Get() would fail.
  EXPECT_EQ(Get({}).infos.size(), 0u);
}

TEST_F(GroupInfoStorageTest, ReadsUnderWayAtLogoutAreDropped) {
  storage_->InsertGroupInfo(Info("g1", "n"));
  Read read;
  // Asked directly, not through Get(), which expects an answer. The logout comes before the loop
  // runs again, so this callback has not run yet.
  storage_->GetGroupsInfo({"g1"}, Into(&read));
  storage_->OnLogout();
  // There is no event to wait for, so the loop is drained: a callback that was not dropped would
  // run here and set done.
  env_.RunUntilIdle();
  EXPECT_FALSE(read.done);
}

TEST_F(GroupInfoStorageTest, KeywordsMatchAsLiteralTextNewestFirst) {
  // Timestamps 1, 3, 2 and 4 differ from the insertion order, so the newest-first order cannot
  // come about by chance.
  storage_->InsertGroupInfo(std::vector<im::GroupInfo>{Info("id1", "a%b", 1), Info("id2", "axb", 3),
                                                       Info("id3", "it's", 2), Info("id_x", "plain", 4)});
  struct Case {
    std::vector<std::string> keywords;
    uint32_t mask;
    std::vector<std::string> ids;
  } cases[] = {
      {{"%"}, GroupInfoStorage::kSearchByName, {"id1"}},
      {{"_"}, GroupInfoStorage::kSearchByID, {"id_x"}},
      {{"'"}, GroupInfoStorage::kSearchByName, {"id3"}},
      {{"'; drop table groupinfo; --"}, GroupInfoStorage::kSearchByName, {}},
      // Two keywords over both columns, newest group information first.
      {{"b", "id3"}, GroupInfoStorage::kSearchByID | GroupInfoStorage::kSearchByName, {"id2", "id3", "id1"}},
      {{"id"}, GroupInfoStorage::kSearchByName, {}},
  };
  // As a wildcard, "%" or "_" would match every row instead of one. With "b" and "id3" a row needs
  // just one match: "b" is in the names of id2 (3) and id1 (1), "id3" is the ID of id3 (2), which
  // gives id2, id3, id1.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.keywords[0]);
    Read read = Search(c.keywords, c.mask);
    EXPECT_EQ(read.code, 0) << read.message;
    EXPECT_EQ(Ids(read.infos), c.ids);
  }
  // No keywords is an error, not a search that matches everything.
  Read empty = Search({}, GroupInfoStorage::kSearchByName);
  EXPECT_EQ(empty.code, 6017);
  EXPECT_EQ(empty.message, "empty keyword_list");
  // All four rows are still there after the keyword that carries an SQL statement.
  EXPECT_EQ(Get({"id1", "id2", "id3", "id_x"}).infos.size(), 4u);
}

TEST_F(GroupInfoStorageTest, PartialWritesChangeOnlyWhatTheyName) {
  im::GroupInfo info = Info("g1", "old");
  info.notification = "kept";
  info.last_update_time = 5000;
  storage_->InsertGroupInfo(std::vector<im::GroupInfo>{info, Info("g2", "two")});

  im::GroupInfoModifyParam param;
  param.group_info = Info("g1", "new");
  param.group_info.notification = "not written";
  param.group_info.custom_info = {{"k", "v"}};
  // The flags are bits that can be combined. The notification is filled in above but not flagged,
  // so the stored "kept" must stay.
  param.modify_flag = im::GroupInfoModifyParam::kModifyGroupName | im::GroupInfoModifyParam::kModifyCustomInfo;
  storage_->UpdateGroupInfo(param);
  // A row that does not exist is not made.
  base::Value count(base::Value::Type::DICTIONARY);
  count.SetUint64Key("member_count", 9);
  storage_->UpdateGroupInfoFields("g3", std::move(count));
  // A flag of 2 reads back as no topic support (bit 0 only).
  base::Value flag(base::Value::Type::DICTIONARY);
  flag.SetUint64Key("flag", 2);
  storage_->UpdateGroupInfoFields("g2", std::move(flag));
  storage_->UpdateGroupReadSequence("g2", 40, {41, 43});
  // Names g1 only, whose time goes from 5000 to 0.
  storage_->ResetGroupInfoUpdateTime({"g1"});

  Read read = Get({"g1", "g2", "g3"});
  // Two rows for three IDs: the update of g3 made no row.
  ASSERT_EQ(read.infos.size(), 2u);
  // The order of rows read by ID is not relied on, so each is picked by its ID.
  const im::GroupInfo& g1 = read.infos[0].group_id == "g1" ? read.infos[0] : read.infos[1];
  const im::GroupInfo& g2 = read.infos[0].group_id == "g1" ? read.infos[1] : read.infos[0];
  EXPECT_EQ(g1.group_name, "new");
  EXPECT_EQ(g1.notification, "kept");
  EXPECT_EQ(g1.custom_info, (std::map<std::string, std::string>{{"k", "v"}}));
  EXPECT_EQ(g1.last_update_time, 0u);
  EXPECT_FALSE(g2.is_support_topic);
  EXPECT_EQ(g2.self_member_info.message_read_sequence, 40u);
  EXPECT_EQ(g2.self_member_info.ignored_unread_sequence, (std::set<uint64_t>{41, 43}));

  // The form for several groups, here with no ignored sequences to write.
  storage_->UpdateGroupReadSequences({{"g1", 7}}, {});
  storage_->DeleteGroupInfo({"g2"});
  read = Get({"g1", "g2"});
  ASSERT_EQ(read.infos.size(), 1u);
  EXPECT_EQ(read.infos[0].self_member_info.message_read_sequence, 7u);
}

}  // namespace
