// The group notify handler on hand-made notification messages: which
// module update and which app event each tip and system notice gives (once),
// the login user left out of member events, saturated mute ends, and
// notices about a group the user is not in dropped.
#include <gtest/gtest.h>

#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "core/group/notify/group_notify_delegate.h"
#include "core/group/notify/group_notify_handler.h"
#include "core/model/group_element/group_system_element.h"
#include "core/model/group_element/group_tips_element.h"
#include "core/storage/notify/notify_center.h"
#include "platform/base/bind.h"
#include "tests/group/group_grpnote_recording_observer.h"

namespace {

// Feeds hand-built messages to a GroupNotifyHandler and compares two recordings as text: the
// module updates the delegate gets and the app events the observer gets. Notice wraps one element,
// from Tips or System, in a group message. Receive passes it straight to the handler, while the
// last test posts through NotifyCenter to cover login and logout. Both recordings grow with each
// message, so a test either clears them between messages or expects the sum. The login user is bob
// with this tiny ID, both in the callback given to the handler and in member lists, so own entries
// match on both IDs.
constexpr uint64_t kGrpnoteNotifyHandlerSelfTiny = 20002;

using group_test::Names;
using group_test::RecordingGroupObserver;

// Every module update as one line.
class RecordingDelegate : public GroupNotifyDelegate {
 public:
  // Kept in call order, so comparing the whole vector also catches a repeated, missing or
  // misplaced update.
  std::vector<std::string> calls;
  // The answer IsJoinedGroup gives for every group ID. No recorded call changes it, so a "joined
  // g" update does not make the user a member here; a test has to set it.
  bool joined = true;

  void OnGroupJoined(const std::string& group_id) override { calls.push_back("joined " + group_id); }
  void OnGroupQuit(const std::string& group_id) override { calls.push_back("quit " + group_id); }
  // The whole member list goes into the line, the login user included. That shows the update and
  // the event apart: a join of bob alone records "members+ g Public bob 5" here and no event.
  void OnGroupMembersJoined(const std::string& group_id, const std::string& type,
                            const std::vector<im::GroupMemberInfo>& members, uint32_t count) override {
    calls.push_back("members+ " + group_id + " " + type + " " + Names(members) + " " + std::to_string(count));
  }
  void OnGroupMembersLeft(const std::string& group_id, const std::string& type,
                          const std::vector<im::GroupMemberInfo>& members, uint32_t count) override {
    calls.push_back("members- " + group_id + " " + type + " " + Names(members) + " " + std::to_string(count));
  }
  // Records how many changes came, not what they are, so a tip with an empty change list still
  // leaves a trace as "info g 0".
  void OnGroupInfoChangeNotify(const std::string& group_id, const std::string&,
                               const std::vector<im::GroupInfoChangeItem>& changes) override {
    calls.push_back("info " + group_id + " " + std::to_string(changes.size()));
  }
  // The flag tells which of the printed fields the update is about: the tables expect 2 with a
  // role, 4 with a mute and 1 with a receive option. The other fields print their defaults, and "
  // notify" appears when modify_reserved is set.
  void OnGroupMemberInfoChangeNotify(const std::string& group_id, const std::string&,
                                     const im::GroupMemberInfoModifyParam& param) override {
    const im::GroupMemberInfo& m = param.member_info;
    calls.push_back("member " + group_id + " " + m.user_id + " flag=" + std::to_string(param.modify_flag) +
                    " role=" + std::to_string(m.role) + " mute=" + std::to_string(m.shutup_time) +
                    " option=" + std::to_string(m.message_receive_option) +
                    (param.modify_reserved ? " notify" : ""));
  }
  void OnGroupCounterChangeNotify(const std::string& group_id,
                                  const std::vector<im::GroupCounterChangeInfo>& changes) override {
    calls.push_back("counters " + group_id + " " + std::to_string(changes.size()));
  }
  void OnGroupOnlineMemberCountNotify(const std::string& group_id, uint32_t count, uint32_t expiry) override {
    calls.push_back("online " + group_id + " " + std::to_string(count) + " " + std::to_string(expiry));
  }
  // The brackets keep an empty community ID visible, as in "topic+ [] g".
  void OnTopicCreated(const std::string& community_id, const std::string& topic_id) override {
    calls.push_back("topic+ [" + community_id + "] " + topic_id);
  }
  void OnTopicsDeleted(const std::string& community_id, const std::vector<std::string>& topic_ids) override {
    calls.push_back("topic- " + community_id + " " + std::to_string(topic_ids.size()));
  }
  bool IsJoinedGroup(const std::string&) override { return joined; }
};

// Role, mute and receive option stay at their defaults, so a value such as role=300 in an update
// must have come from the handler.
im::GroupMemberInfo MemberWithTinyId(const std::string& user_id, uint64_t tiny_id) {
  im::GroupMemberInfo member;
  member.user_id = user_id;
  member.tiny_id = tiny_id;
  return member;
}

im::UserInfo GrpnoteNotifyHandlerSelf() {
  im::UserInfo self;
  self.user_id = "bob";
  self.tiny_id = kGrpnoteNotifyHandlerSelfTiny;
  return self;
}

// Takes ownership of the element. The message type 2 marks a group message, and the group ID is
// always "g"; the C2C case overwrites the type afterwards. In the tables, sub types 20 and 56
// carry tips and 23 carries system notices.
std::shared_ptr<im::Message> Notice(uint32_t sub_type, const std::string& group_type,
                                    std::unique_ptr<im::MessageBaseElement> element) {
  auto message = std::make_shared<im::Message>();
  message->message_type = 2;
  message->message_sub_type = sub_type;
  message->group_id = "g";
  message->group_type = group_type;
  message->message_elements.push_back(std::move(element));
  return message;
}

// The operator is always alice, and the member count of 5 is the number that ends each "members+"
// and "members-" line. With no members given, a quit tip still yields "members- g Public alice 5",
// since the one who leaves is the operator.
std::unique_ptr<im::GroupTipsElement> Tips(int32_t type, std::vector<im::GroupMemberInfo> members = {}) {
  auto tips = std::make_unique<im::GroupTipsElement>();
  tips->group_tips_type = type;
  tips->operator_member_info = MemberWithTinyId("alice", 20001);
  tips->target_member_info_list = std::move(members);
  tips->member_count = 5;
  return tips;
}

// The operator is alice here too, so when an event names bob, as in "kicked g by alice bob", that
// name comes from the login user callback and not from the notice. The reason shows up in the
// "apply" event.
std::unique_ptr<im::GroupSystemElement> System(int32_t type) {
  auto notice = std::make_unique<im::GroupSystemElement>();
  notice->group_system_type = type;
  notice->operator_member_info = MemberWithTinyId("alice", 20001);
  notice->operate_reason = "why";
  return notice;
}

class GroupNotifyHandlerTest : public ::testing::Test {
 protected:
  GroupNotifyHandlerTest() : handler_(base::BindRepeating(&GrpnoteNotifyHandlerSelf)) {
    handler_.SetDelegate(&delegate_);
    handler_.SetObserver(observer_);
  }

  // Bypasses NotifyCenter, so these tests need no OnLogin call.
  void Receive(std::shared_ptr<im::Message> message) { handler_.OnReceiveGroupNotifyMessage(1, message); }

  // Declared before handler_, which holds a plain pointer to it. Members are destroyed in reverse
  // order, so the delegate outlives the handler.
  RecordingDelegate delegate_;
  std::shared_ptr<RecordingGroupObserver> observer_ = std::make_shared<RecordingGroupObserver>();
  GroupNotifyHandler handler_;
};

// Updates keep the full member list and events drop the login user. For "kicked" with carol and
// bob, the update says "carol,bob" and the event "carol". An event whose list becomes empty that
// way is not sent, yet a revoke that had no members from the start still gives "revoke g []". The
// group type picks the join event: "enter" for Public, "invited ... by" for Private.
TEST_F(GroupNotifyHandlerTest, EachTipGivesItsUpdateAndEventOnce) {
  struct Case {
    const char* name;
    std::shared_ptr<im::Message> message;
    std::vector<std::string> calls;
    std::vector<std::string> events;
  } cases[] = {
      {"join", Notice(20, "Public", Tips(1, {MemberWithTinyId("carol", 20003)})),
       {"members+ g Public carol 5"},
       {"enter g carol"}},
      // Only the first entry of the login user is left out of the event.
      {"join with self", Notice(20, "Private", Tips(1, {MemberWithTinyId("bob", kGrpnoteNotifyHandlerSelfTiny), MemberWithTinyId("bob", kGrpnoteNotifyHandlerSelfTiny)})),
       {"members+ g Private bob,bob 5"},
       {"invited g by alice bob"}},
      {"join of self only", Notice(20, "Public", Tips(1, {MemberWithTinyId("bob", kGrpnoteNotifyHandlerSelfTiny)})),
       {"members+ g Public bob 5"},
       {}},
      {"quit", Notice(20, "Public", Tips(2)), {"members- g Public alice 5"}, {"leave g alice"}},
      {"kicked", Notice(20, "Public", Tips(3, {MemberWithTinyId("carol", 20003), MemberWithTinyId("bob", kGrpnoteNotifyHandlerSelfTiny)})),
       {"members- g Public carol,bob 5"},
       {"kicked g by alice carol"}},
      {"banned self only", Notice(20, "Public", Tips(10, {MemberWithTinyId("bob", kGrpnoteNotifyHandlerSelfTiny)})),
       {"members- g Public bob 5"},
       {}},
      {"grant", Notice(20, "Public", Tips(4, {MemberWithTinyId("carol", 20003)})),
       {"member g carol flag=2 role=300 mute=0 option=0 notify"},
       {"grant g [carol]"}},
      {"revoke none", Notice(20, "Public", Tips(5)), {}, {"revoke g []"}},
      {"topic tips sub type", Notice(56, "Community", Tips(6)), {"info g 0"}, {}},
      {"unknown type", Notice(20, "Public", Tips(9)), {}, {}},
  };
  for (Case& c : cases) {
    // All cases share one handler and one pair of recorders, so leftovers from the previous case
    // would fail this one.
    delegate_.calls.clear();
    observer_->Clear();
    Receive(c.message);
    // EXPECT rather than ASSERT lets the remaining cases run after a mismatch, and the name tells
    // which one failed.
    EXPECT_EQ(delegate_.calls, c.calls) << c.name;
    EXPECT_EQ(observer_->Events(), c.events) << c.name;
  }
}

TEST_F(GroupNotifyHandlerTest, MemberMutesAndOnlineCounts) {
  auto tips = Tips(7);
  im::GroupMemberInfoChangeItem self;
  self.user_id = "bob";
  self.tiny_id = kGrpnoteNotifyHandlerSelfTiny;
  self.shutup_time = 60;
  im::GroupMemberInfoChangeItem carol;
  carol.user_id = "carol";
  carol.tiny_id = 20003;
  // The update carries an end time, not a duration. Adding any clock value of 1 or more to
  // 4294967294 reaches or passes the 32-bit top, so the expected end is 4294967295 whatever the
  // time of the run.
  carol.shutup_time = std::numeric_limits<uint32_t>::max() - 1;
  // The list holds copies, so self can be used again for the second tip. Bob comes first, which
  // means skipping him must not end the walk before carol.
  tips->group_member_info_change_list = {self, carol};
  // The count is reported from the same tip as the mutes, after them. The second tip leaves this
  // flag alone and gives no "online" line.
  tips->has_online_member_count_info = true;
  tips->online_member_count_info.online_member_count = 7;
  tips->online_member_count_info.expired_time = 30;
  Receive(Notice(20, "Public", std::move(tips)));
  // The login user's own item is left to the system notice; a duration near
  // the top saturates instead of wrapping; the event keeps the durations.
  EXPECT_EQ(delegate_.calls,
            (std::vector<std::string>{"member g carol flag=4 role=0 mute=4294967295 option=0 notify", "online g 7 30"}));
  EXPECT_EQ(observer_->Events(), (std::vector<std::string>{"member g carol:4294967294"}));

  delegate_.calls.clear();
  observer_->Clear();
  // With the login user's item left out nothing remains, and then neither an update nor an event
  // with an empty list may be sent.
  auto only_self = Tips(7);
  only_self->group_member_info_change_list = {self};
  Receive(Notice(20, "Public", std::move(only_self)));
  EXPECT_TRUE(delegate_.calls.empty());
  EXPECT_TRUE(observer_->Events().empty());
}

// The notices built up front are those that need a field System does not fill. Each is moved into
// the table, so its pointer is null afterwards and it can serve one case.
TEST_F(GroupNotifyHandlerTest, EachSystemNoticeGivesItsUpdateAndEventOnce) {
  auto shutup = System(16);
  shutup->shutup_time = 120;
  auto option = System(20);
  option->group_message_recv_option = 2;
  // Carries no community ID, so the update shows empty brackets and the event two spaces in a row.
  // The message's group ID "g" stands as the topic ID.
  auto topic = System(17);
  auto custom = System(255);
  custom->custom_info = "data";
  auto invite = System(23);
  invite->target_member_info_list = {MemberWithTinyId("carol", 20003)};
  // The second ID has no entry in the member list, and the expected event names carol alone.
  invite->target_tiny_id_list = {20003, 20004};
  struct Case {
    const char* name;
    std::shared_ptr<im::Message> message;
    std::vector<std::string> calls;
    std::vector<std::string> events;
  } cases[] = {
      {"join request", Notice(23, "Public", System(1)), {}, {"apply g alice why"}},
      {"join accepted", Notice(23, "Public", System(2)), {"joined g"}, {"enter g bob", "processed g by alice 1"}},
      {"join refused", Notice(23, "Public", System(3)), {}, {"processed g by alice 2"}},
      {"kicked", Notice(23, "Public", System(4)), {"quit g"}, {"kicked g by alice bob"}},
      {"banned", Notice(23, "Public", System(21)), {"quit g"}, {"kicked g by alice bob"}},
      {"dismissed", Notice(23, "Public", System(5)), {"quit g"}, {"dismissed g by alice"}},
      {"created", Notice(23, "Public", System(6)), {"joined g"}, {"created g"}},
      {"invited private", Notice(23, "Private", System(7)), {"joined g"}, {"invited g by alice bob"}},
      {"invited public", Notice(23, "Public", System(7)), {"joined g"}, {"enter g bob"}},
      {"quit", Notice(23, "Public", System(8)), {"quit g"}, {"quit g"}},
      {"recycled", Notice(23, "Public", System(11)), {"quit g"}, {"recycled g"}},
      {"invitation", Notice(23, "Public", System(12)), {}, {"application 2 g "}},
      {"muted", Notice(23, "Public", std::move(shutup)), {}, {"member g bob:120"}},
      {"receive option", Notice(23, "Public", std::move(option)),
       {"member g bob flag=1 role=0 mute=0 option=2 notify"},
       {}},
      {"topic without community", Notice(23, "Community", std::move(topic)), {"topic+ [] g"}, {"topic+  g"}},
      {"invitation for admin", Notice(23, "Public", std::move(invite)), {}, {"application 3 g carol"}},
      {"custom", Notice(23, "Public", std::move(custom)), {}, {"custom g data"}},
      // Tips in a system message, and a system notice with a tips sub type,
      // do nothing.
      {"tips in system", Notice(23, "Public", Tips(1, {MemberWithTinyId("carol", 20003)})), {}, {}},
      {"system in tips", Notice(20, "Public", System(5)), {}, {}},
  };
  for (Case& c : cases) {
    delegate_.calls.clear();
    observer_->Clear();
    Receive(c.message);
    // The end time in this update is not a fixed number, so the text is compared up to "mute=" and
    // the table's empty list for this case is not used. The exact duration of 120 is still checked
    // through the event.
    if (std::string(c.name) == "muted") {
      // Must be an ASSERT: reading calls[0] from an empty vector would be undefined behaviour.
      ASSERT_EQ(delegate_.calls.size(), 1u);
      // With a start position of 0, rfind looks for the text at the very beginning and nowhere
      // else; it returns 0 on a match and npos otherwise.
      EXPECT_EQ(delegate_.calls[0].rfind("member g bob flag=4 role=0 mute=", 0), 0u) << delegate_.calls[0];
    } else {
      EXPECT_EQ(delegate_.calls, c.calls) << c.name;
    }
    EXPECT_EQ(observer_->Events(), c.events) << c.name;
  }
}

TEST_F(GroupNotifyHandlerTest, NoticesOfAGroupWeAreNotInAreDropped) {
  delegate_.joined = false;
  // A forged tip or a notice that changes a group the user is not in.
  Receive(Notice(20, "Public", Tips(1, {MemberWithTinyId("carol", 20003)})));
  Receive(Notice(20, "Public", Tips(6)));
  Receive(Notice(23, "Public", System(5)));
  Receive(Notice(23, "Public", System(20)));
  EXPECT_TRUE(delegate_.calls.empty());
  EXPECT_TRUE(observer_->Events().empty());
  // Notices that bring the user in are taken.
  Receive(Notice(23, "Public", System(7)));
  // The delegate still answers that the user is not in the group, so this notice passes because of
  // its kind. Nothing was cleared before it, so the single entry also confirms that the four
  // dropped notices left no trace.
  EXPECT_EQ(delegate_.calls, (std::vector<std::string>{"joined g"}));
  EXPECT_EQ(observer_->Events(), (std::vector<std::string>{"enter g bob"}));
}

TEST_F(GroupNotifyHandlerTest, ListensBetweenLoginAndLogoutOnly) {
  // One message is posted before login, during the session and after logout, so the differing
  // results come from the handler's subscription alone.
  auto message = Notice(20, "Public", Tips(2));
  NotifyCenter::GetInstance()->Post(GroupNotifyHandler::kNotificationEvent, uint32_t{1}, message);
  EXPECT_TRUE(delegate_.calls.empty());
  handler_.OnLogin();
  NotifyCenter::GetInstance()->Post(GroupNotifyHandler::kNotificationEvent, uint32_t{1}, message);
  NotifyCenter::GetInstance()->Post(GroupNotifyHandler::kPrivateGroupMessageEvent, std::string("p"));
  // A C2C message with a tips sub type is not a group notice.
  auto c2c = Notice(20, "", Tips(2));
  c2c->message_type = 1;
  NotifyCenter::GetInstance()->Post(GroupNotifyHandler::kNotificationEvent, uint32_t{1}, c2c);
  // Read straight after the posts with no task loop run, so delivery has to happen inside Post.
  // The two entries are the tip and the private group event, which carries just a group ID; the
  // C2C message adds none.
  EXPECT_EQ(delegate_.calls, (std::vector<std::string>{"members- g Public alice 5", "joined p"}));
  handler_.OnLogout();
  NotifyCenter::GetInstance()->Post(GroupNotifyHandler::kNotificationEvent, uint32_t{1}, message);
  // Still the two entries from the session, so the post after logout did not reach the delegate.
  EXPECT_EQ(delegate_.calls.size(), 2u);
}

}  // namespace
