#include "core/message/sync/group_message_synchronizer.h"

#include <utility>

#include "core/foundation/log/logger.h"
#include "core/message/history/group_cloud_message.h"
#include "core/model/history/message_list_get_option.h"
#include "core/services/report/data_report.h"
#include "platform/base/bind.h"

GroupMessageSynchronizer::GroupMessageSynchronizer() : cloud_(std::make_unique<GroupCloudMessage>()) {}
GroupMessageSynchronizer::~GroupMessageSynchronizer() = default;

void GroupMessageSynchronizer::SetConversationProvider(ConversationProvider* provider) {
  cloud_->SetConversationProvider(provider);
}

void GroupMessageSynchronizer::Uninit() {
  cloud_->Cancel();
  weak_factory_.InvalidateWeakPtrs();
}

void GroupMessageSynchronizer::SynchronizeGroupMessage(const std::string& group_id, uint32_t count,
                                                       uint32_t time_period) {
  im::MessageListGetOption option;
  option.to_older_message = true;
  option.get_cloud_message = true;
  option.count = count;
  option.begin_time = 0;
  option.period_time = time_period;
  cloud_->GetCloudMessage(group_id, option,
                          base::BindOnce(&GroupMessageSynchronizer::OnSynchronizeGroupMessage,
                                         weak_factory_.GetWeakPtr(), group_id, count));
}

void GroupMessageSynchronizer::FetchGroupSequences(const std::string& group_id, std::vector<uint64_t> sequences) {
  if (sequences.empty()) return;
  NEROVA_LOG(kLogWarn, "group sequence gap|group_id:%s|from:%llu|count:%zu", group_id.c_str(),
             static_cast<unsigned long long>(sequences.front()), sequences.size());
  im::MessageListGetOption option;
  option.to_older_message = true;
  option.get_cloud_message = true;
  option.count = static_cast<uint32_t>(sequences.size());
  option.sequence_list = std::move(sequences);
  cloud_->GetCloudMessage(
      group_id, option,
      base::BindOnce(&GroupMessageSynchronizer::OnFetchGroupSequences, weak_factory_.GetWeakPtr(), group_id));
}

void GroupMessageSynchronizer::OnFetchGroupSequences(const std::string& group_id, int32_t code,
                                                     const std::string& text,
                                                     const std::vector<std::shared_ptr<im::Message>>& messages,
                                                     const std::set<uint32_t>&, bool) {
  if (!messages.empty() && delegate_ != nullptr) delegate_->OnSynchronizeGroupMessage(group_id, messages);
  if (code != 0) NEROVA_LOG(kLogError, "group sequence gap|error code:%d|error message:%s", code, text.c_str());
}

void GroupMessageSynchronizer::OnSynchronizeGroupMessage(const std::string& group_id, uint32_t count, int32_t code,
                                                         const std::string& text,
                                                         const std::vector<std::shared_ptr<im::Message>>& messages,
                                                         const std::set<uint32_t>& invisible, bool) {
  DataReport* report = DataReport::GetInstance();
  report->ReportGroupMessageSyncQuality(group_id, count, static_cast<uint32_t>(messages.size()));
  for (uint32_t sequence : invisible) report->ReportQualityDetail(kInvisibleQualityType, group_id, sequence);
  // Messages fetched before an error are still delivered.
  if (!messages.empty() && delegate_ != nullptr) delegate_->OnSynchronizeGroupMessage(group_id, messages);
  if (code != 0) {
    NEROVA_LOG(kLogError, "error code:%d|error message:%s", code, text.c_str());
    report->ReportIMEvent(kSyncFailedEventType, static_cast<uint32_t>(code), text, "groupid:" + group_id, 0, "",
                          0, 4);
  }
}
