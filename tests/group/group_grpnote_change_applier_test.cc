// Group and self information changes applied to a real enciphered main
// database: what reaches the groupinfo and member rows, the brief cache,
// events 10015 and 10018 and the app's observer for each kind of change.
#include "core/group/change/group_change_applier.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "core/group/change/group_change_delegate.h"
#include "core/group/chatroom/av_chat_room_logic.h"
#include "core/group/info/group_info_storage.h"
#include "core/group/manager/brief_group_info_cache.h"
#include "core/group/member/group_member_storage.h"
#include "core/storage/database/database.h"
#include "core/storage/notify/notify_center.h"
#include "platform/base/bind.h"
#include "testing/support/task_environment.h"
#include "testing/support/temp_dir.h"
#include "tests/group/group_grpnote_recording_observer.h"

namespace {

constexpr uint32_t kChangeApplierAppId = 1400000000;
// Self() and the owner changes share this ID, so an owner change can name the login user.
constexpr uint64_t kSelfTiny = 20002;
using ModifyParam = im::GroupInfoModifyParam;
using MemberFlag = im::GroupMemberInfoModifyParam;

im::UserInfo Self() {
  im::UserInfo self;
  self.user_id = "bob";
  self.tiny_id = kSelfTiny;
  return self;
}

// The types used here are 1 for the name, 3 for the notification, 6 for a custom field, 7 for
// attributes and 8 for muting all. Type 8 carries its value in |int_value|, and type 6 also needs
// |key|, which the caller sets afterwards.
im::GroupInfoChangeItem Change(int32_t type, const std::string& value, uint32_t int_value = 0) {
  im::GroupInfoChangeItem item;
  item.change_type = type;
  item.value = value;
  item.int_value = int_value;
  return item;
}

// An owner change is type 5 and names the new owner in two fields of its own, leaving |value|
// empty.
im::GroupInfoChangeItem Owner(uint64_t tiny_id, const std::string& user_id) {
  im::GroupInfoChangeItem item;
  item.change_type = 5;
  item.owner_tiny_id = tiny_id;
  item.owner_user_id = user_id;
  return item;
}

class AttributeRecorder : public GroupChangeDelegate {
 public:
  std::vector<std::string> attribute_groups;
  // "<topic ID> <name>" of each topic reported changed.
  std::vector<std::string> reported_topics;
  void GetTopicInfoList(const std::string&, const std::vector<std::string>&, TopicsCallback callback) override {
    // Fails at once with an empty list, which forces the applier to report a topic without having
    // its stored information.
    std::move(callback).Run(7012, "none", {});
  }
  void UpdateCachedTopicInfo(const im::GroupInfoModifyParam&) override {}
  void UpdateCachedTopicSelfInfo(const im::GroupMemberInfoModifyParam&) override {}
  void ReportTopicsChanged(const std::vector<im::GroupInfoGetResult>& results) override {
    for (const im::GroupInfoGetResult& result : results) {
      // An entry holds the ID of the result, then the ID inside its group information, then the
      // name, so a test can see that both IDs were filled.
      reported_topics.push_back(result.group_id + " " + result.group_info.group_id + " " +
                                result.group_info.group_name);
    }
  }
  void OnGroupAttributeChangeNotify(const std::string& group_id, uint32_t, uint64_t, bool,
                                    const std::map<std::string, im::GroupAttributeItem>&) override {
    attribute_groups.push_back(group_id);
  }
};

class GroupChangeApplierTest : public ::testing::Test {
 protected:
  GroupChangeApplierTest() : env_db_(std::make_shared<DefaultDatabaseEnvironment>()) {
    // The encryption setting goes into the environment before the database is created from it and
    // opened.
    env_db_->SetEncryption({4, ""});
    db_ = std::make_unique<Database>(env_db_);
    bool opened = false;
    // The callback sets |opened| only for code 0, so a failed open ends in a failed check below.
    // It writes through a raw pointer to a local, which is why the constructor waits here for the
    // answer.
    db_->Init(dir_.path(), kChangeApplierAppId, "bob",
              base::BindOnce([](bool* opened, int code, const std::string&) { *opened = code == 0; }, &opened));
    EXPECT_TRUE(env_.RunUntil([&] { return opened; }));
    info_ = std::make_shared<GroupInfoStorage>(db_.get());
    members_ = std::make_shared<GroupMemberStorage>(db_.get());
    // The applier shares the two storages but gets plain pointers to the cache and the rooms, so
    // it has to go before those members do.
    applier_ = std::make_unique<GroupChangeApplier>(info_, members_, &cache_, &rooms_, base::BindRepeating(&Self));
    applier_->SetDelegate(&attributes_);
    applier_->SetObserver(observer_);

    // The starting state that the tests count on: bob, the login user, owns "g" with role 400,
    // carol is a member with role 200, and the custom fields are a=1 and b=2. Bob's role is stored
    // twice, in the group's row and in his member row.
    im::GroupInfo row;
    row.group_id = "g";
    row.group_type = "Public";
    row.group_name = "old";
    row.custom_info = {{"a", "1"}, {"b", "2"}};
    row.self_member_info.role = 400;
    info_->InsertGroupInfo(row);
    im::GroupMemberInfo bob;
    bob.group_id = "g";
    bob.user_id = "bob";
    bob.role = 400;
    im::GroupMemberInfo carol = bob;
    carol.user_id = "carol";
    carol.role = 200;
    members_->InsertGroupMemberList({bob, carol});
    // The cache is filled from the same row, so it agrees with the database before the first
    // change.
    cache_.Store({{"g", BriefGroupInfoCache::FromGroupInfo("g", row)}}, 1);

    NotifyCenter* events = NotifyCenter::GetInstance();
    events->Register(GroupChangeApplier::kGroupInfoChangedEvent, this,
                     base::BindRepeating(
                         [](std::vector<std::string>* posted, const std::map<std::string, ModifyParam>& changes) {
                           // One entry for each group in the event. Name and card are written
                           // whatever the flag says, so a field that the change did not carry
                           // shows up as empty.
                           for (const auto& [id, change] : changes) {
                             posted->push_back("10015 " + id + " flag=" + std::to_string(change.modify_flag) +
                                               " name=" + change.group_info.group_name +
                                               " card=" + change.group_info.self_member_info.name_card);
                           }
                         },
                         &posted_));
    events->Register(GroupChangeApplier::kReceiveOptionEvent, this,
                     base::BindRepeating(
                         [](std::vector<std::string>* posted, const std::string& id, uint32_t option) {
                           posted->push_back("10018 " + id + " " + std::to_string(option));
                         },
                         &posted_));
  }

  ~GroupChangeApplierTest() override {
    // The notify center is a singleton that outlives the fixture, and its callbacks write into
    // posted_, so they are removed first. The applier goes next, before the database it works on
    // is closed, and the wait keeps |closed| in scope for the callback.
    NotifyCenter::GetInstance()->Unregister(GroupChangeApplier::kGroupInfoChangedEvent, this);
    NotifyCenter::GetInstance()->Unregister(GroupChangeApplier::kReceiveOptionEvent, this);
    applier_.reset();
    bool closed = false;
    db_->Uninit(base::BindOnce([](bool* closed, int, const std::string&) { *closed = true; }, &closed));
    EXPECT_TRUE(env_.RunUntil([&] { return closed; }));
  }

  im::GroupInfo Row() {
    bool done = false;
    im::GroupInfo row;
    info_->GetGroupsInfo({"g"}, base::BindOnce(
                                    [](bool* done, im::GroupInfo* row, int32_t, const std::string&,
                                       const std::vector<im::GroupInfo>& rows) {
                                      // With no row found the caller gets a default GroupInfo; the
                                      // answer's code is not looked at.
                                      if (!rows.empty()) *row = rows.front();
                                      *done = true;
                                    },
                                    &done, &row));
    EXPECT_TRUE(env_.RunUntil([&] { return done; }));
    return row;
  }

  uint32_t Role(const std::string& user_id) {
    bool done = false;
    uint32_t role = 0;
    members_->GetGroupMemberList(
        "g", {user_id},
        base::BindOnce(
            [](bool* done, uint32_t* role, int32_t, const std::string&, const std::vector<im::GroupMemberInfo>& rows) {
              // A missing member reads as role 0, which differs from the roles 200, 300 and 400
              // used in these tests.
              if (!rows.empty()) *role = rows.front().role;
              *done = true;
            },
            &done, &role));
    EXPECT_TRUE(env_.RunUntil([&] { return done; }));
    return role;
  }

  // Lets the reads and writes in flight finish.
  void Settle() { Row(); }

  base::test::TaskEnvironment env_;
  nerova::testing::TempDir dir_;
  std::shared_ptr<DefaultDatabaseEnvironment> env_db_;
  // The declaration order matters because members are destroyed in reverse: the storages, which
  // hold a plain pointer to the database, go before it, and the directory with its files and the
  // task environment go after it.
  std::unique_ptr<Database> db_;
  std::shared_ptr<GroupInfoStorage> info_;
  std::shared_ptr<GroupMemberStorage> members_;
  BriefGroupInfoCache cache_;
  AVChatRoomLogic rooms_;
  AttributeRecorder attributes_;
  std::shared_ptr<group_test::RecordingGroupObserver> observer_ = std::make_shared<group_test::RecordingGroupObserver>();
  std::unique_ptr<GroupChangeApplier> applier_;
  std::vector<std::string> posted_;
};

TEST_F(GroupChangeApplierTest, NameChangeReachesRowCacheConversationsAndApp) {
  // Two changes in one notification lead to one event and one call of the observer, not two of
  // each.
  applier_->OnGroupInfoChangeNotify("g", {Change(1, "new"), Change(3, "notice")});
  Settle();
  const im::GroupInfo row = Row();
  EXPECT_EQ(row.group_name, "new");
  EXPECT_EQ(row.notification, "notice");
  std::map<std::string, BriefGroupInfo> found;
  cache_.Lookup({"g"}, 2, &found);
  EXPECT_EQ(found["g"].group_name, "new");
  EXPECT_EQ(posted_, (std::vector<std::string>{"10015 g flag=3 name=new card="}));
  // Each change reads as its type, a colon, its value and its integer: Change(1, "new") with the
  // integer 0 becomes 1:new0.
  EXPECT_EQ(observer_->Events(), (std::vector<std::string>{"info g 1:new0 3:notice0"}));
}

TEST_F(GroupChangeApplierTest, ChangesThatLeaveTheConversationsAlone) {
  // All muted: written and reported, no conversation event.
  applier_->OnGroupInfoChangeNotify("g", {Change(8, "", 1)});
  Settle();
  EXPECT_TRUE(Row().is_all_shutup);
  EXPECT_TRUE(posted_.empty());
  EXPECT_EQ(observer_->Events().size(), 1u);

  // Attributes only: handed to the attribute logic, nothing else.
  observer_->Clear();
  applier_->OnGroupInfoChangeNotify("g", {Change(7, "")});
  Settle();
  // The group is passed on by its ID, and both the event list and the observer stay empty.
  EXPECT_EQ(attributes_.attribute_groups, (std::vector<std::string>{"g"}));
  EXPECT_TRUE(posted_.empty());
  EXPECT_TRUE(observer_->Events().empty());

  // A notified custom field wins over the stored one; the others stay,
  // also those of a change that arrived just before.
  im::GroupInfoChangeItem c = Change(6, "4");
  c.key = "c";
  im::GroupInfoChangeItem b = Change(6, "3");
  b.key = "b";
  // The two notifications follow each other without a Settle. If the second merge started from the
  // fields stored before the first, writing it would lose "c".
  applier_->OnGroupInfoChangeNotify("g", {c});
  applier_->OnGroupInfoChangeNotify("g", {b});
  // Both merges need the stored fields before they can write, so several rounds are given for them
  // to finish.
  Settle();
  Settle();
  Settle();
  // From a=1 and b=2, the first change adds c=4 and the second turns b into 3, while "a" was never
  // named and stays.
  const std::map<std::string, std::string> expected = {{"a", "1"}, {"b", "3"}, {"c", "4"}};
  EXPECT_EQ(Row().custom_info, expected);
}

TEST_F(GroupChangeApplierTest, ATopicWhoseInformationCannotBeReadIsReportedUnderItsOwnID) {
  // The topic lookup fails (offline, no row): the change is still reported
  // for that topic, with the changed name.
  const std::string topic = "@QRV#_c1@TOPIC#_t1";
  applier_->OnGroupInfoChangeNotify(topic, {Change(1, "renamed")});
  Settle();
  // The topic's ID appears twice because the result and the group information in it both carry it,
  // although the lookup returned nothing to copy it from.
  EXPECT_EQ(attributes_.reported_topics, (std::vector<std::string>{topic + " " + topic + " renamed"}));
}

TEST_F(GroupChangeApplierTest, AChangeCutShortByLogoutDoesNotHoldUpTheNextLogin) {
  // A custom field change is used because it has to read the stored fields first, which leaves a
  // read for the logout to interrupt.
  im::GroupInfoChangeItem custom = Change(6, "4");
  custom.key = "c";
  applier_->OnGroupInfoChangeNotify("g", {custom});
  // The storage drops its read under way.
  info_->OnLogout();
  applier_->OnLogout();
  // Only the storage is told of the new login; the applier must take new changes after its
  // OnLogout without a further call.
  info_->OnLogin();
  applier_->OnGroupInfoChangeNotify("g", {Change(1, "after")});
  Settle();
  // A change still waiting behind the dropped read would leave the name at "old". What became of
  // the interrupted custom field is not checked.
  EXPECT_EQ(Row().group_name, "after");
}

TEST_F(GroupChangeApplierTest, OwnerChangesMoveTheLoginUsersRole) {
  // To the login user while it already is the owner: no role change.
  applier_->OnGroupInfoChangeNotify("g", {Owner(kSelfTiny, "bob")});
  // Two rounds, because an owner change can lead to a role change after the group's row has been
  // dealt with.
  Settle();
  Settle();
  EXPECT_EQ(Role("bob"), 400u);
  EXPECT_EQ(Row().self_member_info.role, 400u);
  // To carol: the login user becomes a member.
  applier_->OnGroupInfoChangeNotify("g", {Owner(20003, "carol")});
  Settle();
  Settle();
  // Bob goes from 400 to 200 in his member row and, two lines below, in the group's row; the two
  // copies have to stay equal.
  EXPECT_EQ(Role("bob"), 200u);
  EXPECT_EQ(Row().owner_user_id, "carol");
  EXPECT_EQ(Row().self_member_info.role, 200u);
  // Back to the login user.
  applier_->OnGroupInfoChangeNotify("g", {Owner(kSelfTiny, "bob")});
  Settle();
  Settle();
  EXPECT_EQ(Role("bob"), 400u);
  // Checks carol only after she has lost the group again; the role in her row while she was the
  // owner is not looked at.
  EXPECT_EQ(Role("carol"), 200u);
}

TEST_F(GroupChangeApplierTest, SelfChanges) {
  // The login user's own name card: row, cache and a self change for the
  // conversations; the app is told by the member logic, not here.
  im::GroupMemberInfoModifyParam card;
  card.member_info.group_id = "g";
  card.member_info.user_id = "bob";
  card.member_info.name_card = "Bobby";
  // The flag says which fields of |member_info| count; the others are left at their defaults and
  // must not reach the row.
  card.modify_flag = MemberFlag::kModifyNameCard;
  applier_->OnUpdateGroupSelfInfo(card);
  Settle();
  EXPECT_EQ(Row().self_member_info.name_card, "Bobby");
  std::map<std::string, BriefGroupInfo> found;
  cache_.Lookup({"g"}, 2, &found);
  EXPECT_EQ(found["g"].name_card, "Bobby");
  // The flag is 2147483648, which is the highest bit of a 32-bit number, so the value has to be
  // handled as unsigned. The name is empty since only the card changed.
  EXPECT_EQ(posted_, (std::vector<std::string>{"10015 g flag=2147483648 name= card=Bobby"}));
  EXPECT_TRUE(observer_->Events().empty());

  // A receive option changed by the user itself: conversations only; by a
  // notification: the app hears it as change type 10 in server form.
  posted_.clear();
  im::GroupMemberInfoModifyParam option;
  option.member_info.group_id = "g";
  option.member_info.user_id = "bob";
  option.member_info.message_receive_option = 2;
  option.modify_flag = MemberFlag::kModifyReceiveOption;
  applier_->OnUpdateGroupSelfInfo(option);
  EXPECT_TRUE(observer_->Events().empty());
  option.modify_reserved = true;
  applier_->OnGroupMemberInfoChangeNotify(option);
  Settle();
  // Both routes, the user's own call and the notification, post the same event, hence the two
  // equal entries.
  EXPECT_EQ(posted_, (std::vector<std::string>{"10018 g 2", "10018 g 2"}));
  // Only the notification reaches the app. The option 2 is turned into 1 for the observer, while
  // the row checked below keeps 2.
  EXPECT_EQ(observer_->Events(), (std::vector<std::string>{"info g 10:1"}));
  EXPECT_EQ(Row().self_member_info.message_receive_option, 2);

  // Another member's change touches only that member's row.
  posted_.clear();
  observer_->Clear();
  im::GroupMemberInfoModifyParam role;
  role.member_info.group_id = "g";
  role.member_info.user_id = "carol";
  role.member_info.role = 300;
  role.modify_flag = MemberFlag::kModifyRole;
  role.modify_reserved = true;
  applier_->OnGroupMemberInfoChangeNotify(role);
  Settle();
  // Carol's row goes from 200 to 300. Bob's two copies of his role stay at 400, which shows that
  // the change was not taken for one of the login user.
  EXPECT_EQ(Role("carol"), 300u);
  EXPECT_EQ(Role("bob"), 400u);
  EXPECT_EQ(Row().self_member_info.role, 400u);
  EXPECT_TRUE(posted_.empty());
  EXPECT_TRUE(observer_->Events().empty());
}

}  // namespace
