/*
 * Runs the normal-group and community-group fetches side by side and merges them into one answer
 * for the queued callers. Each fetch reports to its own handler, which records the code, appends
 * the groups to collected_ and sets its flag; the handler that finds the other flag already set
 * calls Complete. Joined communities bypass this state and go straight to their own fetcher.
 */
#include "core/group/list/group_list_provider.h"

#include <utility>

#include "core/foundation/log/format_string.h"
#include "core/foundation/log/logger.h"
#include "platform/base/bind.h"

namespace {

void LogFailure(const char* function, int32_t code, const std::string& message) {
  Logger::Log(kLogError, "group_list_provider", function, 0,
              FormatString("error_code:%d|error_message:%s", code, message.c_str()));
}

}  // namespace

GroupListProvider::GroupListProvider() = default;
GroupListProvider::~GroupListProvider() = default;

// A joined-list fetch under way gets 7009 for each half still running, so the later of the first
// two resets leads to Complete and the queued callers get a failure instead of waiting on.
void GroupListProvider::OnLogin() {
  normal_fetcher_.Reset();
  community_group_fetcher_.Reset();
  community_fetcher_.Reset();
}

void GroupListProvider::OnLogout() { OnLogin(); }

void GroupListProvider::GetJoinedCommunityList(ListCallback callback) {
  community_fetcher_.FetchJoinedGroupList(GroupListFetcher::kJoinedCommunities, std::move(callback));
}

void GroupListProvider::GetJoinedGroupList(ListCallback callback) {
  pending_.push_back(std::move(callback));
  if (busy_) return;
  busy_ = true;
  community_code_ = 0;
  normal_code_ = 0;
  community_group_fetcher_.FetchJoinedGroupList(
      GroupListFetcher::kCommunityGroups,
      base::BindOnce(&GroupListProvider::HandleJoinedCommunityGroupList, weak_factory_.GetWeakPtr()));
  normal_fetcher_.FetchJoinedGroupList(
      GroupListFetcher::kNormalGroups,
      base::BindOnce(&GroupListProvider::HandleJoinedNormalGroupList, weak_factory_.GetWeakPtr()));
}

void GroupListProvider::HandleJoinedCommunityGroupList(int32_t code, const std::string& message,
                                                       const std::vector<im::GroupInfo>& groups) {
  community_answered_ = true;
  community_code_ = code;
  if (code == 0) {
    collected_.insert(collected_.end(), groups.begin(), groups.end());
  } else {
    LogFailure("HandleJoinedCommunityGroupList", code, message);
  }
  if (normal_answered_) Complete();
}

void GroupListProvider::HandleJoinedNormalGroupList(int32_t code, const std::string& message,
                                                    const std::vector<im::GroupInfo>& groups) {
  normal_answered_ = true;
  normal_code_ = code;
  if (code == 0) {
    collected_.insert(collected_.end(), groups.begin(), groups.end());
  } else {
    LogFailure("HandleJoinedNormalGroupList", code, message);
  }
  if (community_answered_) Complete();
}

void GroupListProvider::Complete() {
  int32_t code = normal_code_;
  // A normal-list failure takes precedence, and 11000 is passed over: normal 0 with community
  // 11000 answers OK with the normal groups alone, while normal 0 with community 7009 answers 7009
  // and an empty list.
  if (code == 0 && community_code_ != 0 && community_code_ != kNoCommunityCode) code = community_code_;
  std::vector<im::GroupInfo> groups;
  if (code == 0) groups = std::move(collected_);
  // The state is taken out and cleared before a callback runs, so a callback that calls
  // GetJoinedGroupList again starts a new fetch instead of joining the finished one.
  std::vector<ListCallback> callbacks = std::move(pending_);
  pending_.clear();
  collected_.clear();
  busy_ = false;
  community_answered_ = false;
  normal_answered_ = false;
  for (ListCallback& callback : callbacks) std::move(callback).Run(code, code == 0 ? "OK" : "fail", groups);
}
