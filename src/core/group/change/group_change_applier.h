// GroupChangeApplier: brings every copy of a group's information up to date
// when the server reports a change of the group's information or of a
// member's information, or when the login user changed its own member
// information: the groupinfo row, the member rows, the brief group cache,
// the chat room's recent members, the topic cache (through the delegate),
// the conversations (events 10015 and 10018) and the app's group observer.
//
// Group information changes are applied one at a time, in arrival order:
// a change that reads the stored row first (owner, custom fields, topics)
// must see the row the change before it wrote, or that change's fields
// would be lost. Owned by the group manager, which hands it its storages
// and cache and implements GroupChangeDelegate; storage answers are bound
// to weak references. Logic thread only.
#ifndef NEROVA_CORE_GROUP_CHANGE_GROUP_CHANGE_APPLIER_H_
#define NEROVA_CORE_GROUP_CHANGE_GROUP_CHANGE_APPLIER_H_

#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "core/engine/observer/im_group_observer.h"
#include "core/model/group/group_info.h"
#include "core/model/group_change/group_info_change_item.h"
#include "core/model/group_change/group_member_info_modify_param.h"
#include "core/model/group_result/group_info_get_result.h"
#include "core/model/user/user_info.h"
#include "platform/base/callback.h"
#include "platform/base/weak_ptr.h"

class AVChatRoomLogic;
class BriefGroupInfoCache;
class GroupChangeDelegate;
class GroupInfoStorage;
class GroupMemberStorage;

class GroupChangeApplier {
 public:
  static constexpr int32_t kGroupInfoChangedEvent = 10015;
  static constexpr int32_t kReceiveOptionEvent = 10018;
  // Change types of im::GroupInfoChangeItem.
  enum ChangeType : int32_t {
    kChangeName = 1,
    kChangeIntroduction = 2,
    kChangeNotification = 3,
    kChangeFaceUrl = 4,
    kChangeOwner = 5,
    kChangeCustomInfo = 6,
    kChangeAttributes = 7,
    kChangeAllShutup = 8,
    kChangeTopicCustomString = 9,
    kChangeReceiveOption = 10,
    kChangeApplyApproveOption = 11,
    kChangeInviteApproveOption = 12,
  };

  // Who the login user is (user ID and tiny ID).
  using SelfSource = base::RepeatingCallback<im::UserInfo()>;

  // |self| null: the current login.
  GroupChangeApplier(std::shared_ptr<GroupInfoStorage> info_storage, std::shared_ptr<GroupMemberStorage> member_storage,
                     BriefGroupInfoCache* cache, AVChatRoomLogic* chat_rooms, SelfSource self = {});
  GroupChangeApplier(const GroupChangeApplier&) = delete;
  GroupChangeApplier& operator=(const GroupChangeApplier&) = delete;
  ~GroupChangeApplier();

  void SetDelegate(GroupChangeDelegate* delegate) { delegate_ = delegate; }
  void SetObserver(std::weak_ptr<im::IMGroupObserver> observer) { observer_ = std::move(observer); }

  // Forgets the changes still waiting: the storage drops its reads under
  // way at logout, so the one being applied would never finish.
  void OnLogout();

  void OnGroupInfoChangeNotify(const std::string& group_id, const std::vector<im::GroupInfoChangeItem>& items);
  void OnGroupMemberInfoChangeNotify(const im::GroupMemberInfoModifyParam& param);
  void OnUpdateGroupSelfInfo(const im::GroupMemberInfoModifyParam& param);

 private:
  struct PendingChange {
    std::string group_id;
    std::vector<im::GroupInfoChangeItem> items;
  };

  void ProcessNextInfoChange();
  void FinishInfoChange(const std::vector<im::GroupInfo>& infos);
  void ApplyGroupInfoChange(const std::string& group_id, const std::vector<im::GroupInfo>& infos,
                            const std::vector<im::GroupInfoChangeItem>& items);
  void HandleTopicSelfInfoChanged(const im::GroupMemberInfoModifyParam& param, int32_t code,
                                  const std::string& message, const std::vector<im::GroupInfoGetResult>& results);

  std::shared_ptr<GroupInfoStorage> info_storage_;
  std::shared_ptr<GroupMemberStorage> member_storage_;
  BriefGroupInfoCache* const cache_;
  AVChatRoomLogic* const chat_rooms_;
  SelfSource self_;
  GroupChangeDelegate* delegate_ = nullptr;
  std::weak_ptr<im::IMGroupObserver> observer_;
  // The front one is being applied.
  std::deque<PendingChange> info_changes_;
  base::WeakPtrFactory<GroupChangeApplier> weak_factory_{this};
};

#endif  // NEROVA_CORE_GROUP_CHANGE_GROUP_CHANGE_APPLIER_H_
