#include "core/message/sync/group_message_synchronizer.h"

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <limits>
#include <utility>
#include <vector>

#include "core/foundation/log/logger.h"
#include "core/message/history/group_cloud_message.h"
#include "core/message/sync/sequence_set.h"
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

// A page of a plan: sequences asked for in one request.
struct GroupMessageSynchronizer::Page {
  uint64_t last = 0;
  // The answer or retry it waits for.
  uint64_t token = 0;
  uint32_t failures = 0;
  bool answered = false;
  // Its answer held a message of its sequences.
  bool brought_messages = false;
  // Handed on, waiting for the rows: it can no longer be dropped.
  bool delivering = false;
  // Once answered: the messages of its sequences, each once.
  std::vector<std::shared_ptr<im::Message>> messages;
};

// The ranges of one group, fetched as one plan, lowest sequences first.
struct GroupMessageSynchronizer::RangeFetch {
  uint64_t plan = 0;
  std::string group_id;
  // The fetches joined in this one, in the order they were asked for.
  std::vector<uint64_t> ids;
  std::vector<PageStored> stored;
  // The sequences still to fetch, and those the plan has settled (stored,
  // or known to hold no message): never asked for again.
  SequenceSet pending;
  SequenceSet settled;
  // The pages asked for, answered or waiting for a retry, by their first
  // sequence; all within |pending|.
  std::map<uint64_t, Page> pages;
  uint64_t sequences_in_pages = 0;
  // The delivery whose rows are awaited (0: none).
  uint64_t delivery_token = 0;
  // How many tries a page may make.
  uint32_t tries = 1;
  // Sequences settled since the last page that brought a message.
  uint64_t empty_run = 0;
  // The search for the next message past a long empty stretch: the lowest
  // message of [search_low, search_high] is looked for (search_found: the
  // one at search_high is known), from |search_from| on.
  bool searching = false;
  bool search_found = false;
  uint64_t search_from = 0;
  uint64_t search_low = 0;
  uint64_t search_high = 0;
  uint64_t probe = 0;
  uint64_t search_token = 0;
  uint32_t search_failures = 0;
  uint32_t searches = 0;
  // Advance is running (an answer during its calls asks it to go round
  // once more).
  bool advancing = false;
  bool advance_again = false;
  // A synchronisation is joined in (for the data report), and what the
  // fetch asked for and brought.
  bool synchronization = false;
  uint64_t asked = 0;
  uint64_t fetched = 0;
};

namespace {

const char* RangeName(bool synchronization) {
  return synchronization ? "group synchronize failed" : "group sequence gap";
}

void ReportFailure(int32_t code, const std::string& text, const std::string& group_id) {
  DataReport::GetInstance()->ReportIMEvent(GroupMessageSynchronizer::kSyncFailedEventType,
                                           static_cast<uint32_t>(code), text, "groupid:" + group_id, 0, "", 0, 4);
}

// The last sequence of a page of |count| from |first|, without passing the
// largest sequence.
uint64_t PageEnd(uint64_t first, uint64_t count) {
  return count - 1 > std::numeric_limits<uint64_t>::max() - first ? std::numeric_limits<uint64_t>::max()
                                                                   : first + (count - 1);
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

// ---- Ranges, as one plan a group ----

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
  if (slot == nullptr) {
    slot = std::make_unique<RangeFetch>();
    slot->plan = next_plan_++;
    slot->group_id = group_id;
  }
  RangeFetch* fetch = slot.get();
  fetch->ids.push_back(id);
  fetch->tries = std::max(fetch->tries, std::clamp<uint32_t>(tries, 1, kMaxRetries));
  if (kind == RangeKind::kSynchronization) fetch->synchronization = true;
  // What the plan settled already is not asked for again; this caller
  // hears of it now (the callback only takes note).
  if (stored) {
    for (const auto& [from, to] : fetch->settled.Within(first, last)) stored.Run(from, to);
    fetch->stored.push_back(std::move(stored));
  }
  uint64_t added = 0;
  for (const auto& [from, to] : fetch->settled.Missing(first, last)) added += fetch->pending.Add(from, to);
  fetch->asked = added > UINT64_MAX - fetch->asked ? UINT64_MAX : fetch->asked + added;
  if (added != 0 && !fetch->pages.empty() && first < fetch->pages.rbegin()->first) {
    NEROVA_LOG(kLogInfo, "group fetch goes back to older messages|group_id:%s|from:%llu|page_from:%llu",
               group_id.c_str(), static_cast<unsigned long long>(first),
               static_cast<unsigned long long>(fetch->pages.begin()->first));
  }
  Advance(group_id);
}

GroupMessageSynchronizer::RangeFetch* GroupMessageSynchronizer::FindRange(const std::string& group_id,
                                                                           uint64_t plan) {
  auto found = ranges_.find(group_id);
  if (found == ranges_.end() || (plan != 0 && found->second->plan != plan)) return nullptr;
  return found->second.get();
}

void GroupMessageSynchronizer::Advance(const std::string& group_id) {
  RangeFetch* fetch = FindRange(group_id);
  if (fetch == nullptr) return;
  if (fetch->advancing) {
    fetch->advance_again = true;
    return;
  }
  const uint64_t plan = fetch->plan;
  fetch->advancing = true;
  // Each call out (a delivery, a request) may answer at once, and that
  // answer may end the plan: it is looked up again after each.
  do {
    fetch->advance_again = false;
    std::vector<std::shared_ptr<im::Message>> messages;
    if (fetch->delivery_token == 0 && TakeDelivery(fetch, &messages)) {
      Deliver(group_id, messages,
              base::BindOnce(&GroupMessageSynchronizer::OnDelivered, weak_factory_.GetWeakPtr(), group_id,
                             fetch->delivery_token));
      if ((fetch = FindRange(group_id, plan)) == nullptr) return;
    }
    // Pages lie within what is left, so nothing is in flight either.
    if (fetch->pending.empty()) return FinishRange(group_id, true);
    if (fetch->empty_run >= kMaxEmptySequences && !fetch->searching && LowestUnasked(*fetch)) {
      if (fetch->searches >= kMaxSearches) {
        NEROVA_LOG(kLogWarn,
                   "group fetch ended, no messages in a long stretch|group_id:%s|searches:%u|left_from:%llu",
                   group_id.c_str(), fetch->searches, static_cast<unsigned long long>(fetch->pending.Lowest()));
        return FinishRange(group_id, false);
      }
      StartSearch(fetch);
      if ((fetch = FindRange(group_id, plan)) == nullptr) return;
    }
    // A search asks for its few points alone: the pages it may settle
    // wait for its end.
    while (!fetch->searching) {
      const std::optional<uint64_t> first = NextPage(fetch);
      if (!first) break;
      AskPage(fetch, *first);
      if ((fetch = FindRange(group_id, plan)) == nullptr) return;
    }
  } while (fetch->advance_again);
  fetch->advancing = false;
}

bool GroupMessageSynchronizer::TakeDelivery(RangeFetch* fetch, std::vector<std::shared_ptr<im::Message>>* messages) {
  // Only the lowest pages, in a row: nothing still to fetch below or
  // between them.
  auto page = fetch->pages.begin();
  if (page == fetch->pages.end() || page->first != fetch->pending.Lowest()) return false;
  uint64_t sequences = 0;
  uint64_t previous_last = 0;
  for (; page != fetch->pages.end() && page->second.answered; ++page) {
    const uint64_t size = page->second.last - page->first + 1;
    if (sequences != 0) {
      if (sequences + size > kMaxDeliverySequences || previous_last == UINT64_MAX ||
          fetch->pending.LowestFrom(previous_last + 1) != page->first) {
        break;
      }
    }
    page->second.delivering = true;
    std::move(page->second.messages.begin(), page->second.messages.end(), std::back_inserter(*messages));
    page->second.messages.clear();
    sequences += size;
    previous_last = page->second.last;
  }
  if (sequences == 0) return false;
  fetch->delivery_token = next_token_++;
  return true;
}

std::optional<uint64_t> GroupMessageSynchronizer::LowestUnasked(const RangeFetch& fetch) {
  if (fetch.pending.empty()) return std::nullopt;
  std::optional<uint64_t> sequence = fetch.pending.Lowest();
  while (sequence) {
    auto next = fetch.pages.upper_bound(*sequence);
    if (next == fetch.pages.begin()) return sequence;
    const uint64_t page_last = std::prev(next)->second.last;
    if (page_last < *sequence) return sequence;
    if (page_last == UINT64_MAX) return std::nullopt;
    sequence = fetch.pending.LowestFrom(page_last + 1);
  }
  return std::nullopt;
}

std::optional<uint64_t> GroupMessageSynchronizer::NextPage(RangeFetch* fetch) {
  const std::optional<uint64_t> first = LowestUnasked(*fetch);
  if (!first) return std::nullopt;
  // One request a page: the server's page, at most kPageSequences.
  const uint64_t size = std::min(GroupCloudMessage::SequencesPageSize(), kPageSequences);
  size_t most_pages = static_cast<size_t>(std::clamp<uint64_t>(kMaxSequencesInFlight / size, 1, kMaxPagesInFlight));
  // Past the share of all groups, a plan keeps the pages it has (and one
  // at least): each of them brings it back here when it is answered.
  const size_t all = PagesOfAllPlans();
  if (all >= kMaxPagesInFlightAllGroups) {
    most_pages = std::min(most_pages, std::max<size_t>(fetch->pages.size(), 1));
  } else {
    most_pages = std::min(most_pages, fetch->pages.size() + (kMaxPagesInFlightAllGroups - all));
  }
  while (fetch->pages.size() >= most_pages || fetch->sequences_in_pages + size > kMaxSequencesInFlight) {
    // The window is full: lower sequences take the place of its highest
    // page (one handed on stays), whose answer is dropped; it is asked
    // for again in its turn.
    auto highest = std::prev(fetch->pages.end());
    if (highest->first < *first || highest->second.delivering) return std::nullopt;
    fetch->sequences_in_pages -= highest->second.last - highest->first + 1;
    fetch->pages.erase(highest);
  }
  uint64_t last = std::min(PageEnd(*first, size), fetch->pending.RangeEnd(*first));
  auto above = fetch->pages.upper_bound(*first);
  if (above != fetch->pages.end()) last = std::min(last, above->first - 1);
  Page& page = fetch->pages[*first];
  page.last = last;
  fetch->sequences_in_pages += last - *first + 1;
  return first;
}

size_t GroupMessageSynchronizer::PagesOfAllPlans() const {
  size_t pages = 0;
  for (const auto& [group_id, fetch] : ranges_) pages += fetch->pages.size();
  return pages;
}

void GroupMessageSynchronizer::AskPage(RangeFetch* fetch, uint64_t first) {
  Page& page = fetch->pages.at(first);
  page.token = next_token_++;
  const uint64_t count = page.last - first + 1;
  im::MessageListGetOption option;
  option.to_older_message = true;
  option.get_cloud_message = true;
  option.count = static_cast<uint32_t>(count);
  option.sequence_list.reserve(count);
  for (uint64_t i = 0; i < count; ++i) option.sequence_list.push_back(first + i);
  // The answer may come at once: |fetch| is not touched after the call.
  const std::string group_id = fetch->group_id;
  fetch_.Run(group_id, option,
             base::BindOnce(&GroupMessageSynchronizer::OnPage, weak_factory_.GetWeakPtr(), group_id, first,
                            page.token));
}

void GroupMessageSynchronizer::RetryPage(const std::string& group_id, uint64_t first, uint64_t token) {
  RangeFetch* fetch = FindRange(group_id);
  if (fetch == nullptr) return;
  auto page = fetch->pages.find(first);
  if (page == fetch->pages.end() || page->second.token != token) return;
  AskPage(fetch, first);
}

void GroupMessageSynchronizer::OnPage(const std::string& group_id, uint64_t first, uint64_t token, int32_t code,
                                      const std::string& text,
                                      const std::vector<std::shared_ptr<im::Message>>& messages,
                                      const std::set<uint32_t>&, bool) {
  RangeFetch* fetch = FindRange(group_id);
  if (fetch == nullptr) return;
  auto found = fetch->pages.find(first);
  if (found == fetch->pages.end() || found->second.token != token || found->second.answered) return;
  if (code != 0) {
    if (OnPageFailed(fetch, first, code, text)) Advance(group_id);
    return;
  }
  Page& page = found->second;
  // Only the messages of the sequences asked for count, each once: a
  // server that answers with others (one far ahead, one already stored)
  // moves the plan no further than an empty answer.
  std::map<uint64_t, std::shared_ptr<im::Message>> inside;
  size_t outside = 0;
  for (const std::shared_ptr<im::Message>& message : messages) {
    if (message == nullptr) continue;
    if (message->sequence < first || message->sequence > page.last) {
      ++outside;
      continue;
    }
    inside.emplace(message->sequence, message);
  }
  if (outside != 0) {
    NEROVA_LOG(kLogWarn, "group fetch answer holds messages not asked for|group_id:%s|from:%llu|to:%llu|count:%zu",
               group_id.c_str(), static_cast<unsigned long long>(first), static_cast<unsigned long long>(page.last),
               outside);
  }
  page.messages.reserve(inside.size());
  for (auto& [sequence, message] : inside) page.messages.push_back(std::move(message));
  page.brought_messages = !page.messages.empty();
  page.answered = true;
  fetch->fetched += page.messages.size();
  Advance(group_id);
}

bool GroupMessageSynchronizer::OnPageFailed(RangeFetch* fetch, uint64_t first, int32_t code,
                                            const std::string& text) {
  Page& page = fetch->pages.at(first);
  const std::string group_id = fetch->group_id;
  const char* name = RangeName(fetch->synchronization);
  const auto from = static_cast<unsigned long long>(first);
  const auto to = static_cast<unsigned long long>(page.last);
  NEROVA_LOG(kLogError, "%s|error code:%d|error message:%s", name, code, text.c_str());
  if (fetch->synchronization) ReportFailure(code, text, group_id);
  if (++page.failures >= fetch->tries) {
    NEROVA_LOG(kLogError, "%s, no more retries|group_id:%s|from:%llu|to:%llu", name, group_id.c_str(), from, to);
    FinishRange(group_id, false);
    return false;
  }
  const base::TimeDelta delay = RetryDelay(page.failures - 1);
  NEROVA_LOG(kLogWarn, "%s, trying again|group_id:%s|from:%llu|to:%llu|delay:%lldms", name, group_id.c_str(), from,
             to, static_cast<long long>(delay.InMilliseconds()));
  page.answered = false;
  page.delivering = false;
  page.messages.clear();
  page.token = next_token_++;
  base::ThreadTaskRunnerHandle::Get()->PostDelayedTask(
      FROM_HERE,
      base::BindOnce(&GroupMessageSynchronizer::RetryPage, weak_factory_.GetWeakPtr(), group_id, first, page.token),
      delay);
  return true;
}

void GroupMessageSynchronizer::OnDelivered(const std::string& group_id, uint64_t token, bool all_stored) {
  RangeFetch* fetch = FindRange(group_id);
  if (fetch == nullptr || fetch->delivery_token != token) return;
  fetch->delivery_token = 0;
  std::vector<uint64_t> firsts;
  for (const auto& [first, page] : fetch->pages) {
    if (page.delivering) firsts.push_back(first);
  }
  if (!all_stored) {
    // Asked for again, each after its wait; the messages stored meanwhile
    // are known then and not doubled.
    for (uint64_t first : firsts) {
      if (!OnPageFailed(fetch, first, kNotStoredCode, "message not stored")) return;
    }
    return Advance(group_id);
  }
  std::vector<std::pair<uint64_t, uint64_t>> ranges;
  for (uint64_t first : firsts) {
    auto page = fetch->pages.find(first);
    const uint64_t size = page->second.last - first + 1;
    fetch->empty_run = page->second.brought_messages ? 0 : std::min(fetch->empty_run, UINT64_MAX - size) + size;
    ranges.emplace_back(first, page->second.last);
    fetch->sequences_in_pages -= size;
    fetch->pages.erase(page);
  }
  Settle(fetch, ranges);
  Advance(group_id);
}

void GroupMessageSynchronizer::Settle(RangeFetch* fetch, const std::vector<std::pair<uint64_t, uint64_t>>& ranges) {
  for (const auto& [first, last] : ranges) {
    fetch->pending.Remove(first, last);
    fetch->settled.Add(first, last);
  }
  // The callbacks only take note; the caller looks the fetch up again all
  // the same.
  const std::vector<PageStored> stored = fetch->stored;
  for (const auto& [first, last] : ranges) {
    for (const PageStored& callback : stored) callback.Run(first, last);
  }
}

// ---- The search past a long empty stretch ----

void GroupMessageSynchronizer::StartSearch(RangeFetch* fetch) {
  ++fetch->searches;
  fetch->searching = true;
  fetch->search_found = false;
  fetch->search_from = *LowestUnasked(*fetch);
  fetch->search_low = fetch->search_from;
  fetch->search_high = fetch->pending.Highest();
  fetch->search_failures = 0;
  NEROVA_LOG(kLogInfo, "group fetch looks past a long stretch without messages|group_id:%s|from:%llu|to:%llu",
             fetch->group_id.c_str(), static_cast<unsigned long long>(fetch->search_low),
             static_cast<unsigned long long>(fetch->search_high));
  Probe(fetch, fetch->search_high);
}

void GroupMessageSynchronizer::Probe(RangeFetch* fetch, uint64_t at) {
  fetch->probe = at;
  fetch->search_token = next_token_++;
  // The newest message at or below |at|: one message older than the one
  // after it (from the newest when |at| is the largest sequence).
  im::MessageListGetOption option;
  option.to_older_message = true;
  option.get_cloud_message = true;
  option.count = 1;
  if (at != UINT64_MAX) {
    option.from_position = std::make_unique<im::MessageKey>();
    option.from_position->sequence = at + 1;
  }
  const std::string group_id = fetch->group_id;
  fetch_.Run(group_id, option,
             base::BindOnce(&GroupMessageSynchronizer::OnProbe, weak_factory_.GetWeakPtr(), group_id,
                            fetch->search_token));
}

void GroupMessageSynchronizer::RetryProbe(const std::string& group_id, uint64_t token) {
  RangeFetch* fetch = FindRange(group_id);
  if (fetch != nullptr && fetch->searching && fetch->search_token == token) Probe(fetch, fetch->probe);
}

void GroupMessageSynchronizer::OnProbe(const std::string& group_id, uint64_t token, int32_t code,
                                       const std::string& text,
                                       const std::vector<std::shared_ptr<im::Message>>& messages,
                                       const std::set<uint32_t>&, bool) {
  RangeFetch* fetch = FindRange(group_id);
  if (fetch == nullptr || !fetch->searching || fetch->search_token != token) return;
  if (code != 0) {
    NEROVA_LOG(kLogError, "group fetch search|error code:%d|error message:%s", code, text.c_str());
    if (++fetch->search_failures >= fetch->tries) {
      NEROVA_LOG(kLogError, "group fetch search, no more retries|group_id:%s", group_id.c_str());
      return FinishRange(group_id, false);
    }
    fetch->search_token = next_token_++;
    base::ThreadTaskRunnerHandle::Get()->PostDelayedTask(
        FROM_HERE,
        base::BindOnce(&GroupMessageSynchronizer::RetryProbe, weak_factory_.GetWeakPtr(), group_id,
                       fetch->search_token),
        RetryDelay(fetch->search_failures - 1));
    return;
  }
  fetch->search_failures = 0;
  // Only a message the probe asked about counts: at or below it, and not
  // below what is searched.
  std::optional<uint64_t> newest;
  for (const std::shared_ptr<im::Message>& message : messages) {
    if (message == nullptr || message->sequence < fetch->search_low || message->sequence > fetch->probe) continue;
    newest = std::max(newest.value_or(0), message->sequence);
  }
  if (newest) {
    fetch->search_high = *newest;
    fetch->search_found = true;
  } else if (!fetch->search_found) {
    // Nothing up to the plan's end.
    return EndSearch(fetch, std::nullopt);
  } else {
    fetch->search_low = fetch->probe + 1;
  }
  if (fetch->search_low >= fetch->search_high) return EndSearch(fetch, fetch->search_high);
  Probe(fetch, fetch->search_low + (fetch->search_high - fetch->search_low) / 2);
}

void GroupMessageSynchronizer::EndSearch(RangeFetch* fetch, std::optional<uint64_t> found) {
  fetch->searching = false;
  fetch->empty_run = 0;
  const uint64_t from = fetch->search_from;
  const uint64_t through = found ? *found - 1 : fetch->search_high;
  // What no page asks for: the pages in flight bring their answers as
  // usual.
  SequenceSet skipped;
  for (const auto& [first, last] : fetch->pending.Within(from, through)) skipped.Add(first, last);
  for (const auto& [first, page] : fetch->pages) skipped.Remove(first, page.last);
  NEROVA_LOG(kLogInfo, "group fetch settles a stretch without messages|group_id:%s|from:%llu|to:%llu|next:%llu",
             fetch->group_id.c_str(), static_cast<unsigned long long>(from),
             static_cast<unsigned long long>(through), static_cast<unsigned long long>(found.value_or(0)));
  const std::string group_id = fetch->group_id;
  Settle(fetch, std::vector<std::pair<uint64_t, uint64_t>>(skipped.ranges().begin(), skipped.ranges().end()));
  Advance(group_id);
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
