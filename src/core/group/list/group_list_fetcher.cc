/*
 * Fetches the whole list of joined groups of one type page by page and gives it to all the callers
 * waiting for it. SendPage and HandleJoinedGroupListResponse take turns until the last page,
 * gathering groups in collected_; ResolveOwners then adds the owners' user IDs and Answer ends the
 * fetch. One fetch runs at a time, guarded by busy_. generation_ changes whenever a fetch ends or
 * is reset, so that answers belonging to an earlier one are ignored.
 */
#include "core/group/list/group_list_fetcher.h"

#include <set>
#include <utility>

#include "core/engine/id/id_convertor.h"
#include "core/engine/util/long_connection_request.h"
#include "core/engine/util/module_util.h"
#include "core/foundation/log/format_string.h"
#include "core/foundation/log/logger.h"
#include "core/foundation/time/time_util.h"
#include "core/group/codec/group_response_head.h"
#include "core/storage/config/system_config.h"
#include "platform/base/bind.h"

namespace {

constexpr char kListFetcherFile[] = "group_list_fetcher";

const char* Command(int type) {
  return type == GroupListFetcher::kNormalGroups ? "group_open_tcp_svc.get_group_list"
                                                 : "million_group_open_tcp_svc.get_group_list";
}

void LogPageFailure(int32_t code, const std::string& message, uint64_t offset, uint32_t page_size) {
  Logger::Log(kLogError, kListFetcherFile, "HandleJoinedGroupListResponse", 0,
              FormatString("error_code:%d|error_message:%s|offset:%llu|count:%u", code, message.c_str(),
                           static_cast<unsigned long long>(offset), page_size));
}

}  // namespace

GroupListFetcher::GroupListFetcher() = default;
GroupListFetcher::~GroupListFetcher() = default;

uint32_t GroupListFetcher::PageSize() {
  const uint32_t configured = static_cast<uint32_t>(
      SystemConfig::GetInstance()->GetServerConfigUInt64("max_request_count_when_fetching_joined_group_list"));
  // A configured value below kSmallPageSize, including 0, gives way to the default.
  return configured < kSmallPageSize ? kDefaultPageSize : configured;
}

void GroupListFetcher::FetchJoinedGroupList(int type, ListCallback callback) {
  pending_.push_back(std::move(callback));
  // A caller arriving during a fetch shares its answer; |type| counts only for the one who starts
  // it.
  if (busy_) return;
  busy_ = true;
  pages_ = 0;
  SendPage(type, 0, PageSize());
}

void GroupListFetcher::Reset() {
  busy_ = false;
  // Answers still under way carry the old number and are dropped on arrival.
  ++generation_;
  collected_.clear();
  // The fetch these callers waited for is dropped and nothing would start
  // another for them: they are told now instead of waiting for ever.
  std::vector<ListCallback> callbacks = std::move(pending_);
  pending_.clear();
  for (ListCallback& callback : callbacks) std::move(callback).Run(kInterruptedCode, "interrupted by logout", {});
}

void GroupListFetcher::SendPage(int type, uint64_t offset, uint32_t page_size) {
  // Counts requests, so a page sent again at a smaller size counts as well.
  ++pages_;
  SendLongConnectionRequest(Command(type),
                            codec_.EncodeGetJoinedGroupListRequest(type == kJoinedCommunities, offset, page_size),
                            base::BindOnce(&GroupListFetcher::HandleJoinedGroupListResponse,
                                           weak_factory_.GetWeakPtr(), generation_, type, offset, page_size));
}

void GroupListFetcher::HandleJoinedGroupListResponse(uint64_t generation, int type, uint64_t offset,
                                                     uint32_t page_size, int32_t code, const std::string& message,
                                                     im::basic::NQCopyOnWriteBuffer body) {
  if (generation != generation_) return;
  if (code != 0) {
    LogPageFailure(code, message, offset, page_size);
    return Answer(code, message);
  }
  bool finished = false;
  uint64_t next_offset = 0;
  std::map<std::string, im::GroupInfo> page;
  base::Value result = codec_.DecodeGetJoinedGroupListResponse(body, &finished, &next_offset, &page);
  const int32_t result_code = GroupResultCode(result);
  if (result_code != 0) {
    const std::string result_message = GroupResultMessage(result);
    LogPageFailure(result_code, result_message, offset, page_size);
    // The same offset is asked again with the small size, which then stays in use for the
    // following pages. A small page that is still too large ends the fetch, so this cannot repeat
    // endlessly.
    if (page_size > kSmallPageSize && result_code == kPageTooLargeCode) {
      return SendPage(type, offset, kSmallPageSize);
    }
    return Answer(result_code, result_message);
  }
  // emplace keeps the first copy of a group that appears on two pages.
  for (auto& [group_id, info] : page) collected_.emplace(group_id, std::move(info));
  // The page limit ends the loop even if no response ever reports the end.
  if (!finished && pages_ < kMaxPages) return SendPage(type, next_offset, page_size);
  if (collected_.empty()) return Answer(0, "have not join any group");
  ResolveOwners(generation_);
}

void GroupListFetcher::ResolveOwners(uint64_t generation) {
  std::set<uint64_t> owners;
  for (const auto& [group_id, info] : collected_) {
    // The set asks for each owner once: groups owned by 7, 7 and 9 need two lookups, not three.
    if (IsValidTinyID(info.owner_tiny_id)) owners.insert(info.owner_tiny_id);
  }
  if (owners.empty()) return Answer(0, "OK");
  IDConvertor::GetInstance()->GetUserIDByTinyID(
      std::move(owners), base::BindOnce(&GroupListFetcher::OnOwners, weak_factory_.GetWeakPtr(), generation));
}

void GroupListFetcher::OnOwners(uint64_t generation, const std::map<uint64_t, std::string>& user_ids) {
  if (generation != generation_) return;
  for (auto& [group_id, info] : collected_) {
    auto found = user_ids.find(info.owner_tiny_id);
    // An owner who was not resolved leaves the group in the list with its owner_user_id unchanged.
    if (found != user_ids.end()) info.owner_user_id = found->second;
  }
  Answer(0, "OK");
}

void GroupListFetcher::Answer(int32_t code, const std::string& message) {
  std::vector<im::GroupInfo> groups;
  // On failure the list stays empty, even if earlier pages had arrived.
  if (code == 0) {
    const uint64_t now = GetServerTimeMs();
    for (auto& [group_id, info] : collected_) {
      info.last_update_time = now;
      groups.push_back(info);
    }
  }
  // The waiting callers are moved out and the state is reset before any callback runs, so a
  // callback may start a new fetch at once without its entry being lost or answered here.
  std::vector<ListCallback> callbacks = std::move(pending_);
  pending_.clear();
  busy_ = false;
  ++generation_;
  collected_.clear();
  for (ListCallback& callback : callbacks) std::move(callback).Run(code, message, groups);
}
