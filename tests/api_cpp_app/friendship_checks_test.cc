// The friendship, offline push and signaling managers before any login:
// every friendship argument error answers 6017 with its text at once on the
// calling thread (and nothing without a callback); every call that passes
// its checks reaches the engine, whose refusal (6014, no login) arrives
// once on the main queue, never inside the call. The push and signaling
// managers test nothing themselves.
#include <nerova/V2KEVFriendshipManager.h>
#include <nerova/V2KEVOfflinePushManager.h>
#include <nerova/V2KEVSignalingManager.h>

#include <functional>

#include "tests/api_cpp_app/app_fixture.h"

namespace app_test {
namespace {

// The operations take callbacks of different types, so one recorder of each kind is kept and a
// call picks the one that fits. A fresh set per call keeps the counts of one case out of the next.
struct FriendshipRecorders {
  RecordingCallback plain;
  RecordingValueCallback<NQV2KEVFriendInfoVector> friends;
  RecordingValueCallback<NQV2KEVFriendInfoResultVector> infos;
  RecordingValueCallback<V2KEVFriendOperationResult> one;
  RecordingValueCallback<NQV2KEVFriendOperationResultVector> results;
  RecordingValueCallback<NQV2KEVFriendCheckResultVector> checks;
  RecordingValueCallback<V2KEVFriendApplicationResult> applications;
  RecordingValueCallback<NQV2KEVFriendGroupVector> groups;

  int calls() const {
    int total = 0;
    // Adding up all eight through their common base also catches a report that went to a recorder
    // the call did not use.
    for (const ReportLog* log : std::vector<const ReportLog*>{&plain, &friends, &infos, &one, &results, &checks,
                                                              &applications, &groups}) {
      total += log->calls();
    }
    return total;
  }
};

// Calls an operation; |r| is null for a call without a callback. Returns
// the recorder it used.
using FriendshipCall = std::function<const ReportLog*(FriendshipRecorders* r)>;

// Keeps the library's log lines that name one of the managers' files.
class ManagerLog : public V2KEVLogListener {
 public:
  void OnLog(int, const V2KEVString& line) override {
    const std::string text = Text(line);
    // Every line raises seen_, but only those from a manager's source file are stored. The count
    // therefore shows that the listener is connected even before a manager has logged anything.
    Update([&] {
      ++seen_;
      if (text.find("ManagerImpl.cpp") != std::string::npos) lines_.push_back(text);
    });
  }
  // Lines reach the listener once the engine's logger has taken it.
  bool Connected() const {
    return WaitFor([&] { return seen_ > 0; });
  }
  // Whether a line names |file|, |function| and |text|.
  bool Has(const std::string& file, const std::string& function, const std::string& text) const {
    // The mutex is recursive, so a thread that already holds it can still call this. All three
    // parts must be found in the same line; matches spread over several lines don't count.
    std::lock_guard<std::recursive_mutex> lock(Mutex());
    for (const std::string& line : lines_) {
      if (line.find(file) != std::string::npos && line.find(function) != std::string::npos &&
          line.find(text) != std::string::npos) {
        return true;
      }
    }
    return false;
  }

 private:
  std::vector<std::string> lines_;
  int seen_ = 0;
};

class FriendshipChecksTest : public AppTest {
 protected:
  void SetUp() override {
    AppTest::SetUp();
    // The listener is put into the configuration before Init so that the library can take it at
    // start. Waiting for a first line keeps the refusals of a test from being logged before anyone
    // listens.
    config_.logListener = &log_;
    ASSERT_TRUE(Init());
    ASSERT_TRUE(log_.Connected());
  }

  ManagerLog log_;

  // These initialisers run while the fixture is being built, after the AppTest part and before
  // SetUp, so the managers are fetched before Init is called.
  V2KEVFriendshipManager* friendship_ = manager_->GetFriendshipManager();
  V2KEVOfflinePushManager* push_ = manager_->GetOfflinePushManager();
  V2KEVSignalingManager* signaling_ = manager_->GetSignalingManager();
};

// Each case runs twice, with a callback and without one. The first run must answer before the call
// returns; the second must neither fail on the null pointer nor cause a report.
TEST_F(FriendshipChecksTest, ArgumentErrorsAnswer6017AtOnceAndNothingWithoutACallback) {
  V2KEVFriendInfo nobody;
  nobody.modifyFlag = 0x03;  // the ID is tested first
  V2KEVFriendInfo unmarked;
  unmarked.userID = "bob";
  V2KEVFriendInfo custom_without_fields = unmarked;
  // A flag alone does not count as a change: with this one set and no matching content filled in,
  // the answer is the same as for no flag at all.
  custom_without_fields.modifyFlag = 0x02;
  V2KEVFriendSearchParam six;
  // One keyword too many: the other test sends five and gets through. Too many and none at all are
  // refused with the same text.
  for (const char* keyword : {"1", "2", "3", "4", "5", "6"}) six.keywordList.PushBack(keyword);
  V2KEVFriendApplication anonymous;
  // The other fields are filled in so that the missing user ID is the only reason for a refusal.
  anonymous.nickName = "n";
  anonymous.type = V2KEV_FRIEND_APPLICATION_BOTH;
  const NQV2KEVStringVector none;

  struct Case {
    const char* text;
    FriendshipCall call;
  };
  const std::vector<Case> cases = {
      {"userIDList is empty",
       [&](FriendshipRecorders* r) {
         // The same recorder is named twice: once as the callback for the manager and once as the
         // result, so that the loop knows where to look. With a null r both are null, which makes
         // the call one without a callback.
         friendship_->GetFriendsInfo(none, MemberOrNull(r, &FriendshipRecorders::infos));
         return MemberOrNull(r, &FriendshipRecorders::infos);
       }},
      {"info.userID is empty",
       [&](FriendshipRecorders* r) {
         friendship_->SetFriendInfo(nobody, MemberOrNull(r, &FriendshipRecorders::plain));
         return MemberOrNull(r, &FriendshipRecorders::plain);
       }},
      {"no info field changed",
       [&](FriendshipRecorders* r) {
         friendship_->SetFriendInfo(unmarked, MemberOrNull(r, &FriendshipRecorders::plain));
         return MemberOrNull(r, &FriendshipRecorders::plain);
       }},
      {"no info field changed",
       [&](FriendshipRecorders* r) {
         friendship_->SetFriendInfo(custom_without_fields, MemberOrNull(r, &FriendshipRecorders::plain));
         return MemberOrNull(r, &FriendshipRecorders::plain);
       }},
      {"searchParam.keywordList is empty",
       [&](FriendshipRecorders* r) {
         friendship_->SearchFriends(V2KEVFriendSearchParam(), MemberOrNull(r, &FriendshipRecorders::infos));
         return MemberOrNull(r, &FriendshipRecorders::infos);
       }},
      {"searchParam.keywordList is empty",
       [&](FriendshipRecorders* r) {
         friendship_->SearchFriends(six, MemberOrNull(r, &FriendshipRecorders::infos));
         return MemberOrNull(r, &FriendshipRecorders::infos);
       }},
      {"application.userID is empty",
       [&](FriendshipRecorders* r) {
         friendship_->AddFriend(V2KEVFriendAddApplication(), MemberOrNull(r, &FriendshipRecorders::one));
         return MemberOrNull(r, &FriendshipRecorders::one);
       }},
      {"userIDList is empty",
       [&](FriendshipRecorders* r) {
         friendship_->DeleteFromFriendList(none, V2KEV_FRIEND_TYPE_BOTH, MemberOrNull(r, &FriendshipRecorders::results));
         return MemberOrNull(r, &FriendshipRecorders::results);
       }},
      {"userIDList is empty",
       [&](FriendshipRecorders* r) {
         friendship_->CheckFriend(none, V2KEV_FRIEND_TYPE_SINGLE, MemberOrNull(r, &FriendshipRecorders::checks));
         return MemberOrNull(r, &FriendshipRecorders::checks);
       }},
      {"application.userID is empty",
       [&](FriendshipRecorders* r) {
         friendship_->AcceptFriendApplication(anonymous, V2KEV_FRIEND_ACCEPT_AGREE_AND_ADD, MemberOrNull(r, &FriendshipRecorders::one));
         return MemberOrNull(r, &FriendshipRecorders::one);
       }},
      {"application.userID is empty",
       [&](FriendshipRecorders* r) {
         friendship_->RefuseFriendApplication(anonymous, MemberOrNull(r, &FriendshipRecorders::one));
         return MemberOrNull(r, &FriendshipRecorders::one);
       }},
      {"application.userID is empty",
       [&](FriendshipRecorders* r) {
         friendship_->DeleteFriendApplication(anonymous, MemberOrNull(r, &FriendshipRecorders::plain));
         return MemberOrNull(r, &FriendshipRecorders::plain);
       }},
      {"userIDList is empty",
       [&](FriendshipRecorders* r) {
         friendship_->AddToBlackList(none, MemberOrNull(r, &FriendshipRecorders::results));
         return MemberOrNull(r, &FriendshipRecorders::results);
       }},
      {"userIDList is empty",
       [&](FriendshipRecorders* r) {
         friendship_->DeleteFromBlackList(none, MemberOrNull(r, &FriendshipRecorders::results));
         return MemberOrNull(r, &FriendshipRecorders::results);
       }},
      {"groupName is empty",
       [&](FriendshipRecorders* r) {
         // A valid user list is given, so only the empty name can be refused. The list itself may
         // be empty when a group is created, as the other test shows.
         friendship_->CreateFriendGroup("", List({"bob"}), MemberOrNull(r, &FriendshipRecorders::results));
         return MemberOrNull(r, &FriendshipRecorders::results);
       }},
      {"groupNameList is empty",
       [&](FriendshipRecorders* r) {
         friendship_->DeleteFriendGroup(none, MemberOrNull(r, &FriendshipRecorders::plain));
         return MemberOrNull(r, &FriendshipRecorders::plain);
       }},
      {"oldName is empty",
       [&](FriendshipRecorders* r) {
         // Both names are empty and the answer is about the old one, so that is tested first. The
         // next case gives a valid old name to reach the test of the new one.
         friendship_->RenameFriendGroup("", "", MemberOrNull(r, &FriendshipRecorders::plain));
         return MemberOrNull(r, &FriendshipRecorders::plain);
       }},
      {"newName is empty",
       [&](FriendshipRecorders* r) {
         friendship_->RenameFriendGroup("old", "", MemberOrNull(r, &FriendshipRecorders::plain));
         return MemberOrNull(r, &FriendshipRecorders::plain);
       }},
      {"groupName is empty",
       [&](FriendshipRecorders* r) {
         // Name and list are both empty here and the name wins; with "g" as the name, the next
         // case reaches the test of the list.
         friendship_->AddFriendsToFriendGroup("", none, MemberOrNull(r, &FriendshipRecorders::results));
         return MemberOrNull(r, &FriendshipRecorders::results);
       }},
      {"userIDList is empty",
       [&](FriendshipRecorders* r) {
         friendship_->AddFriendsToFriendGroup("g", none, MemberOrNull(r, &FriendshipRecorders::results));
         return MemberOrNull(r, &FriendshipRecorders::results);
       }},
      {"groupName is empty",
       [&](FriendshipRecorders* r) {
         friendship_->DeleteFriendsFromFriendGroup("", List({"bob"}), MemberOrNull(r, &FriendshipRecorders::results));
         return MemberOrNull(r, &FriendshipRecorders::results);
       }},
      {"userIDList is empty",
       [&](FriendshipRecorders* r) {
         friendship_->DeleteFriendsFromFriendGroup("g", none, MemberOrNull(r, &FriendshipRecorders::results));
         return MemberOrNull(r, &FriendshipRecorders::results);
       }},
  };
  for (const Case& c : cases) {
    FriendshipRecorders recorders;
    // The recorders must outlive the drain further down, since a stray report would still write to
    // them.
    const ReportLog* used = c.call(&recorders);
    ASSERT_EQ(used->calls(), 1) << c.text;  // inside the call
    EXPECT_EQ(used->code(), 6017) << c.text;
    EXPECT_EQ(used->desc(), c.text);
    EXPECT_FALSE(used->last().on_main_queue) << c.text;
    // The result is not used: it is null, as there is no recorder to look at.
    c.call(nullptr);
    ASSERT_TRUE(DrainMainQueue());
    // The total is still 1 after both runs and the drain: the first call did not report again, and
    // the second did not report to any recorder.
    EXPECT_EQ(recorders.calls(), 1) << c.text;  // nothing followed on the main queue
  }
  // Each refusal is logged at error level under the operation's name.
  constexpr char kFile[] = "V2KEVFriendshipManagerImpl.cpp";
  // Log lines may reach the listener later than the answers reach the callbacks, so each is waited
  // for. The file name ends in the part that OnLog filters by; otherwise the line would not have
  // been stored.
  EXPECT_TRUE(WaitFor([&] { return log_.Has(kFile, "RenameFriendGroup", "newName is empty"); }));
  EXPECT_TRUE(WaitFor([&] { return log_.Has(kFile, "SetFriendInfo", "no info field changed"); }));
  EXPECT_TRUE(WaitFor([&] { return log_.Has(kFile, "DeleteFriendsFromFriendGroup", "userIDList is empty"); }));
}

TEST_F(FriendshipChecksTest, CallsThatPassTheirChecksCarryTheEngineRefusalToTheMainQueue) {
  V2KEVFriendSearchParam five;
  // Five keywords is a number that passes, and the last one is empty: the manager counts keywords
  // but does not look into them.
  for (const char* keyword : {"1", "2", "3", "4", ""}) five.keywordList.PushBack(keyword);
  V2KEVFriendInfo remark;
  remark.userID = "bob";
  remark.modifyFlag = V2KEV_FRIEND_INFO_MODIFY_FLAG_REMARK;  // an empty remark is sent
  V2KEVFriendApplication bob;
  bob.userID = "bob";
  // A raw number in place of a named type, as with the response type 5 below. Both calls end in
  // 6014 and not 6017, so the manager passes such values on without judging them.
  bob.type = static_cast<V2KEVFriendApplicationType>(4);

  const std::vector<FriendshipCall> calls = {
      [&](FriendshipRecorders* r) {
        friendship_->GetFriendList(&r->friends);
        return &r->friends;
      },
      [&](FriendshipRecorders* r) {
        friendship_->GetFriendsInfo(List({"bob", "bob", ""}), &r->infos);  // duplicates and empty IDs pass
        return &r->infos;
      },
      [&](FriendshipRecorders* r) {
        friendship_->SetFriendInfo(remark, &r->plain);
        return &r->plain;
      },
      [&](FriendshipRecorders* r) {
        friendship_->SearchFriends(five, &r->infos);
        return &r->infos;
      },
      [&](FriendshipRecorders* r) {
        friendship_->AcceptFriendApplication(bob, static_cast<V2KEVFriendResponseType>(5), &r->one);
        return &r->one;
      },
      [&](FriendshipRecorders* r) {
        friendship_->DeleteFriendApplication(bob, &r->plain);
        return &r->plain;
      },
      [&](FriendshipRecorders* r) {
        friendship_->GetFriendApplicationList(&r->applications);
        return &r->applications;
      },
      [&](FriendshipRecorders* r) {
        friendship_->CreateFriendGroup("g", NQV2KEVStringVector(), &r->results);  // no user needed
        return &r->results;
      },
      [&](FriendshipRecorders* r) {
        // An empty name list is accepted here, while DeleteFriendGroup refuses one. When reading,
        // it does not narrow the result to named groups.
        friendship_->GetFriendGroupList(NQV2KEVStringVector(), &r->groups);
        return &r->groups;
      },
      [&](FriendshipRecorders* r) {
        friendship_->GetBlackList(&r->friends);
        return &r->friends;
      },
      [&](FriendshipRecorders* r) {
        // Default-built arguments are enough for the push and signaling calls: the answer is still
        // the missing login, not a complaint about the content.
        push_->SetOfflinePushConfig(V2KEVOfflinePushConfig(), &r->plain);
        return &r->plain;
      },
      [&](FriendshipRecorders* r) {
        push_->DoBackground(0, &r->plain);
        return &r->plain;
      },
      [&](FriendshipRecorders* r) {
        push_->DoForeground(&r->plain);
        return &r->plain;
      },
      [&](FriendshipRecorders* r) {
        signaling_->Cancel("", "", &r->plain);  // the engine tests its arguments after the login
        return &r->plain;
      },
      [&](FriendshipRecorders* r) {
        signaling_->AddInvitedSignaling(V2KEVSignalingInfo(), &r->plain);
        return &r->plain;
      },
  };
  for (size_t i = 0; i < calls.size(); ++i) {
    FriendshipRecorders recorders;
    const ReportLog* used = calls[i](&recorders);
    // Unlike the argument errors, these answers have to be waited for. The drain that follows
    // would bring out a second report before the total is compared with 1.
    ASSERT_TRUE(used->Wait()) << i;
    ASSERT_TRUE(DrainMainQueue());
    EXPECT_EQ(recorders.calls(), 1) << i;
    EXPECT_EQ(used->code(), 6014) << i;
    EXPECT_TRUE(used->all_on_main_queue()) << i;
  }

  // An invitation's ID comes back at once, before its refusal.
  RecordingCallback invited;
  // The ID is made without the engine's consent: it is not empty although the invitation is
  // refused with 6014 afterwards. A caller can't take it as a sign that the invitation was sent.
  const V2KEVString id = signaling_->Invite("bob", "d", false, V2KEVOfflinePushInfo(), 0, &invited);
  EXPECT_FALSE(id.Empty());
  ASSERT_TRUE(invited.Wait());
  EXPECT_EQ(invited.code(), 6014);
  EXPECT_TRUE(invited.all_on_main_queue());
}

}  // namespace
}  // namespace app_test
