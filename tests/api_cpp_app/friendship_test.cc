// The friendship manager end to end against the test service, with bob as a
// peer process: bob asks alice, who confirms requests, so his application
// waits with her and her listener hears of it; she accepts it and adds him
// back, and each friendship listener hears its new friend once;
// friend information, remarks, checks, the blacklist and friend groups as
// alice reads them back.
#include <nerova/V2KEVFriendshipManager.h>

#include <map>
#include <set>
#include <string>
#include <vector>

#include "tests/api_cpp_app/app_fixture.h"

namespace app_test {
namespace {

// Keeps what the listener hears as plain strings, so that a test can compare a whole history at
// once. The callbacks write through Update and the getters copy under the shared mutex, because
// the test thread reads while the main queue writes.
class FriendRecorder : public V2KEVFriendshipListener {
 public:
  ~FriendRecorder() override {
    // Tells the helper whether anything was heard. The body of this destructor runs before the
    // members are destroyed, so the three lists can still be read here.
    SettleBeforeDestroy(!added().empty() || !applications().empty() || !deleted().empty());
  }
  void OnFriendListAdded(const NQV2KEVFriendInfoVector& infos) override {
    Update([&] {
      std::string ids;
      // One call makes one entry: bob and carol in a single call give "bob,carol", in two calls
      // two entries. A call off the main queue gets a suffix, so a comparison with the plain ID
      // fails.
      for (size_t i = 0; i < infos.Size(); ++i) ids += (i == 0 ? "" : ",") + Text(infos[i].userID);
      added_.push_back(OnMainQueue() ? ids : ids + " (off the main queue)");
    });
  }
  void OnFriendListDeleted(const NQV2KEVStringVector& user_ids) override {
    Update([&] {
      // One entry for each user, not for each call, so a deletion told twice shows up as the same
      // ID twice.
      for (size_t i = 0; i < user_ids.Size(); ++i) deleted_.push_back(Text(user_ids[i]));
    });
  }
  void OnFriendApplicationListAdded(const NQV2KEVFriendApplicationVector& applications) override {
    Update([&] {
      for (size_t i = 0; i < applications.Size(); ++i) {
        applications_.push_back(Text(applications[i].userID) + ":" + Text(applications[i].addWording));
      }
    });
  }
  std::vector<std::string> added() const {
    std::lock_guard<std::recursive_mutex> lock(Mutex());
    return added_;
  }
  std::vector<std::string> applications() const {
    std::lock_guard<std::recursive_mutex> lock(Mutex());
    return applications_;
  }
  std::vector<std::string> deleted() const {
    std::lock_guard<std::recursive_mutex> lock(Mutex());
    return deleted_;
  }

 private:
  std::vector<std::string> added_;
  std::vector<std::string> deleted_;
  std::vector<std::string> applications_;
};

class FriendshipTest : public AppTest {
 protected:
  void SetUp() override {
    AppTest::SetUp();
    // The order matters: the login needs an initialised library, and each step is asserted so that
    // a failed one ends the test here.
    ASSERT_TRUE(Init());
    ASSERT_TRUE(LogIn("alice"));
  }

  // Waits for |callback|'s one report on the main queue; its code.
  template <typename Recorder>
  int Answer(const Recorder& callback) {
    // On a timeout the result is -1, so a comparison with 0 fails. Otherwise the drain gives a
    // second report the chance to show up before the count is checked.
    if (!callback.Wait()) return -1;
    EXPECT_TRUE(DrainMainQueue());
    EXPECT_EQ(callback.calls(), 1);
    EXPECT_TRUE(callback.all_on_main_queue());
    return callback.code();
  }

  // Asks the library again on each call and blocks until the answer is there. A set is returned,
  // so the order of the list plays no part in the comparisons.
  std::set<std::string> FriendIDs() {
    RecordingValueCallback<NQV2KEVFriendInfoVector> list;
    friendship_->GetFriendList(&list);
    EXPECT_EQ(Answer(list), 0) << list.desc();
    std::set<std::string> ids;
    const NQV2KEVFriendInfoVector friends = list.value();
    for (size_t i = 0; i < friends.Size(); ++i) ids.insert(Text(friends[i].userID));
    return ids;
  }

  V2KEVFriendshipManager* friendship_ = manager_->GetFriendshipManager();
};

TEST_F(FriendshipTest, AnAcceptedApplicationMakesFriendsBothWays) {
  // Notices are switched on before bob's process starts, so the service already sends them when he
  // and alice change their friendship.
  ASSERT_TRUE(Server("friend_notices on", "friend_notices ok"));
  ASSERT_TRUE(StartPeer("bob"));
  // Bob hears notices once his first sync has ended.
  ASSERT_TRUE(PeerSaw("^sync_finish$"));
  // Both sides must be listening before the request is made; a listener added later could miss the
  // notice that the test waits for.
  ASSERT_EQ(Peer("friend_listen"), 0);
  FriendRecorder listener;
  friendship_->AddFriendListener(&listener);
  // Alice confirms every request: bob's waits with her as an application.
  ASSERT_TRUE(Server("set_profile alice allow=AllowType_Type_NeedConfirm", "set_profile ok"));
  ASSERT_EQ(Peer("add_friend alice hello"), 0);
  // The whole history is compared, so this holds only while exactly one application, with its
  // wording, has been heard.
  ASSERT_TRUE(WaitFor([&] { return listener.applications() == std::vector<std::string>{"bob:hello"}; }));

  RecordingValueCallback<V2KEVFriendApplicationResult> pending;
  friendship_->GetFriendApplicationList(&pending);
  ASSERT_EQ(Answer(pending), 0) << pending.desc();
  const V2KEVFriendApplicationResult applications = pending.value();
  // Asserted, not expected, because the lines below read the first element.
  ASSERT_EQ(applications.applicationList.Size(), 1u);
  EXPECT_EQ(applications.unreadCount, 1u);
  EXPECT_EQ(Text(applications.applicationList[0].userID), "bob");
  EXPECT_EQ(Text(applications.applicationList[0].addWording), "hello");
  EXPECT_EQ(applications.applicationList[0].type, V2KEV_FRIEND_APPLICATION_COME_IN);

  RecordingValueCallback<V2KEVFriendOperationResult> accepted;
  // The application goes back as it was read from the list, so its user ID and type are those the
  // library reported.
  friendship_->AcceptFriendApplication(applications.applicationList[0], V2KEV_FRIEND_ACCEPT_AGREE_AND_ADD,
                                       &accepted);
  ASSERT_EQ(Answer(accepted), 0) << accepted.desc();
  EXPECT_EQ(Text(accepted.value().userID), "bob");
  // The call's code and the user's own result are separate; both must be 0 for the friendship to
  // have been made.
  EXPECT_EQ(accepted.value().resultCode, 0);
  // Each side hears its new friend once.
  ASSERT_TRUE(PeerSaw("^friends added=alice$"));
  ASSERT_TRUE(WaitFor([&] { return !listener.added().empty(); }));
  EXPECT_EQ(FriendIDs(), std::set<std::string>{"bob"});
  // The wait above ends at the first notice. Draining the queue before the comparison lets a
  // second one show up as an extra entry.
  ASSERT_TRUE(DrainMainQueue());
  EXPECT_EQ(listener.added(), std::vector<std::string>{"bob"});

  RecordingValueCallback<NQV2KEVFriendCheckResultVector> checked;
  friendship_->CheckFriend(List({"bob", "carol"}), V2KEV_FRIEND_TYPE_BOTH, &checked);
  ASSERT_EQ(Answer(checked), 0) << checked.desc();
  ASSERT_EQ(checked.value().Size(), 2u);
  // The results follow the order of the IDs asked for: bob first, then carol, who is no friend and
  // still gets an entry.
  EXPECT_EQ(Text(checked.value()[0].userID), "bob");
  EXPECT_EQ(checked.value()[0].relationType, V2KEV_FRIEND_RELATION_TYPE_BOTH_WAY);
  EXPECT_EQ(checked.value()[1].relationType, V2KEV_FRIEND_RELATION_TYPE_NONE);

  // A remark set through the modify flag is read back with the friend.
  V2KEVFriendInfo change;
  change.userID = "bob";
  change.friendRemark = "Bobby";
  // The flag says which fields are to be sent. Without it the manager refuses the change with "no
  // info field changed", even though the remark is filled in.
  change.modifyFlag = V2KEV_FRIEND_INFO_MODIFY_FLAG_REMARK;
  RecordingCallback set;
  friendship_->SetFriendInfo(change, &set);
  ASSERT_EQ(Answer(set), 0) << set.desc();
  RecordingValueCallback<NQV2KEVFriendInfoResultVector> info;
  friendship_->GetFriendsInfo(List({"bob"}), &info);
  ASSERT_EQ(Answer(info), 0) << info.desc();
  ASSERT_EQ(info.value().Size(), 1u);
  EXPECT_EQ(info.value()[0].resultCode, 0);
  EXPECT_EQ(info.value()[0].relation, V2KEV_FRIEND_RELATION_TYPE_BOTH_WAY);
  EXPECT_EQ(Text(info.value()[0].friendInfo.friendRemark), "Bobby");
  // What is read back carries no flag, so a record that is changed and sent again must have its
  // flag set anew.
  EXPECT_EQ(info.value()[0].friendInfo.modifyFlag, 0u);

  // The stored friends are searched by the chosen fields only.
  auto search = [&](const char* keyword, bool by_id, bool by_remark) {
    V2KEVFriendSearchParam param;
    param.keywordList.PushBack(keyword);
    // Both switches are set in each search, so a hit can be traced to its field: "bo" with only
    // the ID switched on must have matched "bob", not the remark "Bobby".
    param.isSearchUserID = by_id;
    param.isSearchRemark = by_remark;
    RecordingValueCallback<NQV2KEVFriendInfoResultVector> found;
    friendship_->SearchFriends(param, &found);
    EXPECT_EQ(Answer(found), 0) << found.desc();
    std::set<std::string> ids;
    const NQV2KEVFriendInfoResultVector results = found.value();
    for (size_t i = 0; i < results.Size(); ++i) ids.insert(Text(results[i].friendInfo.userID));
    return ids;
  };
  EXPECT_EQ(search("bo", true, false), std::set<std::string>{"bob"});
  // Both fields are searched here, so the empty result comes from the keyword and not from a field
  // left out.
  EXPECT_TRUE(search("zz", true, true).empty());

  // Two-way deletion leaves neither list holding the other: the server
  // tells both sides, each hears it once, and the local list follows.
  RecordingValueCallback<NQV2KEVFriendOperationResultVector> deleted;
  friendship_->DeleteFromFriendList(List({"bob"}), V2KEV_FRIEND_TYPE_BOTH, &deleted);
  ASSERT_EQ(Answer(deleted), 0) << deleted.desc();
  ASSERT_EQ(deleted.value().Size(), 1u);
  EXPECT_EQ(deleted.value()[0].resultCode, 0);
  RecordingValueCallback<NQV2KEVFriendCheckResultVector> gone;
  friendship_->CheckFriend(List({"bob"}), V2KEV_FRIEND_TYPE_BOTH, &gone);
  ASSERT_EQ(Answer(gone), 0) << gone.desc();
  ASSERT_EQ(gone.value().Size(), 1u);
  EXPECT_EQ(gone.value()[0].relationType, V2KEV_FRIEND_RELATION_TYPE_NONE);
  ASSERT_TRUE(PeerSaw("^friends deleted=alice$"));
  ASSERT_TRUE(WaitFor([&] { return !listener.deleted().empty(); }));
  // Read only after alice's listener has heard of the deletion, because that notice is what shows
  // that the local list has been changed.
  EXPECT_TRUE(FriendIDs().empty());
  ASSERT_TRUE(DrainMainQueue());
  EXPECT_EQ(listener.deleted(), std::vector<std::string>{"bob"});

  // Now that alice lets anybody add her, bob adds her one way at once: she
  // is in his list, he is not in hers.
  ASSERT_TRUE(Server("set_profile alice allow=AllowType_Type_AllowAny", "set_profile ok"));
  ASSERT_EQ(Peer("add_friend alice"), 0);
  RecordingValueCallback<NQV2KEVFriendCheckResultVector> one_way;
  // The relation is given from alice's side: she is in bob's list, but he is not in hers. The
  // two-way check tells this apart from no relation at all, which the same call gave after the
  // deletion.
  friendship_->CheckFriend(List({"bob"}), V2KEV_FRIEND_TYPE_BOTH, &one_way);
  ASSERT_EQ(Answer(one_way), 0) << one_way.desc();
  ASSERT_EQ(one_way.value().Size(), 1u);
  EXPECT_EQ(one_way.value()[0].relationType, V2KEV_FRIEND_RELATION_TYPE_IN_OTHER_FRIEND_LIST);
}

// Carol has not applied, so her ID passes the manager's argument check and the failure comes from
// the result for that one user. Marking applications as read succeeds even with none waiting.
TEST_F(FriendshipTest, DeletingAnApplicationThatIsNotPendingFailsByItsOwnResult) {
  V2KEVFriendApplication carol;
  carol.userID = "carol";
  RecordingCallback deleted;
  friendship_->DeleteFriendApplication(carol, &deleted);
  EXPECT_NE(Answer(deleted), 0);  // the one user's failure is the call's
  RecordingCallback read;
  friendship_->SetFriendApplicationRead(&read);
  EXPECT_EQ(Answer(read), 0) << read.desc();
}

TEST_F(FriendshipTest, BlackListAndFriendGroupsReadBackWhatWasChanged) {
  // The service makes the friendship directly, so that bob can be put into groups without an
  // application. Carol is left out: blocking her works without her being a friend.
  ASSERT_TRUE(Server("make_friends alice bob", "make_friends ok"));
  RecordingValueCallback<NQV2KEVFriendOperationResultVector> blocked;
  friendship_->AddToBlackList(List({"carol"}), &blocked);
  ASSERT_EQ(Answer(blocked), 0) << blocked.desc();
  ASSERT_EQ(blocked.value().Size(), 1u);
  EXPECT_EQ(Text(blocked.value()[0].userID), "carol");
  EXPECT_EQ(blocked.value()[0].resultCode, 0);
  // Reads the list again each time it is called, so the checks compare what is stored and not what
  // the change reported.
  auto black_ids = [&] {
    RecordingValueCallback<NQV2KEVFriendInfoVector> list;
    friendship_->GetBlackList(&list);
    EXPECT_EQ(Answer(list), 0) << list.desc();
    const NQV2KEVFriendInfoVector records = list.value();
    std::set<std::string> ids;
    for (size_t i = 0; i < records.Size(); ++i) ids.insert(Text(records[i].userID));
    return ids;
  };
  EXPECT_EQ(black_ids(), std::set<std::string>{"carol"});
  RecordingValueCallback<NQV2KEVFriendOperationResultVector> unblocked;
  friendship_->DeleteFromBlackList(List({"carol"}), &unblocked);
  ASSERT_EQ(Answer(unblocked), 0) << unblocked.desc();
  EXPECT_TRUE(black_ids().empty());

  auto groups = [&] {
    RecordingValueCallback<NQV2KEVFriendGroupVector> list;
    // With no names given, the groups come back whatever they are called, so the same call finds
    // "work" before the renaming and "play" after it.
    friendship_->GetFriendGroupList(NQV2KEVStringVector(), &list);
    EXPECT_EQ(Answer(list), 0) << list.desc();
    const NQV2KEVFriendGroupVector found = list.value();
    std::map<std::string, std::set<std::string>> out;
    for (size_t i = 0; i < found.Size(); ++i) {
      const V2KEVFriendGroup& group = found[i];
      // Looking up the name creates its entry even if the group has no friends. That is how an
      // empty group appears as {"play", {}} and differs from a group that is gone.
      std::set<std::string>& members = out[Text(group.groupName)];
      for (size_t j = 0; j < group.friendList.Size(); ++j) members.insert(Text(group.friendList[j]));
    }
    return out;
  };
  RecordingValueCallback<NQV2KEVFriendOperationResultVector> created;
  friendship_->CreateFriendGroup("work", List({"bob"}), &created);
  ASSERT_EQ(Answer(created), 0) << created.desc();
  // The extra parentheses are needed: without them the preprocessor would split the macro's
  // argument at the commas inside the braces.
  EXPECT_EQ(groups(), (std::map<std::string, std::set<std::string>>{{"work", {"bob"}}}));
  RecordingCallback renamed;
  friendship_->RenameFriendGroup("work", "play", &renamed);
  ASSERT_EQ(Answer(renamed), 0) << renamed.desc();
  RecordingValueCallback<NQV2KEVFriendOperationResultVector> removed;
  // Bob is taken out under the new name, and the group itself stays behind empty. Only
  // DeleteFriendGroup makes it disappear.
  friendship_->DeleteFriendsFromFriendGroup("play", List({"bob"}), &removed);
  ASSERT_EQ(Answer(removed), 0) << removed.desc();
  EXPECT_EQ(groups(), (std::map<std::string, std::set<std::string>>{{"play", {}}}));
  RecordingValueCallback<NQV2KEVFriendOperationResultVector> added;
  friendship_->AddFriendsToFriendGroup("play", List({"bob"}), &added);
  ASSERT_EQ(Answer(added), 0) << added.desc();
  EXPECT_EQ(groups(), (std::map<std::string, std::set<std::string>>{{"play", {"bob"}}}));
  RecordingCallback dropped;
  friendship_->DeleteFriendGroup(List({"play"}), &dropped);
  ASSERT_EQ(Answer(dropped), 0) << dropped.desc();
  EXPECT_TRUE(groups().empty());
}

}  // namespace
}  // namespace app_test
