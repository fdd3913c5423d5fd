// BriefGroupInfoProvider: the short information of groups (name, face, the
// user's own name card, sequences) for modules outside the group area. The
// engine implements it; modules hold a plain pointer.
//
// Called on the logic thread; the callback runs there. An empty list or an
// empty callback is logged and the request dropped.
#ifndef NEROVA_CORE_ENGINE_PROVIDER_BRIEF_GROUP_INFO_PROVIDER_H_
#define NEROVA_CORE_ENGINE_PROVIDER_BRIEF_GROUP_INFO_PROVIDER_H_

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "core/engine/record/brief_group_info.h"
#include "platform/base/callback.h"

using BriefGroupInfoMap = std::map<std::string, BriefGroupInfo>;
using BriefGroupInfoCallback =
    base::OnceCallback<void(int32_t code, const std::string& message, const BriefGroupInfoMap& infos)>;

class BriefGroupInfoProvider {
 public:
  virtual ~BriefGroupInfoProvider() = default;

  virtual void GetBriefGroupInfo(const std::vector<std::string>& group_ids, BriefGroupInfoCallback callback) = 0;
  // At once: whether the login user is in |group_id| as far as this client
  // knows; true while it cannot tell (no group module, or the joined groups
  // not fetched yet since login).
  virtual bool IsJoinedGroup(const std::string& group_id) = 0;
};

#endif  // NEROVA_CORE_ENGINE_PROVIDER_BRIEF_GROUP_INFO_PROVIDER_H_
