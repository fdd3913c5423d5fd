// ConversationInfoChange: how the profile and group events change a
// conversation: 10014 (a user's profile items: nick name, face URL, remark),
// 10015 (a group's modified information: name, face URL, the user's own name
// card) and 10036 (the user's own name cards after the synchronisation).
// The cache and the event notifier apply the same changes to the
// conversations they hold. Stateless; any thread for conversations it owns.
#ifndef NEROVA_CORE_CONVERSATION_NOTIFY_CONVERSATION_INFO_CHANGE_H_
#define NEROVA_CORE_CONVERSATION_NOTIFY_CONVERSATION_INFO_CHANGE_H_

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "core/model/conversation/conversation.h"
#include "core/model/group_change/group_info_modify_param.h"
#include "core/model/user/user_info_item.h"

class ConversationInfoChange {
 public:
  using UserProfileChanges = std::map<std::string, std::vector<im::UserInfoItem>>;
  using GroupInfoChanges = std::map<std::string, im::GroupInfoModifyParam>;
  using GroupNameCards = std::map<std::string, std::string>;

  static constexpr int32_t kUserProfileChangedEvent = 10014;
  static constexpr int32_t kGroupInfoChangedEvent = 10015;
  static constexpr int32_t kGroupNameCardEvent = 10036;

  ConversationInfoChange() = delete;

  // The items whose tag is "Tag_Profile_IM_Nick", "Tag_Profile_IM_Image" or
  // "Tag_SNS_IM_Remark" (exact text) set the nick name, the face URL or the
  // remark; other tags are ignored.
  static void ApplyUserProfile(const std::vector<im::UserInfoItem>& items, im::Conversation* conversation);
  // By the modify flag: the group name, the face URL, the own name card.
  static void ApplyGroupInfo(const im::GroupInfoModifyParam& change, im::Conversation* conversation);
};

#endif  // NEROVA_CORE_CONVERSATION_NOTIFY_CONVERSATION_INFO_CHANGE_H_
