// GroupModule: the engine's view of the group module: its wiring, its login
// and logout steps, the joined-group list of the synchronisation after
// login, and what the two group providers forward to it.
//
// The bodies here are the stand-in the engine runs while no group module is
// installed (EngineModuleFactory): the steps do nothing and the queries
// answer empty. Logic thread only; owned by the engine.
#ifndef NEROVA_CORE_ENGINE_MODULE_GROUP_MODULE_H_
#define NEROVA_CORE_ENGINE_MODULE_GROUP_MODULE_H_

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/engine/observer/im_group_observer.h"
#include "core/engine/provider/brief_group_info_provider.h"
#include "core/engine/provider/brief_group_member_info_provider.h"
#include "core/model/group/group_info.h"
#include "platform/base/callback.h"

class BriefUserInfoProvider;
class ConversationProvider;

using JoinedGroupListCallback =
    base::OnceCallback<void(int32_t code, const std::string& message, const std::vector<im::GroupInfo>& groups)>;

class GroupModule {
 public:
  virtual ~GroupModule() = default;

  virtual void SetObserver(std::weak_ptr<im::IMGroupObserver> /*observer*/) {}
  // Not owned; null detaches.
  virtual void SetBriefUserInfoProvider(BriefUserInfoProvider* /*provider*/) {}
  virtual void SetConversationProvider(ConversationProvider* /*provider*/) {}
  virtual void OnLogin() {}
  virtual void OnLogout() {}

  virtual void GetJoinedGroupList(bool force_update, JoinedGroupListCallback callback);
  virtual void GetBriefGroupInfo(const std::vector<std::string>& group_ids, BriefGroupInfoCallback callback);
  virtual void GetBriefGroupMemberInfo(const std::string& group_id, const std::vector<std::string>& user_ids,
                                       GroupMemberInfoCallback callback);
};

#endif  // NEROVA_CORE_ENGINE_MODULE_GROUP_MODULE_H_
