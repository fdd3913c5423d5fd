// GroupMemberStorage on a real enciphered main database in a temporary
// folder: rows replace by (group, user), reads go 50 members a statement and
// answer "not found" when nothing is stored, searches match keywords as
// literal text over the chosen columns, and the writes change only what
// they name.
#include "core/group/member/group_member_storage.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/storage/database/database.h"
#include "platform/base/bind.h"
#include "testing/support/task_environment.h"
#include "testing/support/temp_dir.h"

namespace {

constexpr uint32_t kMemberStorageAppId = 1400000000;

// Collects what one callback delivered. The code starts at -1, so a callback that never ran cannot
// pass for success, which is 0.
struct MemberStorageRead {
  bool done = false;
  // Counted by Get alone; Search leaves it at 0.
  int runs = 0;
  int32_t code = -1;
  std::string message;
  std::vector<im::GroupMemberInfo> members;
  GroupMemberStorage::SearchResult found;
};

// Fills the (group, user) pair that identifies a row, plus a role of 200, so that a test can tell
// whether a later write touched the role.
im::GroupMemberInfo StoredMember(const std::string& group_id, const std::string& user_id, const std::string& card = "") {
  im::GroupMemberInfo member;
  member.group_id = group_id;
  member.user_id = user_id;
  member.name_card = card;
  member.role = 200;
  return member;
}

class GroupMemberStorageTest : public ::testing::Test {
 protected:
  // Init answers through a callback, so the constructor runs the task environment until the
  // database reports code 0; only then is the storage built on it. The check is an EXPECT because
  // the fatal ASSERT macros return from the function and cannot be used in a constructor.
  GroupMemberStorageTest() : env_db_(std::make_shared<DefaultDatabaseEnvironment>()) {
    env_db_->SetEncryption({4, ""});
    db_ = std::make_unique<Database>(env_db_);
    bool opened = false;
    db_->Init(dir_.path(), kMemberStorageAppId, "alice",
              base::BindOnce([](bool* opened, int code, const std::string&) { *opened = code == 0; }, &opened));
    EXPECT_TRUE(env_.RunUntil([&] { return opened; }));
    storage_ = std::make_unique<GroupMemberStorage>(db_.get());
  }

  // Turns the asynchronous read into a plain call. The callback writes into a local through a raw
  // pointer, so the wait has to come before the return.
  MemberStorageRead Get(const std::string& group_id, const std::vector<std::string>& user_ids) {
    MemberStorageRead read;
    storage_->GetGroupMemberList(group_id, user_ids,
                                 base::BindOnce(
                                     [](MemberStorageRead* read, int32_t code, const std::string& message,
                                        const std::vector<im::GroupMemberInfo>& members) {
                                       read->done = true;
                                       ++read->runs;
                                       read->code = code;
                                       read->message = message;
                                       read->members = members;
                                     },
                                     &read));
    EXPECT_TRUE(env_.RunUntil([&] { return read.done; }));
    // Runs whatever is still queued after the first answer, so that a second run of the callback
    // would show up in the count before the result is copied out.
    env_.RunUntilIdle();
    return read;
  }

  // The mask is an OR of the kSearch flags and picks the columns compared with the keywords. The
  // answer is keyed by group ID, with the matching members under each.
  MemberStorageRead Search(const std::vector<std::string>& group_ids, const std::vector<std::string>& keywords, uint32_t mask) {
    MemberStorageRead read;
    storage_->SearchGroupMembers(group_ids, keywords, mask,
                                 base::BindOnce(
                                     [](MemberStorageRead* read, int32_t code, const std::string& message,
                                        const GroupMemberStorage::SearchResult& found) {
                                       read->done = true;
                                       read->code = code;
                                       read->message = message;
                                       read->found = found;
                                     },
                                     &read));
    EXPECT_TRUE(env_.RunUntil([&] { return read.done; }));
    return read;
  }

  // Members are destroyed in reverse order: the storage goes before the database it holds a raw
  // pointer to, and the folder and task environment outlast both.
  base::test::TaskEnvironment env_;
  nerova::testing::TempDir dir_;
  std::shared_ptr<DefaultDatabaseEnvironment> env_db_;
  std::unique_ptr<Database> db_;
  std::unique_ptr<GroupMemberStorage> storage_;
};

TEST_F(GroupMemberStorageTest, RowsReplaceByGroupAndUserAndReadBackInBatches) {
  std::vector<im::GroupMemberInfo> members;
  std::vector<std::string> ids;
  // At 50 members a statement, 120 IDs take three: 50, 50 and 20, so both full batches and a
  // partial last one are read.
  for (int i = 0; i < 120; ++i) {
    members.push_back(StoredMember("g", "u" + std::to_string(i)));
    ids.push_back(members.back().user_id);
  }
  im::GroupMemberInfo full = StoredMember("g", "u0", "first");
  // This is 2^57 + 1, which a double cannot hold exactly, so a round trip through floating point
  // would lose the last digit.
  full.tiny_id = 144115188075855873ull;
  full.friend_remark = "r";
  full.nick_name = "nick";
  full.face_url = "f";
  full.join_time = 5;
  full.shutup_time = 6;
  full.role = 300;
  full.message_receive_option = 2;
  full.message_read_sequence = 9;
  // Too large for 32 bits, so a truncated column would show.
  full.last_update_time = 1700000000123ull;
  full.custom_info = {{"k", "v"}};
  members[0] = full;
  storage_->InsertGroupMemberList(members);
  // The same user in another group is another row; the same pair replaces.
  storage_->InsertGroupMemberList({StoredMember("h", "u0", "other"), StoredMember("g", "u1", "replaced")});

  MemberStorageRead read = Get("g", ids);
  // Three statements still give a single answer.
  EXPECT_EQ(read.runs, 1);
  EXPECT_EQ(read.code, 0);
  // u1 was inserted twice, so a second row instead of a replacement would make this 121, as would
  // the u0 row of group h leaking in.
  ASSERT_EQ(read.members.size(), 120u);
  // Accepts u0 in either of the first two places. If it were elsewhere, the card check below would
  // fail, since no other row has the card "first".
  const im::GroupMemberInfo& got = read.members[0].user_id == "u0" ? read.members[0] : read.members[1];
  EXPECT_EQ(got.name_card, "first");
  EXPECT_EQ(got.tiny_id, full.tiny_id);
  EXPECT_EQ(got.friend_remark, "r");
  EXPECT_EQ(got.nick_name, "nick");
  EXPECT_EQ(got.face_url, "f");
  EXPECT_EQ(got.join_time, 5u);
  EXPECT_EQ(got.shutup_time, 6u);
  EXPECT_EQ(got.role, 300u);
  EXPECT_EQ(got.message_receive_option, 2);
  EXPECT_EQ(got.message_read_sequence, 9u);
  EXPECT_EQ(got.last_update_time, full.last_update_time);
  EXPECT_EQ(got.custom_info, full.custom_info);
  EXPECT_EQ(Get("g", {"u1"}).members[0].name_card, "replaced");
  EXPECT_EQ(Get("h", {"u0"}).members[0].name_card, "other");

  MemberStorageRead none = Get("g", {"nobody"});
  EXPECT_EQ(none.code, 7011);
  EXPECT_EQ(none.message, "not found");
  // An empty group ID is refused with its own code, distinct from the 7011 for a valid question
  // that finds nothing.
  EXPECT_EQ(Get("", {"u0"}).code, 6017);
}

TEST_F(GroupMemberStorageTest, WritesChangeOnlyWhatTheyName) {
  storage_->InsertGroupMemberList({StoredMember("g", "a", "ca"), StoredMember("g", "b", "cb"), StoredMember("h", "a", "ha")});
  im::GroupMemberInfoModifyParam param;
  param.member_info = StoredMember("g", "a", "new card");
  // The role differs from the stored 200 but is not named in the modify flag, so it must not reach
  // the row.
  param.member_info.role = 400;
  param.member_info.custom_info = {};
  param.modify_flag = im::GroupMemberInfoModifyParam::kModifyNameCard;
  storage_->UpdateGroupMember(param);
  // Keyed by user ID with no group, so the nickname changes in the rows of user a in both g and h.
  storage_->UpdateGroupMemberList({{"a", {{"nick_name", "everywhere"}}}});
  storage_->DeleteGroupMemberList("g", {"b"});
  // A partly successful read is no error: b is gone, and the answer holds just a.
  MemberStorageRead g = Get("g", {"a", "b"});
  ASSERT_EQ(g.members.size(), 1u);
  EXPECT_EQ(g.members[0].name_card, "new card");
  EXPECT_EQ(g.members[0].role, 200u);
  EXPECT_EQ(g.members[0].nick_name, "everywhere");
  EXPECT_EQ(Get("h", {"a"}).members[0].nick_name, "everywhere");
  // Takes only a group ID and removes that group's rows; the same user's row in h stays.
  storage_->DeleteGroupMember("g");
  EXPECT_EQ(Get("g", {"a"}).code, 7011);
  EXPECT_EQ(Get("h", {"a"}).code, 0);
}

TEST_F(GroupMemberStorageTest, SearchMatchesLiteralTextOverTheChosenColumns) {
  im::GroupMemberInfo nick = StoredMember("g", "u1", "card 100%");
  nick.nick_name = "o'brien";
  storage_->InsertGroupMemberList({nick, StoredMember("g", "u_2", "plain"), StoredMember("h", "u3", "100x"),
                                   StoredMember("other", "u4", "100%")});
  // The keywords would match more if taken as patterns. With % as a wildcard, "100%" would also
  // find "100x" in h, giving two groups instead of one; with _ as a wildcard, "_" would match
  // every user ID instead of just u_2. The "o'b" pair shows the mask at work: the same text is
  // found in the nickname but not in the user ID.
  struct Case {
    std::vector<std::string> groups;
    std::string keyword;
    uint32_t mask;
    size_t groups_found;
    size_t members_found;
  } cases[] = {
      {{"g", "h"}, "100%", GroupMemberStorage::kSearchNameCard, 1, 1},
      {{"g", "h"}, "_", GroupMemberStorage::kSearchUserID, 1, 1},
      {{"g"}, "o'b", GroupMemberStorage::kSearchNickName, 1, 1},
      {{"g"}, "o'b", GroupMemberStorage::kSearchUserID, 0, 0},
      {{"g"}, "' or 1=1 --", GroupMemberStorage::kSearchNickName | GroupMemberStorage::kSearchUserID, 0, 0},
      // No group: every stored group.
      {{}, "100", GroupMemberStorage::kSearchNameCard, 3, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.keyword);
    MemberStorageRead read = Search(c.groups, {c.keyword}, c.mask);
    // A search without matches succeeds with an empty result, unlike a read by ID, which answers
    // 7011.
    EXPECT_EQ(read.code, 0);
    size_t members = 0;
    for (const auto& [group_id, found] : read.found) members += found.size();
    EXPECT_EQ(read.found.size(), c.groups_found);
    EXPECT_EQ(members, c.members_found);
  }
  // An empty keyword list is refused, whereas an empty group list means all groups.
  EXPECT_EQ(Search({"g"}, {}, GroupMemberStorage::kSearchUserID).code, 6017);
}

TEST_F(GroupMemberStorageTest, ReadsUnderWayAtLogoutAreDropped) {
  storage_->InsertGroupMemberList({StoredMember("g", "a")});
  MemberStorageRead read;
  storage_->GetGroupMemberList("g", {"a"}, base::BindOnce([](MemberStorageRead* read, int32_t, const std::string&,
                                                             const std::vector<im::GroupMemberInfo>&) {
                                                            read->done = true;
                                                          },
                                                          &read));
  // Called before the task environment has run again, so the answer cannot have been delivered
  // yet.
  storage_->OnLogout();
  // Gives a pending answer its chance to arrive; without this, the check below would pass even if
  // nothing were dropped.
  env_.RunUntilIdle();
  EXPECT_FALSE(read.done);
}

}  // namespace
