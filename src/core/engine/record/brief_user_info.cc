/*
 * Fills a user record from a profile or a friend record, the friend form building on the user
 * form.
 */
#include "core/engine/record/brief_user_info.h"

BriefUserInfo::BriefUserInfo() = default;
BriefUserInfo::BriefUserInfo(const BriefUserInfo&) = default;
BriefUserInfo& BriefUserInfo::operator=(const BriefUserInfo&) = default;
BriefUserInfo::~BriefUserInfo() = default;

void BriefUserInfo::AssignFromUserInfo(const im::UserInfo& info) {
  user_id = info.user_id;
  tiny_id = info.tiny_id;
  nick_name = info.nick_name;
  face_url = info.face_url;
  last_update_time = info.last_update_time;
}

void BriefUserInfo::AssignFromFriendInfo(const im::FriendInfo& info) {
  // The friend record converts to its user part here, leaving the remark to copy.
  AssignFromUserInfo(info);
  friend_remark = info.remark;
}
