// A group's tips message reaches the app as a V2KEVGroupTipsElem with every
// field the engine decoded, survives copies of its message, and goes back to
// the engine with the same facts.
#include <gtest/gtest.h>
#include <nerova/V2KEVGroup.h>
#include <nerova/V2KEVMessage.h>

#include <memory>
#include <string>

#include "api/cpp/convert/group_tips_convert.h"
#include "api/cpp/convert/message_convert.h"
#include "core/model/group_element/group_tips_element.h"
#include "core/model/message/message.h"

namespace {

// Sends one recognisable engine tips record through the converters in both directions. Member and
// TipsOf build the engine side with texts derived from a user ID, and ExpectMember derives the
// same texts again for the interface side, so their suffixes must change together. One test covers
// the number tables and two cover whole elements. The last covers elements whose kind tag says
// tips although the object is only the base class, which is why the tests look at the runtime type
// as well as the tag.
std::string TipsConvertText(const V2KEVString& text) { return std::string(text.CString(), text.Size()); }

// The role is set to a non-zero 300 so that the return trip can show it being left behind: the
// engine element built from the interface's value must have role 0.
im::GroupMemberInfo Member(const std::string& id) {
  im::GroupMemberInfo member;
  member.user_id = id;
  member.nick_name = id + "-nick";
  member.friend_remark = id + "-remark";
  member.name_card = id + "-card";
  member.face_url = "https://face/" + id;
  member.role = 300;
  return member;
}

// Kind and group type are parameters because the interface's kind depends on both; everything else
// is fixed. The three group changes cover the three ways a change stores its data: in value, in
// owner_user_id, or in key and value together. The caller owns the result and can move it into a
// message.
std::unique_ptr<im::GroupTipsElement> TipsOf(int32_t kind, const std::string& group_type) {
  auto tips = std::make_unique<im::GroupTipsElement>();
  tips->group_tips_type = kind;
  tips->group_id = "team";
  tips->group_type = group_type;
  tips->operator_member_info = Member("alice");
  tips->target_member_info_list = {Member("bob"), Member("carol")};
  im::GroupInfoChangeItem name;
  name.change_type = 1;
  name.value = "new name";
  im::GroupInfoChangeItem owner;
  owner.change_type = 5;
  // An owner change keeps the new owner here and leaves value empty. The interface has one value
  // field for both, so the converter must choose the source by change type.
  owner.owner_user_id = "bob";
  im::GroupInfoChangeItem custom;
  custom.change_type = 6;
  custom.key = "k";
  custom.value = "v";
  tips->group_info_change_list = {name, owner, custom};
  im::GroupMemberInfoChangeItem mute;
  mute.user_id = "carol";
  mute.shutup_time = 600;
  tips->group_member_info_change_list = {mute};
  tips->member_count = 7;
  return tips;
}

// Compares the five texts that the interface's member carries; the role set by Member is not
// looked at.
void ExpectMember(const V2KEVGroupMemberInfo& member, const std::string& id) {
  EXPECT_EQ(TipsConvertText(member.userID), id);
  EXPECT_EQ(TipsConvertText(member.nickName), id + "-nick");
  EXPECT_EQ(TipsConvertText(member.friendRemark), id + "-remark");
  EXPECT_EQ(TipsConvertText(member.nameCard), id + "-card");
  EXPECT_EQ(TipsConvertText(member.faceURL), "https://face/" + id);
}

TEST(GroupTipsConvertTest, TipsKindsBothWays) {
  // Engine kind 1 splits in two by group type: a join in a Public group, an invitation in a
  // Private one. Kinds the table does not know, such as 10 or -1, become 0.
  const struct {
    int32_t engine;
    const char* group_type;
    uint32_t shown;
  } to_app[] = {{1, "Public", V2KEV_GROUP_TIPS_TYPE_JOIN},       {1, "Private", V2KEV_GROUP_TIPS_TYPE_INVITE},
                {2, "Private", V2KEV_GROUP_TIPS_TYPE_QUIT},      {3, "Public", V2KEV_GROUP_TIPS_TYPE_KICKED},
                {4, "Public", V2KEV_GROUP_TIPS_TYPE_SET_ADMIN},  {5, "Public", V2KEV_GROUP_TIPS_TYPE_CANCEL_ADMIN},
                {6, "Public", V2KEV_GROUP_TIPS_TYPE_GROUP_INFO_CHANGE},
                {7, "Public", V2KEV_GROUP_TIPS_TYPE_MEMBER_INFO_CHANGE},
                {0, "Public", 0},                                {10, "Public", 0},
                {12, "Public", 0},                               {-1, "Public", 0}};
  for (const auto& c : to_app) {
    EXPECT_EQ(ConvertToV2KEVGroupTipsType(c.engine, c.group_type), c.shown) << c.engine << " " << c.group_type;
  }
  // The split closes again on the way back: interface kinds 1 and 2 both return to engine kind 1.
  // From 3 to 8 the engine's number is one lower, so 8 becomes 7, and from 9 up to the largest
  // unsigned value the samples give 0.
  const struct {
    uint32_t shown;
    int32_t engine;
  } to_engine[] = {{0, 0}, {1, 1}, {2, 1}, {3, 2}, {4, 3}, {5, 4}, {6, 5}, {7, 6}, {8, 7}, {9, 0}, {0xFFFFFFFFu, 0}};
  for (const auto& c : to_engine) EXPECT_EQ(ConvertToIMGroupTipsType(c.shown), c.engine) << c.shown;
  // Toward the engine, change kinds 7, 8 and 12 become 0, although
  // ConvertToV2KEVGroupInfoChangeType keeps those numbers on the way to the app. Such a change
  // does not survive a round trip with its kind.
  const int32_t change_kinds[][2] = {{0, 0}, {1, 1}, {5, 5}, {6, 6}, {7, 0}, {8, 0}, {12, 0}};
  for (const auto& c : change_kinds) EXPECT_EQ(ConvertToIMGroupInfoChangeType(c[0]), c[1]) << c[0];
}

TEST(GroupTipsConvertTest, AReceivedTipsMessageShowsEveryFieldAndKeepsItInCopies) {
  im::Message message;
  message.group_id = "team";
  message.message_elements.push_back(TipsOf(1, "Private"));

  const V2KEVMessage converted = ConvertToV2KEVMessage(&message);
  // The element list holds pointers, so copying the message has to clone each element as its real
  // type. A clone made as the base class would lose all the tips fields checked below.
  const V2KEVMessage copy = converted;
  for (const V2KEVMessage* shown : {&converted, &copy}) {
    ASSERT_EQ(shown->elemList.Size(), 1u);
    ASSERT_EQ(shown->elemList[0]->elemType, V2KEV_ELEM_TYPE_GROUP_TIPS);
    // The static_cast relies on the kind check just above it; ASSERT leaves the test before the
    // cast if the kind is wrong.
    const auto& tips = *static_cast<const V2KEVGroupTipsElem*>(shown->elemList[0]);
    EXPECT_EQ(TipsConvertText(tips.groupID), "team");
    EXPECT_EQ(tips.type, static_cast<uint32_t>(V2KEV_GROUP_TIPS_TYPE_INVITE));
    ExpectMember(tips.opMember, "alice");
    ASSERT_EQ(tips.memberList.Size(), 2u);
    ExpectMember(tips.memberList[0], "bob");
    ExpectMember(tips.memberList[1], "carol");
    ASSERT_EQ(tips.groupChangeInfoList.Size(), 3u);
    EXPECT_EQ(tips.groupChangeInfoList[0].type, V2KEV_GROUP_INFO_CHANGE_TYPE_NAME);
    EXPECT_EQ(TipsConvertText(tips.groupChangeInfoList[0].value), "new name");
    // This is the owner change: "bob" was stored in owner_user_id and arrives in the common value
    // field.
    EXPECT_EQ(TipsConvertText(tips.groupChangeInfoList[1].value), "bob");
    EXPECT_EQ(TipsConvertText(tips.groupChangeInfoList[2].key), "k");
    EXPECT_EQ(TipsConvertText(tips.groupChangeInfoList[2].value), "v");
    ASSERT_EQ(tips.memberChangeInfoList.Size(), 1u);
    EXPECT_EQ(TipsConvertText(tips.memberChangeInfoList[0].userID), "carol");
    EXPECT_EQ(tips.memberChangeInfoList[0].muteTime, 600u);
    EXPECT_EQ(tips.memberCount, 7u);
  }
}

TEST(GroupTipsConvertTest, AnAppsTipsElementReachesTheEngineWithTheSameFacts) {
  // The converter returns a raw pointer that the caller must free, so it goes straight into a
  // unique_ptr.
  std::unique_ptr<V2KEVGroupTipsElem> tips(ConvertToV2KEVGroupTipsElem(*TipsOf(3, "Public")));
  const std::unique_ptr<im::MessageBaseElement> engine = ConvertToIMElement(*tips);
  // ConvertToIMElement returns the base type, and the dynamic_cast proves what was really built.
  // The pointer only borrows from engine, which must outlive it.
  const auto* back = dynamic_cast<const im::GroupTipsElement*>(engine.get());
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(back->element_type, im::kElementTypeGroupTips);
  EXPECT_EQ(back->group_id, "team");
  EXPECT_EQ(back->group_tips_type, 3);
  EXPECT_EQ(back->operator_member_info.user_id, "alice");
  EXPECT_EQ(back->operator_member_info.name_card, "alice-card");
  // Only the five texts travel.
  EXPECT_EQ(back->operator_member_info.role, 0u);
  ASSERT_EQ(back->target_member_info_list.size(), 2u);
  EXPECT_EQ(back->target_member_info_list[1].face_url, "https://face/carol");
  ASSERT_EQ(back->group_info_change_list.size(), 3u);
  EXPECT_EQ(back->group_info_change_list[0].value, "new name");
  EXPECT_EQ(back->group_info_change_list[1].change_type, 5);
  // The ID crossed the interface in the value field; change type 5 tells the converter to put it
  // back into owner_user_id.
  EXPECT_EQ(back->group_info_change_list[1].owner_user_id, "bob");
  EXPECT_EQ(back->group_info_change_list[2].key, "k");
  ASSERT_EQ(back->group_member_info_change_list.size(), 1u);
  EXPECT_EQ(back->group_member_info_change_list[0].shutup_time, 600u);
  EXPECT_EQ(back->member_count, 7u);
}

TEST(GroupTipsConvertTest, ABareElementOfTheTipsKindIsNeverReadAsTips) {
  im::Message message;
  // The tag promises tips, but the object has none of the tips fields. A converter that cast by
  // the tag alone would read beyond the object, so it has to check the runtime type.
  auto bare = std::make_unique<im::MessageBaseElement>();
  bare->element_type = im::kElementTypeGroupTips;
  message.message_elements.push_back(std::move(bare));
  const V2KEVMessage converted = ConvertToV2KEVMessage(&message);
  ASSERT_EQ(converted.elemList.Size(), 1u);
  const auto* tips = dynamic_cast<V2KEVGroupTipsElem*>(converted.elemList[0]);
  ASSERT_NE(tips, nullptr);
  // The app still gets a real tips element, with kind 0 and no group ID, so code that casts after
  // checking elemType keeps working.
  EXPECT_EQ(tips->type, 0u);
  EXPECT_TRUE(tips->groupID.Empty());

  // A bare interface element of the kind, built by hand, copies and goes to
  // the engine as empty tips.
  V2KEVMessage built;
  // The raw pointer goes into the message's list and is not deleted here. It is used again further
  // down, while the message is still alive.
  auto* hand = new V2KEVElem();
  hand->elemType = V2KEV_ELEM_TYPE_GROUP_TIPS;
  built.elemList.PushBack(hand);
  const V2KEVMessage copy = built;
  // The copy must not be another bare element: copying replaces it with a real tips element, the
  // type that readers cast to.
  EXPECT_NE(dynamic_cast<V2KEVGroupTipsElem*>(copy.elemList[0]), nullptr);
  const std::unique_ptr<im::MessageBaseElement> engine = ConvertToIMElement(*hand);
  EXPECT_NE(dynamic_cast<im::GroupTipsElement*>(engine.get()), nullptr);
}

}  // namespace
