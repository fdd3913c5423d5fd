#include "core/engine/module/group_module.h"

void GroupModule::GetJoinedGroupList(bool, JoinedGroupListCallback callback) {
  std::move(callback).Run(0, "OK", {});
}

void GroupModule::GetBriefGroupInfo(const std::vector<std::string>&, BriefGroupInfoCallback callback) {
  std::move(callback).Run(0, "OK", BriefGroupInfoMap());
}

void GroupModule::GetBriefGroupMemberInfo(const std::string&, const std::vector<std::string>&,
                                          GroupMemberInfoCallback callback) {
  // A provider caller may leave the callback empty.
  if (callback) std::move(callback).Run(0, "OK", GroupMemberInfoMap());
}
