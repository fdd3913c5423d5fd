// CompleteGroupMemberProfiles: the last step both member fetchers share:
// the nick name, face URL and friend remark of each fetched member from the
// engine's user-profile provider. With the server configuration value
// "request_friendinfo_when_fetching_group_member_list" set, the provider is
// asked for friend information (with the friend remarks).
//
// Always answers code 0, exactly once: "OK"; "invalid relationship
// delegate" without a provider; "userinfo get failed" when the provider
// failed (members then keep what they had). Logic thread; the provider is
// not owned and must outlive the call.
#ifndef NEROVA_CORE_GROUP_MEMBER_GROUP_MEMBER_PROFILES_H_
#define NEROVA_CORE_GROUP_MEMBER_GROUP_MEMBER_PROFILES_H_

#include <cstdint>
#include <string>
#include <vector>

#include "core/model/group/group_member_info.h"
#include "platform/base/callback.h"

class BriefUserInfoProvider;

using GroupMembersDoneCallback =
    base::OnceCallback<void(int32_t code, const std::string& message, std::vector<im::GroupMemberInfo> members)>;

void CompleteGroupMemberProfiles(BriefUserInfoProvider* provider, const char* file,
                                 std::vector<im::GroupMemberInfo> members, GroupMembersDoneCallback callback);

#endif  // NEROVA_CORE_GROUP_MEMBER_GROUP_MEMBER_PROFILES_H_
