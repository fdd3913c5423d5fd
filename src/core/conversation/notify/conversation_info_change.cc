#include "core/conversation/notify/conversation_info_change.h"

void ConversationInfoChange::ApplyUserProfile(const std::vector<im::UserInfoItem>& items,
                                              im::Conversation* conversation) {
  for (const im::UserInfoItem& item : items) {
    if (item.tag == "Tag_Profile_IM_Nick") conversation->nick_name = item.string_value;
    if (item.tag == "Tag_Profile_IM_Image") conversation->c2c_face_url = item.string_value;
    if (item.tag == "Tag_SNS_IM_Remark") conversation->remark = item.string_value;
  }
}

void ConversationInfoChange::ApplyGroupInfo(const im::GroupInfoModifyParam& change, im::Conversation* conversation) {
  if (change.modify_flag & im::GroupInfoModifyParam::kModifyGroupName) {
    conversation->group_name = change.group_info.group_name;
  }
  if (change.modify_flag & im::GroupInfoModifyParam::kModifyFaceUrl) {
    conversation->group_face_url = change.group_info.face_url;
  }
  if (change.modify_flag & im::GroupInfoModifyParam::kModifySelfNameCard) {
    conversation->group_self_name_card = change.group_info.self_member_info.name_card;
  }
}
