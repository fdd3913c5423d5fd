// BriefGroupMemberInfoProvider: members' details in a group (name card,
// role, read sequence) for modules outside the group area, answered from the
// group module's member information without a server request. The engine
// implements it; modules hold a plain pointer.
//
// Called on the logic thread; the callback runs there. An empty group ID or
// user list is logged and the request dropped.
#ifndef NEROVA_CORE_ENGINE_PROVIDER_BRIEF_GROUP_MEMBER_INFO_PROVIDER_H_
#define NEROVA_CORE_ENGINE_PROVIDER_BRIEF_GROUP_MEMBER_INFO_PROVIDER_H_

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "core/model/group/group_member_info.h"
#include "platform/base/callback.h"

using GroupMemberInfoMap = std::map<std::string, im::GroupMemberInfo>;
using GroupMemberInfoCallback =
    base::OnceCallback<void(int32_t code, const std::string& message, const GroupMemberInfoMap& members)>;

class BriefGroupMemberInfoProvider {
 public:
  virtual ~BriefGroupMemberInfoProvider() = default;

  virtual void GetBriefGroupMemberInfo(const std::string& group_id, const std::vector<std::string>& user_ids,
                                       GroupMemberInfoCallback callback) = 0;
};

#endif  // NEROVA_CORE_ENGINE_PROVIDER_BRIEF_GROUP_MEMBER_INFO_PROVIDER_H_
