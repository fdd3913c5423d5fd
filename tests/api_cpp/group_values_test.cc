// The group values and their conversions to and from the engine's records:
// the add options and their "not set" value, the fields a new group is
// created from, search parameters, per-user results, and join applications
// that keep the record they were made from.
#include <gtest/gtest.h>

#include <memory>

#include "api/cpp/convert/group_application_convert.h"
#include "api/cpp/convert/group_convert.h"
#include "api/cpp/convert/group_info_convert.h"

namespace {

// Covers the places where group values on the two sides differ in number, in fields or in what a
// default means, and then the values that own heap data. An application points to the engine
// record it was made from, and a topic points to its last message. Copying, assigning and erasing
// must therefore clone or release the right object, which the last two tests provoke step by step.
// ValuesList keeps the order given and any empty strings, since the search tests depend on both.
NQV2KEVStringVector ValuesList(std::initializer_list<const char*> items) {
  NQV2KEVStringVector out;
  for (const char* item : items) out.PushBack(item);
  return out;
}

TEST(GroupValuesTest, AddOptionsShiftByOneAndUnsetIsNotSent) {
  const V2KEVGroupInfo fresh;
  EXPECT_EQ(fresh.groupAddOpt, V2KEV_GROUP_ADD_UNSET);
  EXPECT_EQ(fresh.groupApproveOpt, V2KEV_GROUP_ADD_UNSET);
  EXPECT_EQ(fresh.modifyFlag, 0u);
  // Nothing was chosen in the fresh value, so both options go out as 0, the number the engine side
  // uses here for no option.
  const im::GroupInfo sent = ConvertToIMGroupInfo(fresh);
  EXPECT_EQ(sent.apply_approve_option, 0);
  EXPECT_EQ(sent.invite_approve_option, 0);

  // Known engine options are 1 to 3. Anything else, 0 included, is delivered as the "any" option
  // and not as unset, so an app sees unset only in a value it created itself.
  const struct {
    int32_t engine;
    V2KEVGroupAddOpt app;
  } from_engine[] = {{1, V2KEV_GROUP_ADD_FORBID}, {2, V2KEV_GROUP_ADD_AUTH}, {3, V2KEV_GROUP_ADD_ANY},
                     {0, V2KEV_GROUP_ADD_ANY},    {7, V2KEV_GROUP_ADD_ANY}};
  // Both options get the same number because both must follow the same table.
  for (const auto& c : from_engine) {
    im::GroupInfo info;
    info.apply_approve_option = c.engine;
    info.invite_approve_option = c.engine;
    const V2KEVGroupInfo delivered = ConvertToV2KEVGroupInfo(info);
    EXPECT_EQ(delivered.groupAddOpt, c.app) << c.engine;
    EXPECT_EQ(delivered.groupApproveOpt, c.app) << c.engine;
  }
  // The app's 0 to 2 go up by one, so 1 becomes 2; numbers on either side of that range, such as 3
  // and -1, become 0.
  const struct {
    int32_t app;
    int32_t engine;
  } to_engine[] = {{0, 1}, {1, 2}, {2, 3}, {3, 0}, {-1, 0}};
  for (const auto& c : to_engine) EXPECT_EQ(ConvertToIMGroupAddOpt(c.app), c.engine) << c.app;
}

// The engine nests the login user's role, receive option and join time in self_member_info, while
// the interface has them directly on the group.
TEST(GroupValuesTest, AGroupIsDeliveredWithTheLoginUsersOwnMembership) {
  im::GroupInfo info;
  info.group_id = "g1";
  info.group_name = "crew";
  info.owner_user_id = "alice";
  info.group_info_timestamp = 11;
  info.member_online_count = 3;
  info.member_max_count = 200;
  // The explicit length keeps the zero byte in the value; without it the string would be just "a"
  // and the size check of 3 below would fail.
  info.custom_info["k"] = std::string("a\0b", 3);
  info.self_member_info.role = 300;
  info.self_member_info.message_receive_option = 3;
  info.self_member_info.join_time = 99;
  const V2KEVGroupInfo out = ConvertToV2KEVGroupInfo(info);
  EXPECT_STREQ(out.groupID.CString(), "g1");
  EXPECT_STREQ(out.owner.CString(), "alice");
  EXPECT_EQ(out.lastInfoTime, 11u);
  EXPECT_EQ(out.onlineCount, 3u);
  EXPECT_EQ(out.memberMaxCount, 200u);
  EXPECT_EQ(out.role, 300u);
  EXPECT_EQ(out.recvOpt, V2KEV_RECEIVE_NOT_NOTIFY_MESSAGE);
  EXPECT_EQ(out.joinTime, 99u);
  EXPECT_EQ(out.customInfo.Get("k").Size(), 3u);

  // A copy carries the flag the app set.
  V2KEVGroupInfo flagged = out;
  // The flag has bits above the lowest byte, so a copy that narrowed it to eight bits would show
  // 0x09.
  flagged.modifyFlag = 0x109;
  const V2KEVGroupInfo copy(flagged);
  EXPECT_EQ(copy.modifyFlag, 0x109u);
  // Back to the engine, the custom bytes whole.
  EXPECT_EQ(ConvertToIMGroupInfo(copy).custom_info.at("k"), std::string("a\0b", 3));
}

// The owner and the mute switch are set here only to show that they are left out. Creation carries
// the name, type, options, topic support and custom fields, and the group ID stays empty because
// none was given.
TEST(GroupValuesTest, ANewGroupSendsOnlyWhatCreationReads) {
  V2KEVGroupInfo info;
  info.groupName = "crew";
  info.groupAddOpt = V2KEV_GROUP_ADD_AUTH;
  info.groupApproveOpt = V2KEV_GROUP_ADD_FORBID;
  info.isSupportTopic = true;
  info.allMuted = true;
  info.owner = "mallory";
  info.customInfo.Insert("k", V2KEVBuffer(reinterpret_cast<const uint8_t*>("v"), 1));
  // For "Private" both options are cleared to 0 even though the app set them. The comparison is
  // case-sensitive: "private" counts as another type and keeps 2 and 1.
  const struct {
    const char* type;
    int32_t apply;
    int32_t invite;
  } cases[] = {{"Work", 2, 1}, {"Public", 2, 1}, {"Private", 0, 0}, {"private", 2, 1}};
  // The same value is reused and only the type changes, so the differing options can come from
  // nothing but the type.
  for (const auto& c : cases) {
    info.groupType = c.type;
    const im::GroupInfo sent = ConvertToIMCreateGroupInfo(info);
    EXPECT_EQ(sent.group_type, c.type);
    EXPECT_EQ(sent.apply_approve_option, c.apply) << c.type;
    EXPECT_EQ(sent.invite_approve_option, c.invite) << c.type;
    EXPECT_EQ(sent.group_name, "crew");
    EXPECT_TRUE(sent.is_support_topic);
    EXPECT_TRUE(sent.group_id.empty());
    EXPECT_FALSE(sent.is_all_shutup);
    EXPECT_TRUE(sent.owner_user_id.empty());
    EXPECT_EQ(sent.custom_info.at("k"), "v");
  }

  NQV2KEVCreateGroupMemberInfoVector members;
  // Role 200 is sent as 0, while 300, 0 and 400 pass unchanged. The list keeps its order and
  // length, so the checks below go by index.
  for (uint32_t role : {200u, 300u, 0u, 400u}) {
    V2KEVCreateGroupMemberInfo member;
    member.userID = "u";
    member.role = role;
    members.PushBack(member);
  }
  const std::vector<im::GroupMemberInfo> sent = ConvertToIMCreateGroupMemberList(members);
  ASSERT_EQ(sent.size(), 4u);
  EXPECT_EQ(sent[0].role, 0u);
  EXPECT_EQ(sent[1].role, 300u);
  EXPECT_EQ(sent[2].role, 0u);
  EXPECT_EQ(sent[3].role, 400u);
}

TEST(GroupValuesTest, SearchParametersNameTheirFieldsInOrder) {
  V2KEVGroupSearchParam groups;
  EXPECT_FALSE(groups.isSearchGroupID);
  EXPECT_FALSE(groups.isSearchGroupName);
  // Empty keywords are dropped for a group search and the rest keep their order, leaving "a" and
  // "b".
  groups.keywordList = ValuesList({"", "a", "", "b"});
  // With neither switch on, the field list is empty; no field is picked by default.
  EXPECT_TRUE(ConvertToIMGroupSearchParam(groups).search_field_list.empty());
  // The name switch is set before the ID switch, yet the list comes out as 1, 2: the order is
  // fixed by the converter and not by the app.
  groups.isSearchGroupName = true;
  groups.isSearchGroupID = true;
  const im::GroupSearchParam group_param = ConvertToIMGroupSearchParam(groups);
  EXPECT_EQ(group_param.keyword_list, (std::vector<std::string>{"a", "b"}));
  EXPECT_EQ(group_param.search_field_list, (std::vector<uint32_t>{1, 2}));

  V2KEVGroupMemberSearchParam members;
  // A member search keeps the empty keyword, unlike the group search above, so the two converters
  // cannot share one keyword filter.
  members.keywordList = ValuesList({"", "x"});
  members.isSearchMemberNameCard = true;
  members.isSearchMemberNickName = true;
  const im::GroupMemberSearchParam member_param = ConvertToIMGroupMemberSearchParam(members);
  EXPECT_TRUE(member_param.group_id_list.empty());
  EXPECT_EQ(member_param.keyword_list, (std::vector<std::string>{"", "x"}));
  EXPECT_EQ(member_param.search_field_list, (std::vector<uint32_t>{2, 8}));

  NQV2KEVStringToV2KEVGroupMemberFullInfoVectorMap found;
  // Looking up a missing key gives an empty list and must not insert it. The size check after it
  // would catch a lookup that behaves like operator[] of std::map.
  EXPECT_TRUE(found.Get("absent").Empty());
  EXPECT_EQ(found.Size(), 0u);
}

TEST(GroupValuesTest, MembersAndTheirPerUserResults) {
  // The engine's 0 and 1 both become 0, 2 to 5 go down by one, and the unknown 6 falls back to 0.
  const struct {
    uint32_t engine;
    uint32_t app;
  } results[] = {{0, 0}, {1, 0}, {2, 1}, {3, 2}, {4, 3}, {5, 4}, {6, 0}};
  for (const auto& c : results) EXPECT_EQ(ConvertToV2KEVGroupMemberResult(c.engine), c.app) << c.engine;

  V2KEVGroupMemberFullInfo member;
  EXPECT_EQ(member.role, 0u);
  EXPECT_FALSE(member.isOnline);
  member.userID = "bob";
  member.nameCard = "b";
  member.role = V2KEV_GROUP_MEMBER_ROLE_ADMIN;
  member.muteUntil = 60;
  member.isOnline = true;
  member.modifyFlag = 0x0A;
  member.customInfo.Insert("k", V2KEVBuffer(reinterpret_cast<const uint8_t*>("v"), 1));
  // The conversion below reads this copy and not the original, so a field lost in copying would
  // show up in the sent record too.
  const V2KEVGroupMemberFullInfo copy(member);
  EXPECT_TRUE(copy.isOnline);
  EXPECT_EQ(copy.modifyFlag, 0x0Au);
  const im::GroupMemberInfo sent = ConvertToIMGroupMemberFullInfo(copy);
  EXPECT_EQ(sent.user_id, "bob");
  EXPECT_EQ(sent.name_card, "b");
  EXPECT_EQ(sent.role, 300u);
  EXPECT_EQ(sent.shutup_time, 60u);
  EXPECT_EQ(sent.custom_info.at("k"), "v");
}

// The authentication text serves as a marker. The tests read it only from engine records, so
// finding it in a sent application proves that the kept record was used and not the visible
// fields.
im::GroupApplication EngineApplication() {
  im::GroupApplication record;
  record.group_id = "g1";
  record.from_user_id = "carol";
  record.to_user_id = "alice";
  record.request_time = 77;
  record.request_message = "let me in";
  record.application_type = 3;
  record.response_status = 1;
  record.response_type = 0;
  record.authentication = "opaque";
  return record;
}

TEST(GroupValuesTest, ADeliveredApplicationAnswersWithTheRecordItCameFrom) {
  // Held on the heap so that the source can be destroyed while its copy is still in use.
  auto delivered = std::make_unique<V2KEVGroupApplication>(ConvertToV2KEVGroupApplication(EngineApplication()));
  EXPECT_EQ(delivered->applicationType, V2KEV_GROUP_INVITE_APPLICATION_NEED_APPROVED_BY_ADMIN);
  EXPECT_EQ(delivered->handleStatus, V2KEV_GROUP_APPLICATION_HANDLE_STATUS_UNHANDLED);
  // Not yet answered: the result reads "agree" until the status says more.
  EXPECT_EQ(delivered->handleResult, V2KEV_GROUP_APPLICATION_HANDLE_RESULT_AGREE);
  EXPECT_EQ(delivered->addTime, 77u);

  // A copy owns its own record and outlives the source; a changed field does
  // not change what is sent.
  V2KEVGroupApplication copy(*delivered);
  // Destroys the source and its record. If the copy shared the pointer instead of cloning the
  // record, the conversion below would read freed memory.
  delivered.reset();
  // The kept record wins over the visible fields: the app now shows "other", but "g1" is sent.
  copy.groupID = "other";
  const im::GroupApplication sent = ConvertToIMGroupApplication(copy);
  EXPECT_EQ(sent.group_id, "g1");
  EXPECT_EQ(sent.authentication, "opaque");
  // Assigning to itself keeps the record.
  const V2KEVGroupApplication& same = copy;
  copy = same;
  EXPECT_EQ(ConvertToIMGroupApplication(copy).authentication, "opaque");

  // Assigning an application without a record drops the target's.
  V2KEVGroupApplication built;
  built.groupID = "g2";
  built.applicationType = V2KEV_GROUP_INVITE_APPLICATION_NEED_APPROVED_BY_INVITEE;
  // The target still holds a record here. It has to be released and the pointer cleared, otherwise
  // the next conversion would send the old "g1" instead of "g2".
  copy = built;
  EXPECT_EQ(copy.obj_ptr, nullptr);
  EXPECT_EQ(ConvertToIMGroupApplication(copy).group_id, "g2");

  // Built by the app: field by field, a refusal as the engine's 2.
  const im::GroupApplication from_fields = ConvertToIMGroupApplication(built);
  EXPECT_EQ(from_fields.application_type, 2);
  EXPECT_EQ(from_fields.response_status, 1);
  EXPECT_EQ(from_fields.response_type, 2);

  // A list of applications: each element keeps its own record.
  V2KEVGroupApplicationResult result;
  result.applicationList.PushBack(ConvertToV2KEVGroupApplication(EngineApplication()));
  // The element comes from the same list, and the new one must still get a record of its own,
  // which the pointer comparison checks.
  result.applicationList.PushBack(result.applicationList[0]);
  EXPECT_NE(result.applicationList[0].obj_ptr, result.applicationList[1].obj_ptr);
  // Erasing the first element frees its record and moves the second to index 0. The survivor must
  // still answer from its own record.
  result.applicationList.Erase(0);
  EXPECT_EQ(ConvertToIMGroupApplication(result.applicationList[0]).authentication, "opaque");
}

TEST(GroupValuesTest, ATopicGoesToTheEngineWithItsConversation) {
  V2KEVTopicInfo topic;
  topic.topicID = "@QRV#_c@TOPIC#_t";
  topic.topicName = "news";
  topic.customString = "c";
  topic.recvOpt = V2KEV_RECEIVE_NOT_NOTIFY_MESSAGE;
  topic.unreadCount = 4;
  const im::GroupTopicInfo sent = ConvertToIMGroupTopicInfo(topic);
  EXPECT_EQ(sent.topic_info.group_id, "@QRV#_c@TOPIC#_t");
  // The topic never names a type; the converter fills in "Community" itself.
  EXPECT_EQ(sent.topic_info.group_type, "Community");
  EXPECT_EQ(sent.topic_info.topic_custom_string, "c");
  EXPECT_EQ(sent.topic_info.self_member_info.message_receive_option, 3);
  // Checked first because the lines below dereference it. The engine keeps the unread count and
  // the draft in the conversation, so the converter has to create one for the topic.
  ASSERT_NE(sent.conversation, nullptr);
  EXPECT_EQ(sent.conversation->GetConversationKey(), im::ConversationKey(2, "@QRV#_c@TOPIC#_t"));
  EXPECT_EQ(sent.conversation->unread_message_count, 4u);
  // An empty draft text is still a draft: setting it clears the old one.
  ASSERT_NE(sent.conversation->draft, nullptr);
  EXPECT_EQ(sent.conversation->draft->custom_info, "");
  EXPECT_EQ(sent.conversation->last_message, nullptr);

  // One answer succeeded and one failed. The failed one stays in the list at its own index and
  // carries its code and message.
  std::vector<im::GroupTopicInfo> answers(2);
  answers[0].topic_info.group_id = "t1";
  answers[1].error_code = 10015;
  answers[1].error_message = "gone";
  const NQV2KEVTopicInfoResultVector results = ConvertToNQV2KEVTopicInfoResultVector(answers);
  ASSERT_EQ(results.Size(), 2u);
  EXPECT_STREQ(results[0].topicInfo.topicID.CString(), "t1");
  EXPECT_EQ(results[1].errorCode, 10015);
  EXPECT_STREQ(results[1].errorMsg.CString(), "gone");

  // Each result owns its topic's last message: erasing one frees only its own.
  NQV2KEVTopicInfoResultVector three;
  for (const char* id : {"t1", "t2", "t3"}) {
    // Each round's result owns the message created for it and is destroyed when the round ends, so
    // the list has to hold its own clone by then.
    V2KEVTopicInfoResult result;
    result.topicInfo.topicID = id;
    result.topicInfo.lastMessage = new V2KEVMessage();
    result.topicInfo.lastMessage->msgID = id;
    three.PushBack(result);
  }
  // The elements behind the erased one move down, so "t2" lands at index 0 and "t3" at index 1. If
  // the move copied bare pointers, two elements could end up with one message and free it twice;
  // hence the checks for distinct pointers and matching IDs.
  three.Erase(0);
  ASSERT_EQ(three.Size(), 2u);
  ASSERT_NE(three[0].topicInfo.lastMessage, nullptr);
  ASSERT_NE(three[1].topicInfo.lastMessage, nullptr);
  EXPECT_NE(three[0].topicInfo.lastMessage, three[1].topicInfo.lastMessage);
  EXPECT_STREQ(three[0].topicInfo.lastMessage->msgID.CString(), "t2");
  EXPECT_STREQ(three[1].topicInfo.lastMessage->msgID.CString(), "t3");
}

}  // namespace
