#include "core/message/sync/group_message_synchronizer.h"

#include <algorithm>
#include <utility>
#include <vector>

#include "core/foundation/log/logger.h"
#include "core/message/history/group_cloud_message.h"
#include "core/model/history/message_list_get_option.h"
#include "core/model/message/message_key.h"
#include "core/services/report/data_report.h"
#include "core/storage/config/system_config.h"
#include "platform/base/bind.h"
#include "platform/base/thread_task_runner_handle.h"

// One synchronisation by count (and time period), tried again as a whole.
struct GroupMessageSynchronizer::Synchronization {
  uint64_t id = 0;
  std::string group_id;
  uint32_t count = 0;
  uint32_t time_period = 0;
  uint64_t latest_sequence = 0;
  // Failed tries in a row.
  uint32_t failures = 0;
};

// One range, fetched page by page.
struct GroupMessageSynchronizer::RangeFetch {
  uint64_t id = 0;
  std::string group_id;
  RangeKind kind = RangeKind::kGap;
  // The first sequence of the next page, and the last of the range.
  uint64_t next = 0;
  uint64_t last = 0;
  // What the range asked for and brought, for the data report.
  uint64_t asked = 0;
  uint64_t fetched = 0;
  // Failed tries of the current page in a row, and how many it may make.
  uint32_t failures = 0;
  uint32_t tries = GroupMessageSynchronizer::kMaxRetries;
  PageStored stored;
};

namespace {

const char* RangeName(GroupMessageSynchronizer::RangeKind kind) {
  return kind == GroupMessageSynchronizer::RangeKind::kSynchronization ? "group synchronize failed"
                                                                        : "group sequence gap";
}

void ReportFailure(int32_t code, const std::string& text, const std::string& group_id) {
  DataReport::GetInstance()->ReportIMEvent(GroupMessageSynchronizer::kSyncFailedEventType,
                                           static_cast<uint32_t>(code), text, "groupid:" + group_id, 0, "", 0, 4);
}

}  // namespace

GroupMessageSynchronizer::GroupMessageSynchronizer(CloudFetch fetch)
    : cloud_(std::make_unique<GroupCloudMessage>()), fetch_(std::move(fetch)) {
  if (!fetch_) {
    // The cloud fetcher is owned here and outlives every call.
    fetch_ = base::BindRepeating(
        [](GroupCloudMessage* cloud, const std::string& group_id, const im::MessageListGetOption& option,
           CloudAnswer answer) { cloud->GetCloudMessage(group_id, option, std::move(answer)); },
        base::Unretained(cloud_.get()));
  }
}

GroupMessageSynchronizer::~GroupMessageSynchronizer() = default;

base::TimeDelta GroupMessageSynchronizer::RetryDelay(uint32_t failures) {
  const base::TimeDelta first = SystemConfig::GetInstance()->GetGroupFetchRetryDelay();
  const base::TimeDelta longest = first * kMaxRetryDelayFactor;
  base::TimeDelta delay = first;
  for (uint32_t i = 0; i < failures && delay < longest; ++i) delay = delay * 2;
  return std::min(delay, longest);
}

void GroupMessageSynchronizer::SetConversationProvider(ConversationProvider* provider) {
  cloud_->SetConversationProvider(provider);
}

void GroupMessageSynchronizer::Uninit() {
  cloud_->Cancel();
  weak_factory_.InvalidateWeakPtrs();
  running_.clear();
}

uint64_t GroupMessageSynchronizer::Start(const std::string& group_id, FetchDone done) {
  const uint64_t id = next_id_++;
  running_.emplace(id, Running{group_id, std::move(done)});
  return id;
}

void GroupMessageSynchronizer::End(uint64_t id, bool complete) {
  auto found = running_.find(id);
  if (found == running_.end()) return;
  FetchDone done = std::move(found->second.done);
  running_.erase(found);
  if (done) std::move(done).Run(complete);
}

void GroupMessageSynchronizer::EndGroupFetches(const std::string& group_id) {
  std::vector<uint64_t> ids;
  for (const auto& [id, running] : running_) {
    if (running.group_id == group_id) ids.push_back(id);
  }
  if (ids.empty()) return;
  NEROVA_LOG(kLogInfo, "group fetches ended|group_id:%s|count:%zu", group_id.c_str(), ids.size());
  // One by one: a done may start another fetch, which goes on.
  for (uint64_t id : ids) End(id, false);
}

void GroupMessageSynchronizer::Deliver(const std::string& group_id,
                                       const std::vector<std::shared_ptr<im::Message>>& messages,
                                       base::OnceCallback<void(bool all_stored)> stored) {
  if (messages.empty() || delegate_ == nullptr) return std::move(stored).Run(true);
  delegate_->OnSynchronizeGroupMessage(group_id, messages, std::move(stored));
}

// ---- One synchronisation by count ----

void GroupMessageSynchronizer::SynchronizeGroupMessage(const std::string& group_id, uint32_t count,
                                                       uint32_t time_period, uint64_t latest_sequence,
                                                       FetchDone done) {
  auto sync = std::make_unique<Synchronization>();
  sync->group_id = group_id;
  // As a range: the server's configuration may ask for any count.
  sync->count = static_cast<uint32_t>(std::min<uint64_t>(count, kMaxRangeSequences));
  sync->time_period = time_period;
  sync->latest_sequence = latest_sequence;
  sync->id = Start(group_id, std::move(done));
  Synchronize(std::move(sync));
}

void GroupMessageSynchronizer::Synchronize(std::unique_ptr<Synchronization> sync) {
  if (Ended(sync->id)) return;
  im::MessageListGetOption option;
  option.to_older_message = true;
  option.get_cloud_message = true;
  option.count = sync->count;
  option.begin_time = 0;
  option.period_time = sync->time_period;
  if (sync->latest_sequence != 0 && sync->time_period == 0) {
    // Older than the one after the latest: the range ends at the latest
    // however many were sent since (a try made later stays on it too).
    option.from_position = std::make_unique<im::MessageKey>();
    option.from_position->sequence = sync->latest_sequence + 1;
  }
  const std::string group_id = sync->group_id;
  fetch_.Run(group_id, option,
             base::BindOnce(&GroupMessageSynchronizer::OnSynchronizeGroupMessage, weak_factory_.GetWeakPtr(),
                            std::move(sync)));
}

void GroupMessageSynchronizer::OnSynchronizeGroupMessage(std::unique_ptr<Synchronization> sync, int32_t code,
                                                         const std::string& text,
                                                         const std::vector<std::shared_ptr<im::Message>>& messages,
                                                         const std::set<uint32_t>& invisible, bool) {
  if (Ended(sync->id)) return;
  DataReport* report = DataReport::GetInstance();
  report->ReportGroupMessageSyncQuality(sync->group_id, sync->count, static_cast<uint32_t>(messages.size()));
  for (uint32_t sequence : invisible) report->ReportQualityDetail(kInvisibleQualityType, sync->group_id, sequence);
  if (code != 0) return OnSynchronizationFailed(std::move(sync), code, text);
  const std::string group_id = sync->group_id;
  Deliver(group_id, messages,
          base::BindOnce(&GroupMessageSynchronizer::OnSynchronizationStored, weak_factory_.GetWeakPtr(),
                         std::move(sync)));
}

void GroupMessageSynchronizer::OnSynchronizationStored(std::unique_ptr<Synchronization> sync, bool all_stored) {
  if (Ended(sync->id)) return;
  if (!all_stored) return OnSynchronizationFailed(std::move(sync), kNotStoredCode, "message not stored");
  End(sync->id, true);
}

void GroupMessageSynchronizer::OnSynchronizationFailed(std::unique_ptr<Synchronization> sync, int32_t code,
                                                       const std::string& text) {
  NEROVA_LOG(kLogError, "error code:%d|error message:%s", code, text.c_str());
  ReportFailure(code, text, sync->group_id);
  // Nothing else brings these messages back: the try is made again (the
  // messages an earlier try stored are known by then and not doubled).
  if (++sync->failures >= kMaxRetries) {
    NEROVA_LOG(kLogError, "group synchronize failed, no more retries|group_id:%s", sync->group_id.c_str());
    return End(sync->id, false);
  }
  const base::TimeDelta delay = RetryDelay(sync->failures - 1);
  NEROVA_LOG(kLogWarn, "group synchronize failed, trying again|group_id:%s|delay:%lldms", sync->group_id.c_str(),
             static_cast<long long>(delay.InMilliseconds()));
  base::ThreadTaskRunnerHandle::Get()->PostDelayedTask(
      FROM_HERE, base::BindOnce(&GroupMessageSynchronizer::Synchronize, weak_factory_.GetWeakPtr(), std::move(sync)),
      delay);
}

// ---- A range, page by page ----

void GroupMessageSynchronizer::FetchGroupRange(const std::string& group_id, uint64_t first, uint64_t last,
                                               RangeKind kind, uint32_t tries, PageStored stored, FetchDone done) {
  first = std::max<uint64_t>(first, 1);
  if (first > last) {
    if (done) std::move(done).Run(true);
    return;
  }
  // Counts of sequences are taken as last - first, which cannot wrap.
  if (kind == RangeKind::kGap) {
    NEROVA_LOG(kLogWarn, "group sequence gap|group_id:%s|from:%llu|to:%llu", group_id.c_str(),
               static_cast<unsigned long long>(first), static_cast<unsigned long long>(last));
  }
  if (last - first >= kMaxRangeSequences) {
    NEROVA_LOG(kLogWarn, "group range fetched in part|group_id:%s|from:%llu|to:%llu|fetched_to:%llu",
               group_id.c_str(), static_cast<unsigned long long>(first), static_cast<unsigned long long>(last),
               static_cast<unsigned long long>(first + kMaxRangeSequences - 1));
    last = first + kMaxRangeSequences - 1;
  }
  auto fetch = std::make_unique<RangeFetch>();
  fetch->id = Start(group_id, std::move(done));
  fetch->group_id = group_id;
  fetch->kind = kind;
  fetch->next = first;
  fetch->last = last;
  fetch->asked = last - first + 1;
  fetch->tries = std::clamp<uint32_t>(tries, 1, kMaxRetries);
  fetch->stored = std::move(stored);
  FetchPage(std::move(fetch));
}

void GroupMessageSynchronizer::FetchPage(std::unique_ptr<RangeFetch> fetch) {
  if (Ended(fetch->id)) return;
  const uint64_t count = std::min<uint64_t>(fetch->last - fetch->next, kPageSequences - 1) + 1;
  const uint64_t page_last = fetch->next + (count - 1);
  im::MessageListGetOption option;
  option.to_older_message = true;
  option.get_cloud_message = true;
  option.count = static_cast<uint32_t>(count);
  option.sequence_list.reserve(count);
  for (uint64_t i = 0; i < count; ++i) option.sequence_list.push_back(fetch->next + i);
  const std::string group_id = fetch->group_id;
  fetch_.Run(group_id, option,
             base::BindOnce(&GroupMessageSynchronizer::OnPage, weak_factory_.GetWeakPtr(), std::move(fetch),
                            page_last));
}

void GroupMessageSynchronizer::OnPage(std::unique_ptr<RangeFetch> fetch, uint64_t page_last, int32_t code,
                                      const std::string& text,
                                      const std::vector<std::shared_ptr<im::Message>>& messages,
                                      const std::set<uint32_t>&, bool) {
  if (Ended(fetch->id)) return;
  if (code != 0) return OnPageFailed(std::move(fetch), code, text);
  fetch->fetched += messages.size();
  const std::string group_id = fetch->group_id;
  Deliver(group_id, messages,
          base::BindOnce(&GroupMessageSynchronizer::OnPageStored, weak_factory_.GetWeakPtr(), std::move(fetch),
                         page_last));
}

void GroupMessageSynchronizer::OnPageStored(std::unique_ptr<RangeFetch> fetch, uint64_t page_last,
                                            bool all_stored) {
  if (Ended(fetch->id)) return;
  if (!all_stored) return OnPageFailed(std::move(fetch), kNotStoredCode, "message not stored");
  fetch->failures = 0;
  if (fetch->stored) fetch->stored.Run(fetch->next, page_last);
  if (page_last >= fetch->last) return FinishRange(std::move(fetch), true);
  fetch->next = page_last + 1;
  FetchPage(std::move(fetch));
}

void GroupMessageSynchronizer::OnPageFailed(std::unique_ptr<RangeFetch> fetch, int32_t code,
                                            const std::string& text) {
  const char* name = RangeName(fetch->kind);
  NEROVA_LOG(kLogError, "%s|error code:%d|error message:%s", name, code, text.c_str());
  if (fetch->kind == RangeKind::kSynchronization) ReportFailure(code, text, fetch->group_id);
  if (++fetch->failures >= fetch->tries) {
    NEROVA_LOG(kLogError, "%s, no more retries|group_id:%s|from:%llu|to:%llu", name, fetch->group_id.c_str(),
               static_cast<unsigned long long>(fetch->next), static_cast<unsigned long long>(fetch->last));
    return FinishRange(std::move(fetch), false);
  }
  const base::TimeDelta delay = RetryDelay(fetch->failures - 1);
  NEROVA_LOG(kLogWarn, "%s, trying again|group_id:%s|from:%llu|to:%llu|delay:%lldms", name,
             fetch->group_id.c_str(), static_cast<unsigned long long>(fetch->next),
             static_cast<unsigned long long>(fetch->last), static_cast<long long>(delay.InMilliseconds()));
  base::ThreadTaskRunnerHandle::Get()->PostDelayedTask(
      FROM_HERE, base::BindOnce(&GroupMessageSynchronizer::FetchPage, weak_factory_.GetWeakPtr(), std::move(fetch)),
      delay);
}

void GroupMessageSynchronizer::FinishRange(std::unique_ptr<RangeFetch> fetch, bool complete) {
  if (fetch->kind == RangeKind::kSynchronization) {
    DataReport::GetInstance()->ReportGroupMessageSyncQuality(
        fetch->group_id, static_cast<uint32_t>(std::min<uint64_t>(fetch->asked, UINT32_MAX)),
        static_cast<uint32_t>(std::min<uint64_t>(fetch->fetched, UINT32_MAX)));
  }
  End(fetch->id, complete);
}
