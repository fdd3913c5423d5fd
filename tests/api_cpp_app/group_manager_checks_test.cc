// The group manager and the manager's group short forms, before any login:
// each argument error answers 6017 with its text at once on the calling
// thread (and nothing without a callback); every call that passes its checks
// reaches the engine, whose refusal arrives once on the main queue, never
// inside the call, with the engine's code and text unchanged.
#include <nerova/V2KEVGroupManager.h>

#include <functional>
#include <thread>
#include <vector>

#include "tests/api_cpp_app/app_fixture.h"

namespace app_test {
namespace {

// One recorder of every callback kind the operations take; a case calls one
// operation with the recorder of its kind (or with null) and returns it.
struct GroupManagerRecorders {
  // Each field matches one callback type of the interface, since an operation can only be given a
  // recorder of its own kind. A new field must also be added to All(), or answers that reach it
  // would be missing from calls().
  RecordingCallback plain;
  RecordingValueCallback<V2KEVString> id;
  RecordingValueCallback<NQV2KEVGroupInfoVector> groups;
  RecordingValueCallback<NQV2KEVGroupInfoResultVector> group_results;
  RecordingValueCallback<NQV2KEVStringToV2KEVStringMap> attributes;
  RecordingValueCallback<uint32_t> count;
  RecordingValueCallback<NQV2KEVStringToint64_tMap> counters;
  RecordingValueCallback<V2KEVGroupMemberInfoResult> page;
  RecordingValueCallback<NQV2KEVGroupMemberFullInfoVector> members;
  RecordingValueCallback<NQV2KEVStringToV2KEVGroupMemberFullInfoVectorMap> found;
  RecordingValueCallback<NQV2KEVGroupMemberOperationResultVector> member_results;
  RecordingValueCallback<V2KEVGroupApplicationResult> applications;
  RecordingValueCallback<NQV2KEVTopicOperationResultVector> topic_results;
  RecordingValueCallback<NQV2KEVTopicInfoResultVector> topics;

  // The sum covers every kind, not just the expected one. A total of 1 together with a count of 1
  // on the returned recorder therefore proves that no other recorder was answered.
  int calls() const {
    int total = 0;
    for (const ReportLog* log : All()) total += log->calls();
    return total;
  }
  // The pointers lead into this object, so the list is usable only while the recorders live and
  // stay at the same address.
  std::vector<const ReportLog*> All() const {
    return {&plain,   &id,    &groups,         &group_results, &attributes,    &count,  &counters,
            &page,    &members, &found,        &member_results, &applications, &topic_results, &topics};
  }
};

// Calls an operation; |r| is null for a call without a callback.
using GroupManagerCall = std::function<const ReportLog*(GroupManagerRecorders* r)>;

// The arguments are chosen so that a given check is the first to fail. A flag of 0 is refused by
// SetGroupInfo with "modifyFlag must be set", while CreateGroup takes the same 0 without
// complaint.
V2KEVGroupInfo Info(const char* id, const char* type, const char* name, uint32_t flag) {
  V2KEVGroupInfo info;
  info.groupID = id;
  info.groupType = type;
  info.groupName = name;
  info.modifyFlag = flag;
  return info;
}

// Only the number of keywords varies, so the answer depends on the count alone. SearchGroups
// refuses 0 and 6 as invalid and lets 5 through to the engine, which puts the upper limit at five.
V2KEVGroupSearchParam Search(size_t keywords) {
  V2KEVGroupSearchParam param;
  for (size_t i = 0; i < keywords; ++i) param.keywordList.PushBack("k");
  param.isSearchGroupName = true;
  return param;
}

// The user and the name card are filled in every time, so with a flag of 0 the flag is the only
// thing left for SetGroupMemberInfo to object to once the group ID is given.
V2KEVGroupMemberFullInfo Member(uint32_t flag) {
  V2KEVGroupMemberFullInfo member;
  member.userID = "bob";
  member.nameCard = "b";
  member.modifyFlag = flag;
  return member;
}

// No modify flag is set here. An empty ID is refused by SetTopicInfo but accepted by
// CreateTopicInCommunity, and the two tests cover one side each.
V2KEVTopicInfo Topic(const char* id) {
  V2KEVTopicInfo topic;
  topic.topicID = id;
  return topic;
}

class GroupManagerChecksTest : public AppTest {
 protected:
  void SetUp() override {
    AppTest::SetUp();
    // No login follows the initialization. The second test depends on that: its calls must get
    // past the argument checks and then be refused by the engine as not logged in. A failed
    // assertion here keeps the test body from running.
    ASSERT_TRUE(Init());
  }

  // This initializer runs while the fixture is constructed, after the base class part that
  // provides manager_ and before SetUp, so the pointer is taken before Init. The fixture only
  // borrows it and never deletes it.
  V2KEVGroupManager* groups_ = manager_->GetGroupManager();
};

TEST_F(GroupManagerChecksTest, TheManagerKeepsOneGroupManager) {
  ASSERT_NE(groups_, nullptr);
  // The first pointer was fetched before Init and this one after it, so equality also shows that
  // initialization does not replace the object.
  EXPECT_EQ(manager_->GetGroupManager(), groups_);
}

TEST_F(GroupManagerChecksTest, ArgumentErrorsAnswer6017AtOnceAndNothingWithoutACallback) {
  // The inputs are declared ahead of the table because its lambdas capture them by reference, and
  // each lambda runs twice: once with recorders and once without.
  NQV2KEVStringToV2KEVStringMap no_attributes;
  NQV2KEVStringToV2KEVStringMap attributes;
  attributes.Insert("k", "v");
  NQV2KEVStringToint64_tMap no_counters;
  NQV2KEVStringToint64_tMap counters;
  counters.Insert("k", 1);
  V2KEVGroupMemberSearchParam no_keywords;
  // The group list is filled so that the missing keywords are the only possible cause of the
  // error. The second test does the reverse, with a keyword and no group ID, and that search
  // passes the checks.
  no_keywords.groupIDList = List({kGroup});
  // Passes on the plain recorder, or null when there are no recorders. The same expression
  // supplies both the callback argument and the returned log, so a case cannot report a different
  // recorder from the one it handed over.
  auto plain = [](GroupManagerRecorders* r) { return MemberOrNull(r, &GroupManagerRecorders::plain); };

  struct Case {
    // Serves both as the trace label and as the exact description expected. Many cases share a
    // text, so a failure label narrows the case down but does not always identify it.
    const char* text;
    GroupManagerCall call;
  };
  const std::vector<Case> cases = {
      // The name before the type.
      {"groupName is empty",
       [&](GroupManagerRecorders* r) {
         groups_->CreateGroup(Info("", "", "", 0), {}, MemberOrNull(r, &GroupManagerRecorders::id));
         return MemberOrNull(r, &GroupManagerRecorders::id);
       }},
      {"groupType is empty",
       [&](GroupManagerRecorders* r) {
         // With the name given, checking moves on to the type. The group ID is empty here too, yet
         // it is not reported: the engine test creates a group without an ID and passes the
         // checks.
         groups_->CreateGroup(Info("", "", "n", 0), {}, MemberOrNull(r, &GroupManagerRecorders::id));
         return MemberOrNull(r, &GroupManagerRecorders::id);
       }},
      // The short form's checks are the group manager's.
      {"groupName is empty",
       [&](GroupManagerRecorders* r) {
         // The short form takes the type first and the name last, so "Work" fills the type and the
         // final empty string is what gets refused. With "n" in that place the same call reaches
         // the engine.
         manager_->CreateGroup("Work", "", "", MemberOrNull(r, &GroupManagerRecorders::id));
         return MemberOrNull(r, &GroupManagerRecorders::id);
       }},
      {"groupID is empty",
       [&](GroupManagerRecorders* r) {
         manager_->JoinGroup("", "hi", plain(r));
         return plain(r);
       }},
      {"groupID is empty",
       [&](GroupManagerRecorders* r) {
         manager_->QuitGroup("", plain(r));
         return plain(r);
       }},
      {"groupID is empty",
       [&](GroupManagerRecorders* r) {
         manager_->DismissGroup("", plain(r));
         return plain(r);
       }},
      {"groupIDList is empty",
       [&](GroupManagerRecorders* r) {
         // Only the length of the list is checked. A list holding one empty ID passes, as the
         // second test shows.
         groups_->GetGroupsInfo({}, MemberOrNull(r, &GroupManagerRecorders::group_results));
         return MemberOrNull(r, &GroupManagerRecorders::group_results);
       }},
      {"keywordList is invalid",
       [&](GroupManagerRecorders* r) {
         groups_->SearchGroups(Search(0), MemberOrNull(r, &GroupManagerRecorders::groups));
         return MemberOrNull(r, &GroupManagerRecorders::groups);
       }},
      {"keywordList is invalid",
       [&](GroupManagerRecorders* r) {
         groups_->SearchGroups(Search(6), MemberOrNull(r, &GroupManagerRecorders::groups));
         return MemberOrNull(r, &GroupManagerRecorders::groups);
       }},
      // The ID before the flag, even with the flag unset.
      {"groupID is empty",
       [&](GroupManagerRecorders* r) {
         groups_->SetGroupInfo(Info("", "Work", "n", 0), plain(r));
         return plain(r);
       }},
      {"modifyFlag must be set",
       [&](GroupManagerRecorders* r) {
         groups_->SetGroupInfo(Info(kGroup, "Work", "n", 0), plain(r));
         return plain(r);
       }},
      // The group ID first, whatever the map holds.
      {"groupID is empty",
       [&](GroupManagerRecorders* r) {
         groups_->InitGroupAttributes("", no_attributes, plain(r));
         return plain(r);
       }},
      {"attributes is empty",
       [&](GroupManagerRecorders* r) {
         groups_->InitGroupAttributes(kGroup, no_attributes, plain(r));
         return plain(r);
       }},
      {"groupID is empty",
       [&](GroupManagerRecorders* r) {
         groups_->SetGroupAttributes("", attributes, plain(r));
         return plain(r);
       }},
      {"attributes is empty",
       [&](GroupManagerRecorders* r) {
         groups_->SetGroupAttributes(kGroup, no_attributes, plain(r));
         return plain(r);
       }},
      {"groupID is empty",
       [&](GroupManagerRecorders* r) {
         groups_->DeleteGroupAttributes("", List({"k"}), plain(r));
         return plain(r);
       }},
      {"groupID is empty",
       [&](GroupManagerRecorders* r) {
         groups_->GetGroupAttributes("", List({"k"}), MemberOrNull(r, &GroupManagerRecorders::attributes));
         return MemberOrNull(r, &GroupManagerRecorders::attributes);
       }},
      {"groupID is empty",
       [&](GroupManagerRecorders* r) {
         groups_->GetGroupOnlineMemberCount("", MemberOrNull(r, &GroupManagerRecorders::count));
         return MemberOrNull(r, &GroupManagerRecorders::count);
       }},
      {"groupID is empty",
       [&](GroupManagerRecorders* r) {
         groups_->SetGroupCounters("", counters, MemberOrNull(r, &GroupManagerRecorders::counters));
         return MemberOrNull(r, &GroupManagerRecorders::counters);
       }},
      {"counters is empty",
       [&](GroupManagerRecorders* r) {
         groups_->SetGroupCounters(kGroup, no_counters, MemberOrNull(r, &GroupManagerRecorders::counters));
         return MemberOrNull(r, &GroupManagerRecorders::counters);
       }},
      {"groupID is empty",
       [&](GroupManagerRecorders* r) {
         groups_->GetGroupCounters("", List({"k"}), MemberOrNull(r, &GroupManagerRecorders::counters));
         return MemberOrNull(r, &GroupManagerRecorders::counters);
       }},
      {"groupID is empty",
       [&](GroupManagerRecorders* r) {
         groups_->IncreaseGroupCounter("", "k", 1, MemberOrNull(r, &GroupManagerRecorders::counters));
         return MemberOrNull(r, &GroupManagerRecorders::counters);
       }},
      {"key is empty",
       [&](GroupManagerRecorders* r) {
         groups_->IncreaseGroupCounter(kGroup, "", 1, MemberOrNull(r, &GroupManagerRecorders::counters));
         return MemberOrNull(r, &GroupManagerRecorders::counters);
       }},
      {"groupID is empty",
       [&](GroupManagerRecorders* r) {
         // Both the group ID and the key are empty, so the answer shows that the ID is checked
         // first. The next case supplies the ID and thereby reaches the key check.
         groups_->DecreaseGroupCounter("", "", 1, MemberOrNull(r, &GroupManagerRecorders::counters));
         return MemberOrNull(r, &GroupManagerRecorders::counters);
       }},
      {"key is empty",
       [&](GroupManagerRecorders* r) {
         groups_->DecreaseGroupCounter(kGroup, "", 1, MemberOrNull(r, &GroupManagerRecorders::counters));
         return MemberOrNull(r, &GroupManagerRecorders::counters);
       }},
      {"groupID is empty",
       [&](GroupManagerRecorders* r) {
         groups_->GetGroupMemberList("", 0, 0, MemberOrNull(r, &GroupManagerRecorders::page));
         return MemberOrNull(r, &GroupManagerRecorders::page);
       }},
      {"groupID is empty",
       [&](GroupManagerRecorders* r) {
         // The ID and the list are both missing, and the ID is reported. The next case keeps the
         // empty list but names a group, which brings out the list's own error.
         groups_->GetGroupMembersInfo("", {}, MemberOrNull(r, &GroupManagerRecorders::members));
         return MemberOrNull(r, &GroupManagerRecorders::members);
       }},
      {"memberList is empty",
       [&](GroupManagerRecorders* r) {
         groups_->GetGroupMembersInfo(kGroup, {}, MemberOrNull(r, &GroupManagerRecorders::members));
         return MemberOrNull(r, &GroupManagerRecorders::members);
       }},
      // Whatever the group IDs are.
      {"keywordList is empty",
       [&](GroupManagerRecorders* r) {
         groups_->SearchGroupMembers(no_keywords, MemberOrNull(r, &GroupManagerRecorders::found));
         return MemberOrNull(r, &GroupManagerRecorders::found);
       }},
      {"groupID is empty",
       [&](GroupManagerRecorders* r) {
         // The flag is unset as well, so this case fixes the order of the two checks: the group ID
         // comes before the flag.
         groups_->SetGroupMemberInfo("", Member(0), plain(r));
         return plain(r);
       }},
      {"modifyFlag must be set",
       [&](GroupManagerRecorders* r) {
         groups_->SetGroupMemberInfo(kGroup, Member(0), plain(r));
         return plain(r);
       }},
      {"groupID is empty",
       [&](GroupManagerRecorders* r) {
         // With both IDs empty the group is reported before the user. The value 60 plays no part
         // in either refusal.
         groups_->MuteGroupMember("", "", 60, plain(r));
         return plain(r);
       }},
      {"userID is empty",
       [&](GroupManagerRecorders* r) {
         groups_->MuteGroupMember(kGroup, "", 60, plain(r));
         return plain(r);
       }},
      {"groupID is empty",
       [&](GroupManagerRecorders* r) {
         groups_->InviteUserToGroup("", List({"bob"}), MemberOrNull(r, &GroupManagerRecorders::member_results));
         return MemberOrNull(r, &GroupManagerRecorders::member_results);
       }},
      {"userList is empty",
       [&](GroupManagerRecorders* r) {
         groups_->InviteUserToGroup(kGroup, {}, MemberOrNull(r, &GroupManagerRecorders::member_results));
         return MemberOrNull(r, &GroupManagerRecorders::member_results);
       }},
      {"groupID is empty",
       [&](GroupManagerRecorders* r) {
         groups_->KickGroupMember("", List({"bob"}), "r", 60, MemberOrNull(r, &GroupManagerRecorders::member_results));
         return MemberOrNull(r, &GroupManagerRecorders::member_results);
       }},
      {"memberList is empty",
       [&](GroupManagerRecorders* r) {
         groups_->KickGroupMember(kGroup, {}, "r", 60, MemberOrNull(r, &GroupManagerRecorders::member_results));
         return MemberOrNull(r, &GroupManagerRecorders::member_results);
       }},
      {"groupID is empty",
       [&](GroupManagerRecorders* r) {
         groups_->SetGroupMemberRole("", "bob", V2KEV_GROUP_MEMBER_ROLE_ADMIN, plain(r));
         return plain(r);
       }},
      {"userID is empty",
       [&](GroupManagerRecorders* r) {
         groups_->SetGroupMemberRole(kGroup, "", V2KEV_GROUP_MEMBER_ROLE_ADMIN, plain(r));
         return plain(r);
       }},
      {"groupID is empty",
       [&](GroupManagerRecorders* r) {
         groups_->MarkGroupMemberList("", List({"bob"}), 1, true, plain(r));
         return plain(r);
       }},
      {"memberList is empty",
       [&](GroupManagerRecorders* r) {
         groups_->MarkGroupMemberList(kGroup, {}, 1, true, plain(r));
         return plain(r);
       }},
      {"groupID is empty",
       [&](GroupManagerRecorders* r) {
         groups_->TransferGroupOwner("", "bob", plain(r));
         return plain(r);
       }},
      {"userID is empty",
       [&](GroupManagerRecorders* r) {
         groups_->TransferGroupOwner(kGroup, "", plain(r));
         return plain(r);
       }},
      {"groupID is empty",
       [&](GroupManagerRecorders* r) {
         // This is the overload without the number after the reason, chosen by the argument count.
         // It gets its own pair of cases because the longer overload's results say nothing about
         // whether this one checks its arguments too.
         groups_->KickGroupMember("", List({"bob"}), "r", MemberOrNull(r, &GroupManagerRecorders::member_results));
         return MemberOrNull(r, &GroupManagerRecorders::member_results);
       }},
      {"memberList is empty",
       [&](GroupManagerRecorders* r) {
         groups_->KickGroupMember(kGroup, {}, "r", MemberOrNull(r, &GroupManagerRecorders::member_results));
         return MemberOrNull(r, &GroupManagerRecorders::member_results);
       }},
      {"groupID is empty",
       [&](GroupManagerRecorders* r) {
         groups_->CreateTopicInCommunity("", Topic("@TOPIC#_x"), MemberOrNull(r, &GroupManagerRecorders::id));
         return MemberOrNull(r, &GroupManagerRecorders::id);
       }},
      // The community first, even with an empty list.
      {"groupID is empty",
       [&](GroupManagerRecorders* r) {
         groups_->DeleteTopicFromCommunity("", {}, MemberOrNull(r, &GroupManagerRecorders::topic_results));
         return MemberOrNull(r, &GroupManagerRecorders::topic_results);
       }},
      {"topicIDList is empty",
       [&](GroupManagerRecorders* r) {
         groups_->DeleteTopicFromCommunity("@QRV#_c", {}, MemberOrNull(r, &GroupManagerRecorders::topic_results));
         return MemberOrNull(r, &GroupManagerRecorders::topic_results);
       }},
      {"topicInfo.topicID is empty",
       [&](GroupManagerRecorders* r) {
         // The text names the field through its parameter, unlike the plain "groupID is empty" of
         // SetGroupInfo, so the expected string has to keep the prefix.
         groups_->SetTopicInfo(Topic(""), plain(r));
         return plain(r);
       }},
      {"groupID is empty",
       [&](GroupManagerRecorders* r) {
         groups_->GetTopicInfoList("", List({"@TOPIC#_x"}), MemberOrNull(r, &GroupManagerRecorders::topics));
         return MemberOrNull(r, &GroupManagerRecorders::topics);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    // Fresh recorders for each case start every count at zero, so an answer from an earlier case
    // cannot satisfy this one.
    GroupManagerRecorders recorders;
    const ReportLog* answered = nullptr;
    std::thread::id caller_id;
    // The call is made on a thread of its own so that the calling thread differs from the test's
    // thread. Made directly, the thread comparison below could not tell an answer given inside the
    // call from one given on the test's thread by other means.
    std::thread caller([&] {
      caller_id = std::this_thread::get_id();
      answered = c.call(&recorders);
    });
    // The join must come before the reads below: it guarantees that the call has returned and
    // makes the values written by the other thread visible here. There is no wait for a later
    // delivery, so the answer has to be there already.
    caller.join();
    ASSERT_EQ(recorders.calls(), 1);
    ASSERT_EQ(answered->calls(), 1);
    EXPECT_EQ(answered->code(), 6017);
    EXPECT_EQ(answered->desc(), c.text);
    EXPECT_EQ(answered->last().thread, caller_id);
    // The same operation runs again without a callback, this time on the test's own thread. No
    // recorder is involved, so what is checked is that the call returns normally and that the case
    // really passed null.
    EXPECT_EQ(c.call(nullptr), nullptr);
  }
  ASSERT_TRUE(DrainMainQueue());
}

// Calls that pass the interface's checks, the edge values included (five
// keywords all empty, empty key lists, a zero counter step, an empty topic
// list, a topic change without a flag): the engine refuses each before the
// login, and its answer reaches the callback once, on the main queue.
TEST_F(GroupManagerChecksTest, CallsThatPassTheChecksCarryTheEnginesAnswer) {
  V2KEVGroupSearchParam empty_keywords;
  // Five is the largest accepted count, and the empty strings show that the keywords' content is
  // not checked. Unlike Search(), this parameter leaves isSearchGroupName untouched, and it still
  // passes.
  for (int i = 0; i < 5; ++i) empty_keywords.keywordList.PushBack("");
  NQV2KEVStringToV2KEVStringMap attributes;
  attributes.Insert("k", "v");
  NQV2KEVStringToint64_tMap counters;
  counters.Insert("k", 1);
  V2KEVGroupMemberSearchParam member_search;
  member_search.keywordList = List({"b"});
  V2KEVGroupApplication application;
  application.groupID = kGroup;
  application.fromUser = "carol";

  // These lambdas take the address of a field through r directly, so they need a non-null r,
  // unlike the table in the test above. A call's position in this list is the number shown when it
  // fails.
  std::vector<GroupManagerCall> calls = {
      [&](GroupManagerRecorders* r) {
        groups_->CreateGroup(Info("", "Work", "n", 0), {}, &r->id);
        return &r->id;
      },
      [&](GroupManagerRecorders* r) {
        manager_->CreateGroup("Work", "", "n", &r->id);
        return &r->id;
      },
      [&](GroupManagerRecorders* r) {
        manager_->JoinGroup(kGroup, "", &r->plain);
        return &r->plain;
      },
      [&](GroupManagerRecorders* r) {
        manager_->QuitGroup(kGroup, &r->plain);
        return &r->plain;
      },
      [&](GroupManagerRecorders* r) {
        manager_->DismissGroup(kGroup, &r->plain);
        return &r->plain;
      },
      [&](GroupManagerRecorders* r) {
        groups_->GetJoinedGroupList(&r->groups);
        return &r->groups;
      },
      [&](GroupManagerRecorders* r) {
        groups_->GetGroupsInfo(List({""}), &r->group_results);
        return &r->group_results;
      },
      [&](GroupManagerRecorders* r) {
        groups_->SearchGroups(empty_keywords, &r->groups);
        return &r->groups;
      },
      [&](GroupManagerRecorders* r) {
        groups_->SearchGroups(Search(5), &r->groups);
        return &r->groups;
      },
      [&](GroupManagerRecorders* r) {
        // The type and the name are empty although the flag announces a name change. The interface
        // looks at the ID and the flag only, so the call goes through to the engine.
        groups_->SetGroupInfo(Info(kGroup, "", "", V2KEV_GROUP_INFO_MODIFY_FLAG_GROUP_NAME), &r->plain);
        return &r->plain;
      },
      [&](GroupManagerRecorders* r) {
        groups_->InitGroupAttributes(kGroup, attributes, &r->plain);
        return &r->plain;
      },
      [&](GroupManagerRecorders* r) {
        groups_->SetGroupAttributes(kGroup, attributes, &r->plain);
        return &r->plain;
      },
      [&](GroupManagerRecorders* r) {
        groups_->DeleteGroupAttributes(kGroup, {}, &r->plain);
        return &r->plain;
      },
      [&](GroupManagerRecorders* r) {
        groups_->GetGroupAttributes(kGroup, {}, &r->attributes);
        return &r->attributes;
      },
      [&](GroupManagerRecorders* r) {
        groups_->GetGroupOnlineMemberCount(kGroup, &r->count);
        return &r->count;
      },
      [&](GroupManagerRecorders* r) {
        groups_->SetGroupCounters(kGroup, counters, &r->counters);
        return &r->counters;
      },
      [&](GroupManagerRecorders* r) {
        // The keys are out of order and "b" appears twice, which shows that neither sorting nor
        // uniqueness is demanded before the engine is reached.
        groups_->GetGroupCounters(kGroup, List({"b", "a", "b"}), &r->counters);
        return &r->counters;
      },
      [&](GroupManagerRecorders* r) {
        groups_->IncreaseGroupCounter(kGroup, "k", 0, &r->counters);
        return &r->counters;
      },
      [&](GroupManagerRecorders* r) {
        // A negative step is not an argument error either; of the arguments, only an empty group
        // ID or key is refused in these tests.
        groups_->DecreaseGroupCounter(kGroup, "k", -3, &r->counters);
        return &r->counters;
      },
      [&](GroupManagerRecorders* r) {
        groups_->GetGroupMemberList(kGroup, 0, 0, &r->page);
        return &r->page;
      },
      [&](GroupManagerRecorders* r) {
        groups_->GetGroupMembersInfo(kGroup, List({"bob"}), &r->members);
        return &r->members;
      },
      [&](GroupManagerRecorders* r) {
        groups_->SearchGroupMembers(member_search, &r->found);
        return &r->found;
      },
      [&](GroupManagerRecorders* r) {
        groups_->SetGroupMemberInfo(kGroup, Member(V2KEV_GROUP_MEMBER_INFO_MODIFY_FLAG_NAME_CARD), &r->plain);
        return &r->plain;
      },
      [&](GroupManagerRecorders* r) {
        groups_->MuteGroupMember(kGroup, "bob", 0, &r->plain);
        return &r->plain;
      },
      [&](GroupManagerRecorders* r) {
        groups_->InviteUserToGroup(kGroup, List({"carol"}), &r->member_results);
        return &r->member_results;
      },
      [&](GroupManagerRecorders* r) {
        groups_->KickGroupMember(kGroup, List({"bob"}), "", 0, &r->member_results);
        return &r->member_results;
      },
      [&](GroupManagerRecorders* r) {
        groups_->SetGroupMemberRole(kGroup, "bob", V2KEV_GROUP_MEMBER_ROLE_MEMBER, &r->plain);
        return &r->plain;
      },
      [&](GroupManagerRecorders* r) {
        groups_->MarkGroupMemberList(kGroup, List({"bob"}), 1, false, &r->plain);
        return &r->plain;
      },
      [&](GroupManagerRecorders* r) {
        groups_->TransferGroupOwner(kGroup, "bob", &r->plain);
        return &r->plain;
      },
      [&](GroupManagerRecorders* r) {
        groups_->KickGroupMember(kGroup, List({"bob"}), "", &r->member_results);
        return &r->member_results;
      },
      [&](GroupManagerRecorders* r) {
        groups_->GetGroupApplicationList(&r->applications);
        return &r->applications;
      },
      [&](GroupManagerRecorders* r) {
        groups_->AcceptGroupApplication(application, "", &r->plain);
        return &r->plain;
      },
      [&](GroupManagerRecorders* r) {
        groups_->RefuseGroupApplication(application, "", &r->plain);
        return &r->plain;
      },
      [&](GroupManagerRecorders* r) {
        groups_->SetGroupApplicationRead(&r->plain);
        return &r->plain;
      },
      [&](GroupManagerRecorders* r) {
        groups_->GetJoinedCommunityList(&r->groups);
        return &r->groups;
      },
      [&](GroupManagerRecorders* r) {
        groups_->CreateTopicInCommunity("@QRV#_c", Topic(""), &r->id);
        return &r->id;
      },
      [&](GroupManagerRecorders* r) {
        groups_->DeleteTopicFromCommunity("@QRV#_c", List({"@QRV#_c@TOPIC#_x"}), &r->topic_results);
        return &r->topic_results;
      },
      [&](GroupManagerRecorders* r) {
        groups_->SetTopicInfo(Topic("@QRV#_c@TOPIC#_x"), &r->plain);
        return &r->plain;
      },
      [&](GroupManagerRecorders* r) {
        groups_->GetTopicInfoList("@QRV#_c", {}, &r->topics);
        return &r->topics;
      },
  };
  // The callbacks are raw pointers that stay in use after the calls return. Separate allocations
  // keep each recorder at its address while the vector grows, and declaring it outside the block
  // keeps them alive until the answers arrive.
  std::vector<std::unique_ptr<GroupManagerRecorders>> recorders;
  std::vector<const ReportLog*> answered;
  {
    // Nothing is delivered while the calls are made: no answer comes
    // inside a call.
    MainQueueHold hold;
    for (const GroupManagerCall& call : calls) {
      recorders.push_back(std::make_unique<GroupManagerRecorders>());
      answered.push_back(call(recorders.back().get()));
      // The total covers every kind, so an early answer on the wrong recorder would also show.
      // After the push the size is one more than the index, so the first call is reported as 0.
      EXPECT_EQ(recorders.back()->calls(), 0) << recorders.size() - 1;
    }
  }
  for (size_t i = 0; i < calls.size(); ++i) {
    SCOPED_TRACE(i);
    // This loop has to stand after the block, because the hold ends with it and the answers are
    // kept back until then. The assertion stops the test if no answer came, since the code and
    // text below would mean nothing.
    ASSERT_TRUE(answered[i]->Wait());
    // The code tells the two sources apart: 6017 would mean that the interface itself refused an
    // argument, while 6014 shows that the call got as far as the engine.
    EXPECT_EQ(answered[i]->code(), 6014) << answered[i]->desc();
    EXPECT_EQ(answered[i]->desc(), "not login");
    EXPECT_TRUE(answered[i]->all_on_main_queue());
  }
  // Waiting ends with a first answer, so the queue is drained before counting. A second answer
  // still queued would then be delivered and raise that recorder's total from 1 to 2.
  ASSERT_TRUE(DrainMainQueue());
  for (size_t i = 0; i < calls.size(); ++i) EXPECT_EQ(recorders[i]->calls(), 1) << i;
}

}  // namespace
}  // namespace app_test
