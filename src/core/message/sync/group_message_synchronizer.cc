#include "core/message/sync/group_message_synchronizer.h"

#include <utility>

#include "core/foundation/log/logger.h"
#include "core/message/history/group_cloud_message.h"
#include "core/model/message/message_key.h"
#include "core/model/history/message_list_get_option.h"
#include "core/services/report/data_report.h"
#include "platform/base/bind.h"
#include "platform/base/thread_task_runner_handle.h"

GroupMessageSynchronizer::GroupMessageSynchronizer() : cloud_(std::make_unique<GroupCloudMessage>()) {}
GroupMessageSynchronizer::~GroupMessageSynchronizer() = default;

void GroupMessageSynchronizer::SetConversationProvider(ConversationProvider* provider) {
  cloud_->SetConversationProvider(provider);
}

void GroupMessageSynchronizer::Uninit() {
  cloud_->Cancel();
  weak_factory_.InvalidateWeakPtrs();
}

namespace {

// The wait before the try after |failures| failed ones.
base::TimeDelta RetryDelay(uint32_t failures) {
  base::TimeDelta delay = GroupMessageSynchronizer::kFirstRetryDelay;
  for (uint32_t i = 0; i < failures && delay < GroupMessageSynchronizer::kMaxRetryDelay; ++i) delay = delay * 2;
  return delay > GroupMessageSynchronizer::kMaxRetryDelay ? GroupMessageSynchronizer::kMaxRetryDelay : delay;
}

}  // namespace

void GroupMessageSynchronizer::SynchronizeGroupMessage(const std::string& group_id, uint32_t count,
                                                       uint32_t time_period, uint64_t latest_sequence,
                                                       base::OnceClosure answered) {
  Synchronize(group_id, count, time_period, latest_sequence, 0, std::move(answered));
}

void GroupMessageSynchronizer::Synchronize(const std::string& group_id, uint32_t count, uint32_t time_period,
                                           uint64_t latest_sequence, uint32_t failures,
                                           base::OnceClosure answered) {
  im::MessageListGetOption option;
  option.to_older_message = true;
  option.get_cloud_message = true;
  option.count = count;
  option.begin_time = 0;
  option.period_time = time_period;
  if (latest_sequence != 0 && time_period == 0) {
    // Older than the one after the latest: the range ends at the latest
    // however many were sent since (a try made later stays on it too).
    option.from_position = std::make_unique<im::MessageKey>();
    option.from_position->sequence = latest_sequence + 1;
  }
  cloud_->GetCloudMessage(
      group_id, option,
      base::BindOnce(&GroupMessageSynchronizer::OnSynchronizeGroupMessage, weak_factory_.GetWeakPtr(), group_id,
                     count, time_period, latest_sequence, failures, std::move(answered)));
}

void GroupMessageSynchronizer::FetchGroupSequences(const std::string& group_id, std::vector<uint64_t> sequences,
                                                   base::OnceClosure answered) {
  if (sequences.empty()) {
    if (answered) std::move(answered).Run();
    return;
  }
  NEROVA_LOG(kLogWarn, "group sequence gap|group_id:%s|from:%llu|count:%zu", group_id.c_str(),
             static_cast<unsigned long long>(sequences.front()), sequences.size());
  FetchGap(group_id, std::move(sequences), 0, std::move(answered));
}

void GroupMessageSynchronizer::FetchGap(const std::string& group_id, std::vector<uint64_t> sequences,
                                        uint32_t failures, base::OnceClosure answered) {
  im::MessageListGetOption option;
  option.to_older_message = true;
  option.get_cloud_message = true;
  option.count = static_cast<uint32_t>(sequences.size());
  option.sequence_list = sequences;
  cloud_->GetCloudMessage(group_id, option,
                          base::BindOnce(&GroupMessageSynchronizer::OnFetchGroupSequences,
                                         weak_factory_.GetWeakPtr(), group_id, std::move(sequences), failures,
                                         std::move(answered)));
}

void GroupMessageSynchronizer::OnFetchGroupSequences(const std::string& group_id,
                                                     const std::vector<uint64_t>& sequences, uint32_t failures,
                                                     base::OnceClosure answered, int32_t code,
                                                     const std::string& text,
                                                     const std::vector<std::shared_ptr<im::Message>>& messages,
                                                     const std::set<uint32_t>&, bool) {
  if (!messages.empty() && delegate_ != nullptr) delegate_->OnSynchronizeGroupMessage(group_id, messages);
  if (answered) std::move(answered).Run();
  if (code == 0) return;
  NEROVA_LOG(kLogError, "group sequence gap|error code:%d|error message:%s", code, text.c_str());
  // What came before the error is delivered; the rest is asked for again.
  std::set<uint64_t> arrived;
  for (const auto& message : messages) arrived.insert(message->sequence);
  std::vector<uint64_t> missing;
  for (uint64_t sequence : sequences) {
    if (arrived.count(sequence) == 0) missing.push_back(sequence);
  }
  if (missing.empty()) return;
  if (failures + 1 >= kMaxRetries) {
    NEROVA_LOG(kLogError, "group sequence gap, no more retries|group_id:%s|from:%llu|count:%zu", group_id.c_str(),
               static_cast<unsigned long long>(missing.front()), missing.size());
    return;
  }
  const base::TimeDelta delay = RetryDelay(failures);
  NEROVA_LOG(kLogWarn, "group sequence gap, trying again|group_id:%s|count:%zu|delay:%lldms", group_id.c_str(),
             missing.size(), static_cast<long long>(delay.InMilliseconds()));
  base::ThreadTaskRunnerHandle::Get()->PostDelayedTask(
      FROM_HERE,
      base::BindOnce(&GroupMessageSynchronizer::FetchGap, weak_factory_.GetWeakPtr(), group_id, std::move(missing),
                     failures + 1, base::OnceClosure()),
      delay);
}

void GroupMessageSynchronizer::OnSynchronizeGroupMessage(const std::string& group_id, uint32_t count,
                                                         uint32_t time_period, uint64_t latest_sequence,
                                                         uint32_t failures, base::OnceClosure answered,
                                                         int32_t code, const std::string& text,
                                                         const std::vector<std::shared_ptr<im::Message>>& messages,
                                                         const std::set<uint32_t>& invisible, bool) {
  DataReport* report = DataReport::GetInstance();
  report->ReportGroupMessageSyncQuality(group_id, count, static_cast<uint32_t>(messages.size()));
  for (uint32_t sequence : invisible) report->ReportQualityDetail(kInvisibleQualityType, group_id, sequence);
  // Messages fetched before an error are still delivered.
  if (!messages.empty() && delegate_ != nullptr) delegate_->OnSynchronizeGroupMessage(group_id, messages);
  if (answered) std::move(answered).Run();
  if (code == 0) return;
  NEROVA_LOG(kLogError, "error code:%d|error message:%s", code, text.c_str());
  report->ReportIMEvent(kSyncFailedEventType, static_cast<uint32_t>(code), text, "groupid:" + group_id, 0, "", 0,
                        4);
  // The group's sequence mark already stands past what this run was to
  // bring, so no later push shows those messages missing: the run is made
  // again (the messages it brought are known by then and not doubled).
  if (failures + 1 >= kMaxRetries) {
    NEROVA_LOG(kLogError, "group synchronize failed, no more retries|group_id:%s", group_id.c_str());
    return;
  }
  const base::TimeDelta delay = RetryDelay(failures);
  NEROVA_LOG(kLogWarn, "group synchronize failed, trying again|group_id:%s|delay:%lldms", group_id.c_str(),
             static_cast<long long>(delay.InMilliseconds()));
  base::ThreadTaskRunnerHandle::Get()->PostDelayedTask(
      FROM_HERE,
      base::BindOnce(&GroupMessageSynchronizer::Synchronize, weak_factory_.GetWeakPtr(), group_id, count,
                     time_period, latest_sequence, failures + 1, base::OnceClosure()),
      delay);
}
