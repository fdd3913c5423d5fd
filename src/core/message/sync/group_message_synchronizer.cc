#include "core/message/sync/group_message_synchronizer.h"

#include <algorithm>
#include <cstdint>
#include <iterator>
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

// The ranges of one group, fetched page by page, lowest sequences first.
struct GroupMessageSynchronizer::RangeFetch {
  std::string group_id;
  // The fetches joined in this one, in the order they were asked for.
  std::vector<uint64_t> ids;
  std::vector<PageStored> stored;
  // The sequences still to fetch: first -> last; they neither overlap nor
  // touch. A page leaves them once its messages are stored.
  std::map<uint64_t, uint64_t> pending;
  // The page asked for, waiting for its retry, or being stored.
  uint64_t page_first = 0;
  uint64_t page_last = 0;
  // The answer, retry or storing the fetch waits for.
  uint64_t token = 0;
  // The page's messages are handed on: it can no longer be dropped.
  bool storing = false;
  bool page_brought_messages = false;
  // Failed tries of the current page in a row, and how many it may make.
  uint32_t failures = 0;
  uint32_t tries = 1;
  // Sequences asked for since the last page that brought a message.
  uint64_t empty_run = 0;
  // A synchronisation is joined in (for the data report), and what the
  // fetch asked for and brought.
  bool synchronization = false;
  uint64_t asked = 0;
  uint64_t fetched = 0;
};

namespace {

using Sequences = std::map<uint64_t, uint64_t>;

const char* RangeName(bool synchronization) {
  return synchronization ? "group synchronize failed" : "group sequence gap";
}

void ReportFailure(int32_t code, const std::string& text, const std::string& group_id) {
  DataReport::GetInstance()->ReportIMEvent(GroupMessageSynchronizer::kSyncFailedEventType,
                                           static_cast<uint32_t>(code), text, "groupid:" + group_id, 0, "", 0, 4);
}

// The number of sequences in |sequences| (at most 2^64 - 1: they are all
// above 0).
uint64_t CountOf(const Sequences& sequences) {
  uint64_t count = 0;
  for (const auto& [first, last] : sequences) count += last - first + 1;
  return count;
}

// Adds [first, last] (first at least 1) and answers how many sequences were
// not in yet. Sums are taken as differences, which cannot wrap at the top.
uint64_t AddSequences(Sequences* sequences, uint64_t first, uint64_t last) {
  const uint64_t before = CountOf(*sequences);
  auto next = sequences->upper_bound(first);
  if (next != sequences->begin()) {
    auto previous = std::prev(next);
    if (previous->second >= first - 1) {
      first = previous->first;
      last = std::max(last, previous->second);
      next = sequences->erase(previous);
    }
  }
  while (next != sequences->end() && next->first - 1 <= last) {
    last = std::max(last, next->second);
    next = sequences->erase(next);
  }
  (*sequences)[first] = last;
  return CountOf(*sequences) - before;
}

void RemoveSequences(Sequences* sequences, uint64_t first, uint64_t last) {
  std::vector<std::pair<uint64_t, uint64_t>> left;
  for (auto it = sequences->begin(); it != sequences->end();) {
    if (it->second < first || it->first > last) {
      ++it;
      continue;
    }
    if (it->first < first) left.emplace_back(it->first, first - 1);
    if (it->second > last) left.emplace_back(last + 1, it->second);
    it = sequences->erase(it);
  }
  for (const auto& [begin, end] : left) (*sequences)[begin] = end;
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
  ranges_.clear();
}

uint64_t GroupMessageSynchronizer::Start(const std::string& group_id, FetchDone done, uint64_t first,
                                         uint64_t last) {
  const uint64_t id = next_id_++;
  running_.emplace(id, Running{group_id, std::move(done), first, last});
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
  // The range's answers and retries still to come find nothing to go on.
  ranges_.erase(group_id);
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
  // The fetcher holds what it brings until it answers: the server's
  // configuration may ask for any count.
  sync->count = std::min(count, kMaxFetchCount);
  sync->time_period = time_period;
  sync->latest_sequence = latest_sequence;
  // Its messages lie at most |count| below the one after the latest (a
  // fetch from the newest: not known).
  uint64_t first = 0;
  uint64_t last = 0;
  if (latest_sequence != 0 && sync->count != 0) {
    last = latest_sequence;
    first = latest_sequence >= sync->count ? latest_sequence - sync->count + 1 : 1;
  }
  sync->id = Start(group_id, std::move(done), first, last);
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

void GroupMessageSynchronizer::EndCountFetchesWithin(const std::string& group_id, uint64_t first, uint64_t last) {
  std::vector<uint64_t> ids;
  for (const auto& [id, running] : running_) {
    if (running.group_id == group_id && running.last != 0 && first <= running.first && running.last <= last) {
      ids.push_back(id);
    }
  }
  // Its answer would reach the app before the range's older messages; the
  // range brings its messages instead.
  for (uint64_t id : ids) {
    NEROVA_LOG(kLogInfo, "group fetch by count replaced by a range|group_id:%s|from:%llu|to:%llu", group_id.c_str(),
               static_cast<unsigned long long>(first), static_cast<unsigned long long>(last));
    End(id, false);
  }
}

// ---- Ranges, page by page ----

void GroupMessageSynchronizer::FetchGroupRange(const std::string& group_id, uint64_t first, uint64_t last,
                                               RangeKind kind, uint32_t tries, PageStored stored, FetchDone done) {
  first = std::max<uint64_t>(first, 1);
  if (first > last) {
    if (done) std::move(done).Run(true);
    return;
  }
  if (kind == RangeKind::kGap) {
    NEROVA_LOG(kLogWarn, "group sequence gap|group_id:%s|from:%llu|to:%llu", group_id.c_str(),
               static_cast<unsigned long long>(first), static_cast<unsigned long long>(last));
  }
  const uint64_t id = Start(group_id, std::move(done));
  EndCountFetchesWithin(group_id, first, last);
  std::unique_ptr<RangeFetch>& slot = ranges_[group_id];
  const bool under_way = slot != nullptr;
  if (!under_way) {
    slot = std::make_unique<RangeFetch>();
    slot->group_id = group_id;
  }
  RangeFetch* fetch = slot.get();
  fetch->ids.push_back(id);
  if (stored) fetch->stored.push_back(std::move(stored));
  fetch->tries = std::max(fetch->tries, std::clamp<uint32_t>(tries, 1, kMaxRetries));
  if (kind == RangeKind::kSynchronization) fetch->synchronization = true;
  const uint64_t added = AddSequences(&fetch->pending, first, last);
  fetch->asked = added > UINT64_MAX - fetch->asked ? UINT64_MAX : fetch->asked + added;
  if (!under_way) return FetchPage(fetch);
  if (fetch->storing || first >= fetch->page_first) return;
  // Older than the page under way, whose answer or retry is dropped: its
  // sequences stay to fetch, after these.
  NEROVA_LOG(kLogInfo, "group fetch goes back to older messages|group_id:%s|from:%llu|page_from:%llu",
             group_id.c_str(), static_cast<unsigned long long>(first),
             static_cast<unsigned long long>(fetch->page_first));
  fetch->failures = 0;
  FetchPage(fetch);
}

GroupMessageSynchronizer::RangeFetch* GroupMessageSynchronizer::FindRange(const std::string& group_id,
                                                                           uint64_t token) {
  auto found = ranges_.find(group_id);
  if (found == ranges_.end() || found->second->token != token) return nullptr;
  return found->second.get();
}

void GroupMessageSynchronizer::FetchPage(RangeFetch* fetch) {
  const auto lowest = fetch->pending.begin();
  const uint64_t count = std::min<uint64_t>(lowest->second - lowest->first, kPageSequences - 1) + 1;
  fetch->page_first = lowest->first;
  fetch->page_last = lowest->first + (count - 1);
  fetch->token = next_token_++;
  fetch->storing = false;
  im::MessageListGetOption option;
  option.to_older_message = true;
  option.get_cloud_message = true;
  option.count = static_cast<uint32_t>(count);
  option.sequence_list.reserve(count);
  for (uint64_t i = 0; i < count; ++i) option.sequence_list.push_back(fetch->page_first + i);
  // The answer may come at once: |fetch| is not touched after the call.
  const std::string group_id = fetch->group_id;
  fetch_.Run(group_id, option,
             base::BindOnce(&GroupMessageSynchronizer::OnPage, weak_factory_.GetWeakPtr(), group_id, fetch->token));
}

void GroupMessageSynchronizer::RetryPage(const std::string& group_id, uint64_t token) {
  if (RangeFetch* fetch = FindRange(group_id, token)) FetchPage(fetch);
}

void GroupMessageSynchronizer::OnPage(const std::string& group_id, uint64_t token, int32_t code,
                                      const std::string& text,
                                      const std::vector<std::shared_ptr<im::Message>>& messages,
                                      const std::set<uint32_t>&, bool) {
  RangeFetch* fetch = FindRange(group_id, token);
  if (fetch == nullptr) return;
  if (code != 0) return OnPageFailed(fetch, code, text);
  fetch->fetched += messages.size();
  fetch->storing = true;
  fetch->page_brought_messages = !messages.empty();
  Deliver(group_id, messages,
          base::BindOnce(&GroupMessageSynchronizer::OnPageStored, weak_factory_.GetWeakPtr(), group_id, token));
}

void GroupMessageSynchronizer::OnPageStored(const std::string& group_id, uint64_t token, bool all_stored) {
  RangeFetch* fetch = FindRange(group_id, token);
  if (fetch == nullptr) return;
  fetch->storing = false;
  if (!all_stored) return OnPageFailed(fetch, kNotStoredCode, "message not stored");
  const uint64_t first = fetch->page_first;
  const uint64_t last = fetch->page_last;
  fetch->failures = 0;
  RemoveSequences(&fetch->pending, first, last);
  fetch->empty_run = fetch->page_brought_messages ? 0 : fetch->empty_run + (last - first + 1);
  // The callbacks only take note; the fetch is looked up again all the same.
  const std::vector<PageStored> stored = fetch->stored;
  for (const PageStored& callback : stored) callback.Run(first, last);
  fetch = FindRange(group_id, token);
  if (fetch == nullptr) return;
  if (fetch->pending.empty()) return FinishRange(group_id, true);
  if (fetch->empty_run >= kMaxEmptySequences) {
    NEROVA_LOG(kLogWarn, "group fetch ended, no messages in a long stretch|group_id:%s|through:%llu|left_from:%llu",
               group_id.c_str(), static_cast<unsigned long long>(last),
               static_cast<unsigned long long>(fetch->pending.begin()->first));
    return FinishRange(group_id, false);
  }
  FetchPage(fetch);
}

void GroupMessageSynchronizer::OnPageFailed(RangeFetch* fetch, int32_t code, const std::string& text) {
  const std::string group_id = fetch->group_id;
  const char* name = RangeName(fetch->synchronization);
  const auto from = static_cast<unsigned long long>(fetch->page_first);
  const auto to = static_cast<unsigned long long>(fetch->pending.rbegin()->second);
  NEROVA_LOG(kLogError, "%s|error code:%d|error message:%s", name, code, text.c_str());
  if (fetch->synchronization) ReportFailure(code, text, group_id);
  if (++fetch->failures >= fetch->tries) {
    NEROVA_LOG(kLogError, "%s, no more retries|group_id:%s|from:%llu|to:%llu", name, group_id.c_str(), from, to);
    return FinishRange(group_id, false);
  }
  const base::TimeDelta delay = RetryDelay(fetch->failures - 1);
  NEROVA_LOG(kLogWarn, "%s, trying again|group_id:%s|from:%llu|to:%llu|delay:%lldms", name, group_id.c_str(), from,
             to, static_cast<long long>(delay.InMilliseconds()));
  fetch->token = next_token_++;
  base::ThreadTaskRunnerHandle::Get()->PostDelayedTask(
      FROM_HERE, base::BindOnce(&GroupMessageSynchronizer::RetryPage, weak_factory_.GetWeakPtr(), group_id, fetch->token),
      delay);
}

void GroupMessageSynchronizer::FinishRange(const std::string& group_id, bool complete) {
  auto found = ranges_.find(group_id);
  if (found == ranges_.end()) return;
  std::unique_ptr<RangeFetch> fetch = std::move(found->second);
  ranges_.erase(found);
  if (fetch->synchronization) {
    DataReport::GetInstance()->ReportGroupMessageSyncQuality(
        group_id, static_cast<uint32_t>(std::min<uint64_t>(fetch->asked, UINT32_MAX)),
        static_cast<uint32_t>(std::min<uint64_t>(fetch->fetched, UINT32_MAX)));
  }
  // One by one: a done may start another fetch of the group, which goes on.
  for (uint64_t id : fetch->ids) End(id, complete);
}
