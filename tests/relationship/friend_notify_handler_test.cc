// FriendNotifyHandler with hand-answered lookups, a recording observer, a
// bus of its own and a real store in a temporary folder: which notices are
// taken, what reaches the app, what event 10014 carries and what the store
// keeps.
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "core/model/notify_element/friend_info_change_element.h"
#include "core/model/notify_element/friendship_change_element.h"
#include "core/relationship/manager/friend_info_delegate.h"
#include "core/relationship/manager/friend_notify_delegate.h"
#include "core/relationship/manager/user_info_delegate.h"
#include "core/relationship/notify/friend_notify_handler.h"
#include "core/relationship/store/friend_info_storage.h"
#include "core/storage/database/database.h"
#include "core/storage/notify/notify_center.h"
#include "platform/base/bind.h"
#include "testing/support/task_environment.h"
#include "testing/support/temp_dir.h"

namespace {

using ChangeMap = FriendNotifyHandler::ChangeMap;

// The value type is set along with string_value because the two belong together: the item says
// which of its value fields holds the payload.
im::UserInfoItem NotifyHandlerItem(const std::string& tag, const std::string& text) {
  im::UserInfoItem item;
  item.tag = tag;
  item.value_type = im::UserInfoItem::kValueTypeString;
  item.string_value = text;
  return item;
}

// Stands in for three delegate interfaces at once. Lookups are parked with their callbacks instead
// of being answered, so a test decides when, in what order and with what result each one
// completes. The remaining calls are flattened to text in a single list, where their order can be
// compared.
class Delegates : public UserInfoDelegate, public FriendInfoDelegate, public FriendNotifyDelegate {
 public:
  struct UserLookup {
    std::vector<std::string> user_ids;
    bool force_update;
    uint32_t save;
    UsersInfoCallback callback;
  };
  struct FriendLookup {
    std::vector<std::string> user_ids;
    FriendsInfoCallback callback;
  };
  // Answered entries stay in the vector, so an index counts lookups since the start of the test:
  // user_lookups[2] is the third one asked, whether or not the first two have been answered.
  void GetUsersInfoForFriendLogic(const std::vector<std::string>& user_ids, bool force_update, uint32_t save,
                                  UsersInfoCallback callback) override {
    user_lookups.push_back({user_ids, force_update, save, std::move(callback)});
  }
  void GetFriendsInfoForFriendLogic(const std::vector<std::string>& user_ids, FriendsInfoCallback callback) override {
    friend_lookups.push_back({user_ids, std::move(callback)});
  }
  void RefreshFriendInfo(const std::vector<std::string>& user_ids) override { calls.push_back("refresh:" + Join(user_ids)); }
  void NotifyDeleteFriend(const std::vector<std::string>& user_ids) override {
    calls.push_back("delete:" + Join(user_ids));
  }
  void UpdateCachedFriendInfo(const std::vector<im::FriendInfo>& infos) override {
    std::vector<std::string> ids;
    for (const auto& info : infos) ids.push_back(info.user_id);
    calls.push_back("cache:" + Join(ids));
  }
  static std::string Join(const std::vector<std::string>& ids) {
    std::string text;
    // The comma depends on the text gathered so far, not on the position: {"carol", "dave"} gives
    // "carol" and then "carol,dave", while an empty id in front leaves no trace, so {"", "a"}
    // gives "a".
    for (const auto& id : ids) text += (text.empty() ? "" : ",") + id;
    return text;
  }

  std::vector<UserLookup> user_lookups;
  std::vector<FriendLookup> friend_lookups;
  std::vector<std::string> calls;  // delegate calls and bus events, in order
};

// Records what the app would hear. The outer vectors get one entry per callback and the inner ones
// hold that callback's payload, so size() tells how often the app was called and [n] what it was
// told the n-th time.
class Observer : public im::IMRelationshipObserver {
 public:
  void OnSelfInfoUpdated(const im::UserInfo& info) override { self.push_back(info); }
  void OnFriendInfoChanged(const std::vector<im::FriendInfo>& friends) override { changed_friends.push_back(friends); }
  // Callbacks whose content no test looks at just raise a shared counter, which is enough for
  // Total() to notice them.
  void OnFriendListAdded(const std::vector<im::FriendInfo>&) override { ++other; }
  void OnFriendListDeleted(const std::vector<std::string>&) override { ++other; }
  void OnBlackListAdded(const std::vector<im::FriendInfo>& friends) override { black_added.push_back(friends); }
  void OnBlackListDeleted(const std::vector<std::string>& ids) override { black_deleted.push_back(ids); }
  void OnFriendApplicationListAdded(const std::vector<im::FriendApplication>& apps) override {
    applications_added.push_back(apps);
  }
  void OnFriendApplicationListDeleted(const std::vector<std::string>& ids) override {
    applications_deleted.push_back(ids);
  }
  void OnFriendApplicationListRead() override { ++applications_read; }
  void OnUserStatusChanged(const std::vector<im::UserStatus>&) override { ++other; }
  void OnUserInfoChanged(const std::vector<im::UserInfo>& infos) override { users_changed.push_back(infos); }
  void OnAllReceiveMessageOptChanged(uint32_t, uint32_t, uint32_t, uint32_t, uint32_t, uint32_t) override { ++other; }

  // Counts callbacks, not the entries they carry: a blacklist callback with an empty list still
  // adds one. That makes zero mean that the app was not called at all.
  size_t Total() const {
    return self.size() + changed_friends.size() + black_added.size() + black_deleted.size() +
           applications_added.size() + applications_deleted.size() + applications_read + users_changed.size() + other;
  }

  std::vector<im::UserInfo> self;
  std::vector<std::vector<im::FriendInfo>> changed_friends;
  std::vector<std::vector<im::FriendInfo>> black_added;
  std::vector<std::vector<std::string>> black_deleted;
  std::vector<std::vector<im::FriendApplication>> applications_added;
  std::vector<std::vector<std::string>> applications_deleted;
  int applications_read = 0;
  std::vector<std::vector<im::UserInfo>> users_changed;
  int other = 0;
};

// The defaults describe a notice the handler takes: message type 1 and receiver_user_id left
// unset. Tests override one of them to see the notice dropped. A null element gives a message with
// an empty element list.
std::shared_ptr<im::Message> Notice(uint32_t sub_type, std::unique_ptr<im::MessageBaseElement> element,
                                    int32_t message_type = 1) {
  auto message = std::make_shared<im::Message>();
  message->message_type = message_type;
  message->message_sub_type = sub_type;
  if (element) message->message_elements.push_back(std::move(element));
  return message;
}

// The type selects which list of the element counts, and the tests fill that list before handing
// the element to Notice(): 1 friends added, 2 friends deleted, 3 applications added, 4
// applications deleted, 5 and 6 blacklist added and deleted, 7 applications read (no list needed),
// 8 friend data updated.
std::unique_ptr<im::FriendshipChangeElement> Friendship(int32_t type) {
  auto element = std::make_unique<im::FriendshipChangeElement>();
  element->element_type = FriendNotifyHandler::kFriendshipChangeElement;
  element->friendship_change_type = type;
  return element;
}

// The kind has to fit the sub-type of the notice around it: 18 goes with 0x21 for a friend's
// profile, 24 with 0x71 for a user's profile. Kind 24 under 0x21 is dropped.
std::unique_ptr<im::FriendInfoChangeElement> ProfileChange(int32_t kind, const std::string& user_id,
                                                           std::vector<im::UserInfoItem> items) {
  auto element = std::make_unique<im::FriendInfoChangeElement>();
  element->element_type = kind;
  element->user_id = user_id;
  element->user_info_item_list = std::move(items);
  return element;
}

im::FriendInfo FriendWithNames(const std::string& user_id, const std::string& nick, const std::string& remark) {
  im::FriendInfo info;
  info.user_id = user_id;
  info.nick_name = nick;
  info.remark = remark;
  // A non-zero relation marks the row as a friend's. Tests use it to tell a friend row that was
  // kept from a row written for someone who is no friend, which has 0.
  info.relation_type = 3;
  return info;
}

// Leaves gender, relation and custom fields at their defaults, so when one of these shows up in a
// result it must have come from the notice or from the stored row, not from the lookup.
im::UserInfo User(const std::string& user_id, const std::string& nick) {
  im::UserInfo info;
  info.user_id = user_id;
  info.nick_name = nick;
  return info;
}

class FriendNotifyHandlerTest : public ::testing::Test {
 protected:
  FriendNotifyHandlerTest() {
    auto env = std::make_shared<DefaultDatabaseEnvironment>();
    env->SetEncryption({4, ""});
    database_ = std::make_unique<Database>(env);
    // Init answers through the task environment and writes to this local through a pointer, so the
    // constructor must not return before the callback has run. EXPECT is used because gtest's
    // fatal ASSERT macros contain a return statement that constructors and destructors can't hold.
    bool done = false;
    database_->Init(dir_.path(), 1400000000, "alice",
                    base::BindOnce([](bool* done, int, const std::string&) { *done = true; }, &done));
    EXPECT_TRUE(env_.RunUntil([&] { return done; }));
    storage_ = std::make_shared<FriendInfoStorage>(database_.get());
    observer_ = std::make_shared<Observer>();
    // The handler gets plain pointers to the bus and the delegates, both members declared before
    // it, and is wired up completely before OnLogin() lets it take notices.
    handler_ = std::make_unique<FriendNotifyHandler>(&bus_);
    handler_->SetFriendNotifyDelegate(&delegates_);
    handler_->SetDelegates(&delegates_, &delegates_);
    handler_->SetFriendInfoStorage(storage_);
    handler_->SetObserver(observer_);
    handler_->OnLogin();
    // Events go to two places: the change map to events_ for its content, and the word "event" to
    // the delegates' list, which shows whether the event came before or after a delegate call.
    bus_.Register(FriendNotifyHandler::kProfileChangedEvent, this,
                  base::BindRepeating(
                      [](FriendNotifyHandlerTest* self, const ChangeMap& changes, bool store) {
                        EXPECT_FALSE(store);
                        self->events_.push_back(changes);
                        self->delegates_.calls.push_back("event");
                      },
                      this));
  }
  // Teardown runs from user to used: the handler first, then the store, which was built on a plain
  // pointer to the database, and the database last. Uninit is waited for here because its callback
  // writes to a local and needs env_ still running.
  ~FriendNotifyHandlerTest() override {
    handler_.reset();
    storage_.reset();
    bool done = false;
    database_->Uninit(base::BindOnce([](bool* done, int, const std::string&) { *done = true; }, &done));
    EXPECT_TRUE(env_.RunUntil([&] { return done; }));
  }

  // Delivery happens inside Post: the tests look at the observer and the delegates right after
  // Push() without turning the task loop.
  void Push(const std::shared_ptr<im::Message>& message) {
    bus_.Post(FriendNotifyHandler::kNotificationEvent, uint32_t{1}, message);
  }
  // Turns the store's asynchronous read into a plain call by running the loop until the callback
  // has copied its rows. The result code is ignored, so an empty vector means that the callback
  // brought no rows, whatever the reason.
  std::vector<im::FriendInfo> Stored(const std::vector<std::string>& ids) {
    bool done = false;
    std::vector<im::FriendInfo> rows;
    storage_->GetFriendInfoList(ids, base::BindOnce(
                                         [](bool* done, std::vector<im::FriendInfo>* out, int32_t, const std::string&,
                                            const std::vector<im::FriendInfo>& infos) {
                                           *out = infos;
                                           *done = true;
                                         },
                                         &done, &rows));
    EXPECT_TRUE(env_.RunUntil([&] { return done; }));
    return rows;
  }
  // Reads an id that no test stores and drops the answer. The point is the wait: by the time this
  // read is answered, the store work queued before it has had its turn, so a following Stored()
  // sees the handler's writes.
  void Flush() { Stored({"flush"}); }

  // Declared first so that it is destroyed last: members go in reverse order, and the database,
  // the store and the handler below depend on its loop while they live. The temporary folder
  // likewise outlives the database opened in it.
  base::test::TaskEnvironment env_;
  nerova::testing::TempDir dir_;
  std::unique_ptr<Database> database_;
  std::shared_ptr<FriendInfoStorage> storage_;
  NotifyCenter bus_;
  Delegates delegates_;
  std::shared_ptr<Observer> observer_;
  std::unique_ptr<FriendNotifyHandler> handler_;
  std::vector<ChangeMap> events_;
};

TEST_F(FriendNotifyHandlerTest, OnlyC2CRelationshipNoticesOfKnownKindsAreTaken) {
  struct Case {
    const char* name;
    std::shared_ptr<im::Message> message;
  };
  std::vector<Case> cases;
  // Friendship(7) under 0x20 with message type 1 is the very notice taken at the end of this test,
  // so this case is dropped for its message type and the next one for its sub-type alone.
  cases.push_back({"group message", Notice(0x20, Friendship(7), 2)});
  cases.push_back({"other sub-type", Notice(0x22, Friendship(7))});
  // These are the values on both sides of the handled range 1 to 8.
  for (int32_t type : {0, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18}) {
    cases.push_back({"unfollowed change type", Notice(0x20, Friendship(type))});
  }
  // Differs from the accepted notice only in naming a receiver other than alice, the user the
  // fixture's database was opened for.
  auto other_receiver = Notice(0x20, Friendship(7));
  other_receiver->receiver_user_id = "mallory";
  cases.push_back({"addressed to someone else", other_receiver});
  cases.push_back({"wrong element kind", Notice(0x21, ProfileChange(24, "bob", {NotifyHandlerItem("Tag_Profile_IM_Nick", "B")}))});
  cases.push_back({"empty item list", Notice(0x21, ProfileChange(18, "bob", {}))});
  cases.push_back({"null message", nullptr});
  // Nothing is reset between cases, so a notice that slips through also fails the cases after it;
  // the first name printed is the one to look at.
  for (const Case& c : cases) {
    Push(c.message);
    EXPECT_EQ(observer_->Total(), 0u) << c.name;
    EXPECT_TRUE(delegates_.calls.empty()) << c.name;
    EXPECT_TRUE(delegates_.user_lookups.empty() && delegates_.friend_lookups.empty()) << c.name;
  }

  // After logout nothing is taken, until the next login.
  handler_->OnLogout();
  Push(Notice(0x20, Friendship(7)));
  EXPECT_EQ(observer_->applications_read, 0);
  handler_->OnLogin();
  Push(Notice(0x20, Friendship(7)));
  EXPECT_EQ(observer_->applications_read, 1);
}

TEST_F(FriendNotifyHandlerTest, FriendshipChangesReachTheModuleAndTheApp) {
  // An added friend leads to a refresh of that user through the delegate and to no event, so the
  // single event counted further down belongs to the deletion.
  auto added = Friendship(1);
  added->friend_add_user_id_list = {"bob"};
  Push(Notice(0x20, std::move(added)));

  auto deleted = Friendship(2);
  deleted->friend_del_user_id_list = {"carol", "dave"};
  Push(Notice(0x20, std::move(deleted)));
  // One event with both users' remarks emptied, before the module hears of it.
  EXPECT_EQ(delegates_.calls, (std::vector<std::string>{"refresh:bob", "event", "delete:carol,dave"}));
  ASSERT_EQ(events_.size(), 1u);
  // The size is checked before the entries are read by key, because operator[] on a map would add
  // an empty entry for a missing user.
  ASSERT_EQ(events_[0].size(), 2u);
  for (const char* id : {"carol", "dave"}) {
    ASSERT_EQ(events_[0][id].size(), 1u);
    EXPECT_EQ(events_[0][id][0].tag, "Tag_SNS_IM_Remark");
    EXPECT_EQ(events_[0][id][0].value_type, im::UserInfoItem::kValueTypeString);
    EXPECT_EQ(events_[0][id][0].string_value, "");
  }

  // Two elements in one message, with different change types: the handler has to go through the
  // whole element list and give each its own callback. Removals carry nothing but ids, so the app
  // hears at once, without a lookup.
  auto black_deleted = Friendship(6);
  black_deleted->blacklist_del_user_id_list = {"erin"};
  auto app_deleted = Friendship(4);
  app_deleted->friend_application_del_list.resize(1);
  app_deleted->friend_application_del_list[0].user_id = "frank";
  auto message = Notice(0x20, std::move(black_deleted));
  message->message_elements.push_back(std::move(app_deleted));
  Push(message);
  EXPECT_EQ(observer_->black_deleted, (std::vector<std::vector<std::string>>{{"erin"}}));
  EXPECT_EQ(observer_->applications_deleted, (std::vector<std::vector<std::string>>{{"frank"}}));
}

TEST_F(FriendNotifyHandlerTest, AddedApplicationsAndBlacklistEntriesTakeProfilesEvenWhenTheLookupFails) {
  auto apps = Friendship(3);
  // bob's application brings a nick name and carol's does not; the failed lookup below must
  // neither lose bob's name nor drop carol from the list.
  apps->friend_application_add_list.resize(2);
  apps->friend_application_add_list[0].user_id = "bob";
  apps->friend_application_add_list[0].nick_name = "from notice";
  apps->friend_application_add_list[1].user_id = "carol";
  Push(Notice(0x20, std::move(apps)));
  auto black = Friendship(5);
  black->blacklist_add_user_id_list = {"dave"};
  Push(Notice(0x20, std::move(black)));

  // One lookup per notice, with the users in the order of the notice. These lookups accept cached
  // profiles and ask for saving (false, 1), whereas a pushed user profile change asks the opposite
  // (true, 0).
  ASSERT_EQ(delegates_.user_lookups.size(), 2u);
  EXPECT_EQ(delegates_.user_lookups[0].user_ids, (std::vector<std::string>{"bob", "carol"}));
  EXPECT_FALSE(delegates_.user_lookups[0].force_update);
  EXPECT_EQ(delegates_.user_lookups[0].save, 1u);

  // The applications' lookup fails: the notice's own names stand.
  std::move(delegates_.user_lookups[0].callback).Run(6001, "bad answer", {});
  ASSERT_EQ(observer_->applications_added.size(), 1u);
  EXPECT_EQ(observer_->applications_added[0][0].nick_name, "from notice");
  EXPECT_EQ(observer_->applications_added[0].size(), 2u);
  // The blacklist lookup returns nobody: the app still hears, with no one.
  std::move(delegates_.user_lookups[1].callback).Run(0, "OK", {});
  ASSERT_EQ(observer_->black_added.size(), 1u);
  EXPECT_TRUE(observer_->black_added[0].empty());

  // With profiles, applicants take their nick names.
  auto again = Friendship(3);
  // This application has no nick name of its own, so "Bobby" and the face address can come only
  // from the answered lookup.
  again->friend_application_add_list.resize(1);
  again->friend_application_add_list[0].user_id = "bob";
  Push(Notice(0x20, std::move(again)));
  im::UserInfo bob = User("bob", "Bobby");
  bob.face_url = "http://127.0.0.1/b.png";
  std::move(delegates_.user_lookups[2].callback).Run(0, "OK", {bob});
  EXPECT_EQ(observer_->applications_added[1][0].nick_name, "Bobby");
  EXPECT_EQ(observer_->applications_added[1][0].face_url, "http://127.0.0.1/b.png");
}

TEST_F(FriendNotifyHandlerTest, FriendDataAndFriendProfileChangesUpdateStoreCacheAndAppButCustomTagsPostNothing) {
  auto update = Friendship(8);
  update->friend_update_list.resize(2);
  // bob and ghost test two different filters. bob is in the lookup's answer but carries a custom
  // tag, which is kept out of the event. ghost carries a remark, which would be posted, but the
  // answer leaves him out, so his change is dropped altogether.
  update->friend_update_list[0].friend_user_id = "bob";
  update->friend_update_list[0].user_info_item_list = {NotifyHandlerItem("Tag_SNS_Custom_level", "7")};
  update->friend_update_list[1].friend_user_id = "ghost";
  update->friend_update_list[1].user_info_item_list = {NotifyHandlerItem("Tag_SNS_IM_Remark", "G")};
  Push(Notice(0x20, std::move(update)));
  ASSERT_EQ(delegates_.friend_lookups.size(), 1u);
  EXPECT_EQ(delegates_.friend_lookups[0].user_ids, (std::vector<std::string>{"bob", "ghost"}));
  // Only bob is a friend; his change carries custom tags only.
  std::move(delegates_.friend_lookups[0].callback).Run(0, "OK", {FriendWithNames("bob", "Bob", "")});
  EXPECT_TRUE(events_.empty());
  EXPECT_EQ(delegates_.calls, (std::vector<std::string>{"cache:bob"}));
  ASSERT_EQ(observer_->changed_friends.size(), 1u);
  ASSERT_EQ(observer_->changed_friends[0].size(), 1u);

  // A friend's profile: remark and custom items; the custom one is kept out
  // of the event. A repeated user is asked twice, first items win.
  auto message = Notice(0x21, ProfileChange(18, "carol", {NotifyHandlerItem("Tag_Profile_IM_Nick", "Caro"),
                                                          NotifyHandlerItem("Tag_Profile_Custom_x", "1")}));
  message->message_elements.push_back(ProfileChange(18, "carol", {NotifyHandlerItem("Tag_Profile_IM_Nick", "ignored")}));
  Push(message);
  ASSERT_EQ(delegates_.friend_lookups.size(), 2u);
  EXPECT_EQ(delegates_.friend_lookups[1].user_ids, (std::vector<std::string>{"carol", "carol"}));
  // The answer still has the old name "Carol". The notice's items are laid over it, giving "Caro",
  // while the remark "friend", which the notice does not mention, is kept from the answer.
  std::move(delegates_.friend_lookups[1].callback).Run(0, "OK", {FriendWithNames("carol", "Carol", "friend")});
  ASSERT_EQ(events_.size(), 1u);
  ASSERT_EQ(events_[0]["carol"].size(), 1u);
  EXPECT_EQ(events_[0]["carol"][0].tag, "Tag_Profile_IM_Nick");
  EXPECT_EQ(observer_->changed_friends[1][0].nick_name, "Caro");
  Flush();
  std::vector<im::FriendInfo> rows = Stored({"carol"});
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0].nick_name, "Caro");
  EXPECT_EQ(rows[0].remark, "friend");

  // Nobody is a friend: the lookup answers nothing and the app hears nothing.
  Push(Notice(0x21, ProfileChange(18, "dave", {NotifyHandlerItem("Tag_Profile_IM_Nick", "D")})));
  std::move(delegates_.friend_lookups[2].callback).Run(0, "OK", {});
  EXPECT_EQ(observer_->changed_friends.size(), 2u);
}

TEST_F(FriendNotifyHandlerTest, UserProfileChangeKeepsAStoredFriendRowAndPostsOnlyBriefTags) {
  // Not waited for: the handler's own store work comes later in the queue and finds this row in
  // place.
  storage_->InsertFriendInfo({FriendWithNames("bob", "Bob", "my bob")});
  Push(Notice(0x71, ProfileChange(24, "bob", {NotifyHandlerItem("Tag_Profile_IM_Nick", "Robert")})));
  Push(Notice(0x71, ProfileChange(24, "carol", {NotifyHandlerItem("Tag_Profile_IM_Gender", "Gender_Type_Female")})));
  ASSERT_EQ(delegates_.user_lookups.size(), 2u);
  EXPECT_TRUE(delegates_.user_lookups[0].force_update);
  EXPECT_EQ(delegates_.user_lookups[0].save, 0u);

  // A profile the lookup returns for a user no element named is not applied.
  std::move(delegates_.user_lookups[0].callback).Run(0, "OK", {User("bob", "Bob"), User("mallory", "M")});
  std::move(delegates_.user_lookups[1].callback).Run(0, "OK", {User("carol", "Carol")});
  Flush();

  ASSERT_EQ(events_.size(), 1u);  // the gender change posts nothing
  EXPECT_EQ(events_[0].count("bob"), 1u);
  ASSERT_EQ(observer_->users_changed.size(), 2u);
  ASSERT_EQ(observer_->users_changed[0].size(), 1u);
  EXPECT_EQ(observer_->users_changed[0][0].nick_name, "Robert");
  // The fetched profile has no gender set, so 2 is the notice's word "Gender_Type_Female" turned
  // into its number.
  EXPECT_EQ(observer_->users_changed[1][0].gender, 2);

  std::vector<im::FriendInfo> rows = Stored({"bob", "carol", "mallory"});
  std::map<std::string, im::FriendInfo> by_id;
  // Keyed by user because the order of the returned rows is not relied on. Each count is checked
  // before the row is read, as by_id[...] would create a default row for a missing user.
  for (const auto& row : rows) by_id[row.user_id] = row;
  ASSERT_EQ(by_id.count("bob"), 1u);
  EXPECT_EQ(by_id["bob"].nick_name, "Robert");
  EXPECT_EQ(by_id["bob"].remark, "my bob");
  EXPECT_EQ(by_id["bob"].relation_type, 3);
  ASSERT_EQ(by_id.count("carol"), 1u);
  // carol had no row before. Her profile is stored all the same, but with relation 0, so that
  // saving a profile does not turn a stranger into a friend.
  EXPECT_EQ(by_id["carol"].relation_type, 0);
  EXPECT_EQ(by_id.count("mallory"), 0u);
}

// A pushed change of one custom profile field of a friend leaves the
// friend's other custom profile fields in the stored row.
TEST_F(FriendNotifyHandlerTest, UserProfileChangeOfAFriendKeepsTheOtherCustomFields) {
  im::FriendInfo bob = FriendWithNames("bob", "Bob", "my bob");
  bob.custom_info_string = {{"Tag_Profile_Custom_city", "Oslo"}, {"Tag_Profile_Custom_team", "red"}};
  bob.friend_custom_info_string = {{"Tag_SNS_Custom_note", "met at work"}};
  storage_->InsertFriendInfo({bob});
  Push(Notice(0x71, ProfileChange(24, "bob", {NotifyHandlerItem("Tag_Profile_Custom_team", "blue")})));
  ASSERT_EQ(delegates_.user_lookups.size(), 1u);
  im::UserInfo fetched = User("bob", "Bob");
  // The fetched profile holds both profile fields but neither the remark, the relation nor the
  // Tag_SNS_Custom_ field. Those three can survive only if the handler merges into the stored row
  // instead of replacing it.
  fetched.custom_info_string = {{"Tag_Profile_Custom_city", "Oslo"}, {"Tag_Profile_Custom_team", "blue"}};
  std::move(delegates_.user_lookups[0].callback).Run(0, "OK", {fetched});
  Flush();

  std::vector<im::FriendInfo> rows = Stored({"bob"});
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0].custom_info_string,
            (std::map<std::string, std::string>{{"Tag_Profile_Custom_city", "Oslo"}, {"Tag_Profile_Custom_team", "blue"}}));
  EXPECT_EQ(rows[0].friend_custom_info_string.at("Tag_SNS_Custom_note"), "met at work");
  EXPECT_EQ(rows[0].remark, "my bob");
  EXPECT_EQ(rows[0].relation_type, 3);
}

// Two changes of one friend answered in the same turn: each is applied to
// the row as the other left it, whatever the lookups read before.
TEST_F(FriendNotifyHandlerTest, ChangesOfOneFriendAnsweredTogetherKeepEachOther) {
  im::FriendInfo bob = FriendWithNames("bob", "Bob", "my bob");
  bob.custom_info_string = {{"Tag_Profile_Custom_team", "red"}};
  storage_->InsertFriendInfo({bob});

  // Other users' profile notices: nickname, then a custom field.
  Push(Notice(0x71, ProfileChange(24, "bob", {NotifyHandlerItem("Tag_Profile_IM_Nick", "Robert")})));
  Push(Notice(0x71, ProfileChange(24, "bob", {NotifyHandlerItem("Tag_Profile_Custom_team", "blue")})));
  ASSERT_EQ(delegates_.user_lookups.size(), 2u);
  // Both answers run before the loop turns again, so the second change is handed over before the
  // store has finished the first. Neither answer contains the custom field; "blue" comes from the
  // second notice, and the remark from the row.
  std::move(delegates_.user_lookups[0].callback).Run(0, "OK", {User("bob", "Robert")});
  std::move(delegates_.user_lookups[1].callback).Run(0, "OK", {User("bob", "Robert")});
  Flush();
  std::vector<im::FriendInfo> rows = Stored({"bob"});
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0].nick_name, "Robert");
  EXPECT_EQ(rows[0].custom_info_string.at("Tag_Profile_Custom_team"), "blue");
  EXPECT_EQ(rows[0].remark, "my bob");

  // Friend profile notices: both lookups read the same record.
  Push(Notice(0x21, ProfileChange(18, "bob", {NotifyHandlerItem("Tag_Profile_IM_Nick", "Rob")})));
  Push(Notice(0x21, ProfileChange(18, "bob", {NotifyHandlerItem("Tag_SNS_IM_Remark", "boss")})));
  ASSERT_EQ(delegates_.friend_lookups.size(), 2u);
  // Both answers are the same earlier record, named "Robert" with the remark "my bob". Writing the
  // second one whole would put "Robert" back over "Rob"; writing only what its notice changed
  // gives "Rob" with the remark "boss".
  std::move(delegates_.friend_lookups[0].callback).Run(0, "OK", {rows[0]});
  std::move(delegates_.friend_lookups[1].callback).Run(0, "OK", {rows[0]});
  Flush();
  rows = Stored({"bob"});
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0].nick_name, "Rob");
  EXPECT_EQ(rows[0].remark, "boss");
  EXPECT_EQ(rows[0].custom_info_string.at("Tag_Profile_Custom_team"), "blue");
}

}  // namespace
