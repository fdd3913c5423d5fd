// The shared state the server keeps for a group, through the public group
// manager against the test service run as a process: attributes and
// counters as the server holds them after each change, the online member
// count, join applications (bob asks as a peer; alice lists, marks read,
// refuses and accepts them), and a community's topics from creation to
// deletion. Every answer arrives once, on the main queue.
#include <nerova/V2KEVGroupManager.h>

#include <map>
#include <string>

#include "tests/api_cpp_app/app_fixture.h"

namespace app_test {
namespace {

// Drives the group manager as a logged-in alice and compares what the server reports with literal
// expected values. Entries and TextMap turn the SDK's maps into standard ones, so a whole map is
// compared in one check and a leftover or missing key shows. The fixture's helpers make a call,
// wait on a recording callback through Succeeded and hand back the value, which lets a test read
// as a change followed by a fresh read. Group calls must not start before SetUp has seen the first
// synchronisation finish. The attribute and counter tests work on kGroup, while the other two
// create a group of their own.
template <typename V>
std::map<std::string, V> Entries(const NQV2KEVMap<V>& map) {
  std::map<std::string, V> out;
  const NQV2KEVStringVector keys = map.AllKeys();
  for (size_t i = 0; i < keys.Size(); ++i) out[Text(keys[i])] = map.Get(keys[i]);
  return out;
}

// Entries leaves the values as SDK strings. Converting them too lets a test write its expected
// attributes as plain literals.
std::map<std::string, std::string> TextMap(const NQV2KEVStringToV2KEVStringMap& map) {
  std::map<std::string, std::string> out;
  for (const auto& [key, value] : Entries(map)) out[key] = Text(value);
  return out;
}

class GroupSharedStateTest : public AppTest {
 protected:
  void SetUp() override {
    AppTest::SetUp();
    // Added before Init and the login, so that "sync_finish" cannot be delivered while nobody
    // listens. The wait at the end of SetUp would then run out.
    conversations_->AddConversationListener(&conversation_events_);
    ASSERT_TRUE(Init());
    ASSERT_TRUE(LogIn("alice"));
    // The group side starts its session once the login completed at every
    // module, which the first synchronisation follows.
    ASSERT_TRUE(WaitFor([&] { return conversation_events_.Saw("sync_finish"); }));
  }

  // Waits for the one report of |callback| and tells whether it succeeded.
  static bool Succeeded(const ReportLog& callback) {
    // Without a report there is no code to judge, so the checks below are skipped.
    if (!callback.Wait()) return false;
    // Lets anything still queued on the main queue run first. A second report of the same call
    // would otherwise arrive after the count below was taken and go unnoticed.
    EXPECT_TRUE(DrainMainQueue());
    EXPECT_EQ(callback.calls(), 1);
    EXPECT_EQ(callback.code(), 0) << callback.desc();
    EXPECT_TRUE(callback.all_on_main_queue());
    // A duplicate report or a wrong thread fails the test through the EXPECTs above, but only a
    // nonzero code or a missing report makes this false and stops a caller that asserts on it.
    return callback.code() == 0;
  }

  // The empty key list asks for all attributes, so the comparison also catches keys that should
  // have gone.
  std::map<std::string, std::string> Attributes(const char* group) {
    RecordingValueCallback<NQV2KEVStringToV2KEVStringMap> got;
    groups_->GetGroupAttributes(group, NQV2KEVStringVector(), &got);
    EXPECT_TRUE(Succeeded(got));
    return TextMap(got.value());
  }

  // A failed creation is recorded here but does not end the test. Callers therefore assert that
  // the returned ID is not empty before they build on it.
  std::string Create(const char* type, const char* name, bool topics) {
    V2KEVGroupInfo info;
    info.groupType = type;
    info.groupName = name;
    info.isSupportTopic = topics;
    RecordingValueCallback<V2KEVString> created;
    groups_->CreateGroup(info, {}, &created);
    EXPECT_TRUE(Succeeded(created));
    return Text(created.value());
  }

  // Fetches the list anew at each call, so the unread count and the handling state are those of
  // that moment and not of an earlier result.
  V2KEVGroupApplicationResult Applications() {
    RecordingValueCallback<V2KEVGroupApplicationResult> list;
    groups_->GetGroupApplicationList(&list);
    EXPECT_TRUE(Succeeded(list));
    return list.value();
  }

  // Returns the result entries and not the topic itself, because the call can succeed while the
  // entry for the topic carries an error, as it does once the topic is deleted.
  NQV2KEVTopicInfoResultVector Topics(const std::string& community, const std::string& topic) {
    NQV2KEVStringVector ids;
    ids.PushBack(topic.c_str());
    RecordingValueCallback<NQV2KEVTopicInfoResultVector> got;
    groups_->GetTopicInfoList(community.c_str(), ids, &got);
    EXPECT_TRUE(Succeeded(got));
    return got.value();
  }

  // Members of the base class are initialised before this one, which is why manager_ can be used
  // here.
  V2KEVGroupManager* groups_ = manager_->GetGroupManager();
  ConversationRecorder conversation_events_;
};

TEST_F(GroupSharedStateTest, AttributesAreReplacedSetAndDeletedAtTheServer) {
  NQV2KEVStringToV2KEVStringMap first;
  first.Insert("color", "red");
  first.Insert("size", "3");
  RecordingCallback init;
  groups_->InitGroupAttributes(kGroup, first, &init);
  ASSERT_TRUE(Succeeded(init));
  EXPECT_EQ(Attributes(kGroup), (std::map<std::string, std::string>{{"color", "red"}, {"size", "3"}}));

  // One key overlaps and one is new: size goes from 3 to 4, shape is added, and color, which is
  // not named, has to stay. A call that replaced the whole set would lose color.
  NQV2KEVStringToV2KEVStringMap change;
  change.Insert("size", "4");
  change.Insert("shape", "round");
  RecordingCallback set;
  groups_->SetGroupAttributes(kGroup, change, &set);
  ASSERT_TRUE(Succeeded(set));
  EXPECT_EQ(Attributes(kGroup),
            (std::map<std::string, std::string>{{"color", "red"}, {"shape", "round"}, {"size", "4"}}));

  RecordingCallback deleted;
  // A key that was never set does not fail the deletion. Only color goes, and shape and size
  // remain.
  groups_->DeleteGroupAttributes(kGroup, List({"color", "unknown"}), &deleted);
  ASSERT_TRUE(Succeeded(deleted));
  EXPECT_EQ(Attributes(kGroup), (std::map<std::string, std::string>{{"shape", "round"}, {"size", "4"}}));

  // Init replaces every attribute.
  NQV2KEVStringToV2KEVStringMap only;
  // Shares no key with the two attributes still there, so either of them surviving would show as
  // an extra entry.
  only.Insert("mood", "calm");
  RecordingCallback reset;
  groups_->InitGroupAttributes(kGroup, only, &reset);
  ASSERT_TRUE(Succeeded(reset));
  EXPECT_EQ(Attributes(kGroup), (std::map<std::string, std::string>{{"mood", "calm"}}));
}

TEST_F(GroupSharedStateTest, CountersAnswerTheServersValuesAfterEachChange) {
  using Counters = std::map<std::string, int64_t>;
  NQV2KEVStringToint64_tMap start;
  start.Insert("likes", 5);
  start.Insert("views", -2);
  RecordingValueCallback<NQV2KEVStringToint64_tMap> set;
  groups_->SetGroupCounters(kGroup, start, &set);
  ASSERT_TRUE(Succeeded(set));
  EXPECT_EQ(Entries(set.value()), (Counters{{"likes", 5}, {"views", -2}}));

  RecordingValueCallback<NQV2KEVStringToint64_tMap> up;
  groups_->IncreaseGroupCounter(kGroup, "likes", 3, &up);
  ASSERT_TRUE(Succeeded(up));
  // 5 + 3 = 8. The answer holds the changed counter alone, so views is not in it.
  EXPECT_EQ(Entries(up.value()), (Counters{{"likes", 8}}));
  RecordingValueCallback<NQV2KEVStringToint64_tMap> down;
  // The amount is given as a positive number and subtracted: -2 - 10 = -12. Counters are signed
  // and do not stop at zero.
  groups_->DecreaseGroupCounter(kGroup, "views", 10, &down);
  ASSERT_TRUE(Succeeded(down));
  EXPECT_EQ(Entries(down.value()), (Counters{{"views", -12}}));

  // Asked by key, duplicates once; an unknown key is simply not there.
  RecordingValueCallback<NQV2KEVStringToint64_tMap> got;
  groups_->GetGroupCounters(kGroup, List({"views", "likes", "views", "none"}), &got);
  ASSERT_TRUE(Succeeded(got));
  EXPECT_EQ(Entries(got.value()), (Counters{{"likes", 8}, {"views", -12}}));

  // The members the server counts as online; a group alice is not in is
  // refused with the server's own code.
  ASSERT_TRUE(Server("group_online alice on", "group_online ok"));
  ASSERT_TRUE(Server("group_online carol on", "group_online ok"));  // not a member
  RecordingValueCallback<uint32_t> online;
  groups_->GetGroupOnlineMemberCount(kGroup, &online);
  ASSERT_TRUE(Succeeded(online));
  // Carol is online too, so a count that ignored membership would come out higher.
  EXPECT_EQ(online.value(), 1u);
  RecordingValueCallback<NQV2KEVStringToint64_tMap> stranger;
  groups_->GetGroupCounters("@TGS#nobody", List({"likes"}), &stranger);
  // Waits directly because Succeeded would fail the test on the nonzero code that is expected
  // here.
  ASSERT_TRUE(stranger.Wait());
  EXPECT_NE(stranger.code(), 0);
  EXPECT_NE(stranger.code(), 6017);
  EXPECT_TRUE(stranger.all_on_main_queue());
}

TEST_F(GroupSharedStateTest, BobsApplicationsAreListedMarkedReadRefusedAndAccepted) {
  // Joining this group leaves an application for alice to answer instead of letting bob in at
  // once. Everything below depends on that.
  const std::string group = Create("Public", "open door", false);
  ASSERT_FALSE(group.empty());
  ASSERT_TRUE(StartPeer("bob"));
  ASSERT_EQ(Peer("join " + group + " let-me-in"), 0);

  V2KEVGroupApplicationResult pending = Applications();
  ASSERT_EQ(pending.applicationList.Size(), 1u);
  const V2KEVGroupApplication first = pending.applicationList[0];
  EXPECT_EQ(Text(first.groupID), group);
  EXPECT_EQ(Text(first.fromUser), "bob");
  EXPECT_EQ(Text(first.requestMsg), "let-me-in");
  EXPECT_EQ(pending.unreadCount, 1u);

  RecordingCallback read;
  groups_->SetGroupApplicationRead(&read);
  ASSERT_TRUE(Succeeded(read));
  // Marking read clears the count and nothing else. The application is still open and is refused
  // next.
  EXPECT_EQ(Applications().unreadCount, 0u);

  // The application is answered as it was delivered, whatever its fields say
  // since.
  V2KEVGroupApplication changed = first;
  // Only the copy is altered. A refusal addressed by this public field would miss the real group,
  // whose entry is checked below.
  changed.groupID = "@TGS#elsewhere";
  RecordingCallback refused;
  groups_->RefuseGroupApplication(changed, "not-today", &refused);
  ASSERT_TRUE(Succeeded(refused));
  // The server keeps it, handled by alice, refused, with her reason.
  V2KEVGroupApplicationResult handled = Applications();
  // Still one entry: the refusal updates the application in place.
  ASSERT_EQ(handled.applicationList.Size(), 1u);
  EXPECT_EQ(Text(handled.applicationList[0].groupID), group);
  EXPECT_EQ(handled.applicationList[0].handleStatus, V2KEV_GROUP_APPLICATION_HANDLE_STATUS_HANDLED_BY_SELF);
  EXPECT_EQ(handled.applicationList[0].handleResult, V2KEV_GROUP_APPLICATION_HANDLE_RESULT_REFUSE);
  EXPECT_EQ(Text(handled.applicationList[0].handledMsg), "not-today");

  // A new request after a refusal becomes a second application beside the handled one, hence two
  // entries.
  ASSERT_EQ(Peer("join " + group + " please"), 0);
  V2KEVGroupApplicationResult again = Applications();
  ASSERT_EQ(again.applicationList.Size(), 2u);
  const V2KEVGroupApplication* open = nullptr;
  // Picks the open application by its status, so the test does not rely on the order of the list.
  for (size_t i = 0; i < again.applicationList.Size(); ++i) {
    if (again.applicationList[i].handleStatus == V2KEV_GROUP_APPLICATION_HANDLE_STATUS_UNHANDLED) {
      // Points into again, which must stay alive and unchanged until the application has been
      // accepted.
      open = &again.applicationList[i];
    }
  }
  ASSERT_NE(open, nullptr);
  EXPECT_EQ(Text(open->requestMsg), "please");
  RecordingCallback accepted;
  groups_->AcceptGroupApplication(*open, "welcome", &accepted);
  ASSERT_TRUE(Succeeded(accepted));
  RecordingValueCallback<V2KEVGroupMemberInfoResult> members;
  // The accept reporting success does not by itself show that bob got in, so the member list is
  // read.
  groups_->GetGroupMemberList(group.c_str(), 0, 0, &members);
  ASSERT_TRUE(Succeeded(members));
  bool bob_in = false;
  for (size_t i = 0; i < members.value().memberInfoList.Size(); ++i) {
    if (Text(members.value().memberInfoList[i].userID) == "bob") bob_in = true;
  }
  EXPECT_TRUE(bob_in);
}

TEST_F(GroupSharedStateTest, ACommunitysTopicsFromCreationToDeletion) {
  // Created with topic support switched on, since the rest of the test makes topics in it.
  const std::string community = Create("Community", "hall", true);
  ASSERT_FALSE(community.empty());
  RecordingValueCallback<NQV2KEVGroupInfoVector> communities;
  groups_->GetJoinedCommunityList(&communities);
  ASSERT_TRUE(Succeeded(communities));
  bool listed = false;
  // Looks for the one ID instead of comparing the whole list, so other communities do not matter.
  for (size_t i = 0; i < communities.value().Size(); ++i) {
    if (Text(communities.value()[i].groupID) == community) listed = true;
  }
  EXPECT_TRUE(listed);

  V2KEVTopicInfo topic;
  topic.topicName = "lobby";
  topic.introduction = "say hello";
  RecordingValueCallback<V2KEVString> created;
  groups_->CreateTopicInCommunity(community.c_str(), topic, &created);
  ASSERT_TRUE(Succeeded(created));
  const std::string topic_id = Text(created.value());
  // Searching backwards from position 0 can only match at the very start, which makes this a
  // prefix test: a topic's ID begins with the ID of its community.
  EXPECT_EQ(topic_id.rfind(community + "@TOPIC#_", 0), 0u) << topic_id;

  NQV2KEVTopicInfoResultVector read = Topics(community, topic_id);
  ASSERT_EQ(read.Size(), 1u);
  EXPECT_EQ(read[0].errorCode, 0) << Text(read[0].errorMsg);
  EXPECT_EQ(Text(read[0].topicInfo.topicID), topic_id);
  EXPECT_EQ(Text(read[0].topicInfo.topicName), "lobby");

  V2KEVTopicInfo change;
  change.topicID = topic_id.c_str();
  change.topicName = "foyer";
  change.introduction = "not sent";
  // The flag names the topic name as the one field to change, and topicID says which topic is
  // meant.
  change.modifyFlag = V2KEV_GROUP_INFO_MODIFY_FLAG_GROUP_NAME;
  RecordingCallback set;
  groups_->SetTopicInfo(change, &set);
  ASSERT_TRUE(Succeeded(set));
  read = Topics(community, topic_id);
  ASSERT_EQ(read.Size(), 1u);
  EXPECT_EQ(Text(read[0].topicInfo.topicName), "foyer");
  EXPECT_TRUE(read[0].topicInfo.introduction.Empty());  // not in the change's flags

  RecordingValueCallback<NQV2KEVTopicOperationResultVector> deleted;
  // One real and one unknown ID. The call as a whole succeeds, and each ID gets its own code in
  // the order asked: 0 for the first, an error for the second.
  groups_->DeleteTopicFromCommunity(community.c_str(), List({topic_id.c_str(), "nothing@TOPIC#_9"}), &deleted);
  ASSERT_TRUE(Succeeded(deleted));
  ASSERT_EQ(deleted.value().Size(), 2u);
  EXPECT_EQ(Text(deleted.value()[0].topicID), topic_id);
  EXPECT_EQ(deleted.value()[0].errorCode, 0);
  EXPECT_NE(deleted.value()[1].errorCode, 0);
  read = Topics(community, topic_id);
  // Asking for a deleted topic still yields one entry, now with an error code in place of the
  // topic.
  ASSERT_EQ(read.Size(), 1u);
  EXPECT_NE(read[0].errorCode, 0);
}

}  // namespace
}  // namespace app_test
