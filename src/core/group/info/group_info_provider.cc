/*
 * Splits a lookup by the kind of group ID, runs the two parts side by side and joins their
 * answers. GetGroupsInfo creates one Request and binds it to a callback for each part that has
 * IDs. HandleHalf gathers the results there and runs the caller's callback once both parts are
 * marked done. Login and logout go to both fetchers alike.
 */
#include "core/group/info/group_info_provider.h"

#include <utility>

#include "core/engine/util/module_util.h"
#include "core/foundation/log/format_string.h"
#include "core/foundation/log/logger.h"
#include "platform/base/bind.h"

// Held by shared pointer in each bound callback, so it lives until the last of them has run or
// been dropped.
struct GroupInfoProvider::Request {
  bool community_done = false;
  bool normal_done = false;
  std::vector<im::GroupInfoGetResult> results;
  ResultsCallback callback;
};

GroupInfoProvider::GroupInfoProvider() = default;
GroupInfoProvider::~GroupInfoProvider() = default;

void GroupInfoProvider::OnLogin() {
  normal_fetcher_.OnLogin();
  community_fetcher_.OnLogin();
}

void GroupInfoProvider::OnLogout() {
  normal_fetcher_.OnLogout();
  community_fetcher_.OnLogout();
}

void GroupInfoProvider::GetGroupsInfo(const std::vector<std::string>& group_ids, ResultsCallback callback) {
  if (group_ids.empty()) {
    Logger::Log(kLogError, "group_info_provider", "GetGroupsInfo", 0, "invalid params");
    return std::move(callback).Run(6017, "invalid params", {});
  }
  std::vector<std::string> communities;
  std::vector<std::string> normal;
  for (const std::string& group_id : group_ids) (IsCommunityGroupID(group_id) ? communities : normal).push_back(group_id);
  auto request = std::make_shared<Request>();
  request->callback = std::move(callback);
  // A part without IDs is never asked, so it must count as done from the start. With three
  // community IDs and no normal one, normal_done begins true and the single community answer
  // completes the request.
  request->community_done = communities.empty();
  request->normal_done = normal.empty();
  if (!communities.empty()) {
    community_fetcher_.GetGroupsInfo(
        true, communities,
        base::BindOnce(&GroupInfoProvider::HandleHalf, weak_factory_.GetWeakPtr(), request, true));
  }
  if (!normal.empty()) {
    normal_fetcher_.GetGroupsInfo(
        false, normal, base::BindOnce(&GroupInfoProvider::HandleHalf, weak_factory_.GetWeakPtr(), request, false));
  }
}

void GroupInfoProvider::HandleHalf(std::shared_ptr<Request> request, bool community, int32_t code,
                                   const std::string& message, const std::vector<im::GroupInfoGetResult>& results) {
  if (code != 0) {
    Logger::Log(kLogError, "group_info_provider", community ? "HandleCommunityGroupsInfo" : "HandleNormalGroupsInfo",
                0, FormatString("error_code:%d|error_message:%s", code, message.c_str()));
  }
  (community ? request->community_done : request->normal_done) = true;
  // Appended whatever the code, so a failure of one part does not discard what the other has
  // delivered.
  request->results.insert(request->results.end(), results.begin(), results.end());
  if (!request->community_done || !request->normal_done) return;
  std::move(request->callback).Run(code, message, request->results);
}
