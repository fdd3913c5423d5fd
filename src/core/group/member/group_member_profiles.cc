/*
 * Overlays profile data on a batch of group members and hands the batch on. The entry function
 * answers at once when it has no provider or no member with a user ID. Otherwise it sends the IDs
 * out and binds the members and the callback into the response handler, which matches the returned
 * profiles by user ID before running the callback.
 */
#include "core/group/member/group_member_profiles.h"

#include <utility>

#include "core/engine/provider/brief_user_info_provider.h"
#include "core/foundation/log/format_string.h"
#include "core/foundation/log/logger.h"
#include "core/storage/config/system_config.h"
#include "platform/base/bind.h"

namespace {

void HandleUserInfoResponse(const char* file, std::vector<im::GroupMemberInfo> members,
                            GroupMembersDoneCallback callback, int32_t code, const std::string& message,
                            const BriefUserInfoMap& infos) {
  if (code != 0) {
    Logger::Log(kLogError, file, "HandleUserInfoResponse", 0,
                FormatString("error_code:%d|error_message:%s", code, message.c_str()));
  }
  for (im::GroupMemberInfo& member : members) {
    auto found = infos.find(member.user_id);
    // Members the answer doesn't mention, including those with an empty user ID that were never
    // asked about, pass through unchanged and stay in the list.
    if (found == infos.end()) continue;
    member.nick_name = found->second.nick_name;
    member.face_url = found->second.face_url;
    member.friend_remark = found->second.friend_remark;
  }
  std::move(callback).Run(0, code != 0 ? "userinfo get failed" : "OK", std::move(members));
}

}  // namespace

// The pointer in file is kept until the provider answers, so it must point to text that lives that
// long, such as a string literal.
void CompleteGroupMemberProfiles(BriefUserInfoProvider* provider, const char* file,
                                 std::vector<im::GroupMemberInfo> members, GroupMembersDoneCallback callback) {
  if (provider == nullptr) {
    Logger::Log(kLogError, file, "GetGroupMemberUserInfo", 0, "invalid relationship delegate");
    return std::move(callback).Run(0, "invalid relationship delegate", std::move(members));
  }
  std::vector<std::string> user_ids;
  for (const im::GroupMemberInfo& member : members) {
    if (!member.user_id.empty()) user_ids.push_back(member.user_id);
  }
  // The provider drops a request without users unanswered; there is then
  // nothing to complete.
  if (user_ids.empty()) return std::move(callback).Run(0, "OK", std::move(members));
  const bool friend_query =
      SystemConfig::GetInstance()->GetServerConfigUInt64("request_friendinfo_when_fetching_group_member_list") != 0;
  provider->GetUsersBriefInfo(user_ids, friend_query,
                              base::BindOnce(&HandleUserInfoResponse, file, std::move(members), std::move(callback)));
}
