/*
 * Checks a request for group messages, turns it into a Task and passes it to the base class
 * through Start; the base then drives the steps and calls the overrides here where a group
 * differs. The state shared between requests is self_sent_: OnCloudList fills it as fetched lists
 * arrive, DecorateResult reads it just before an answer goes out, and Uninit empties it.
 * Sequence-list requests part from the others in the count check, in MayPage and in ResultLimit,
 * because their size comes from the list and not from count.
 */
#include "core/message/history/group_history_message.h"

#include <set>
#include <utility>

#include "core/engine/util/module_util.h"
#include "core/foundation/log/logger.h"
#include "core/foundation/time/random_generator.h"
#include "core/message/store/message_storage.h"
#include "platform/base/bind.h"

namespace {

constexpr int32_t kHistoryMessageGroupConversationType = 2;
constexpr int32_t kNotMemberCode = 10007;
constexpr int32_t kNoPermissionCode = 10010;

// The ids key the base's callbacks_ map, so two pending requests must not share one. A 32-bit
// start in a 64-bit counter leaves no practical chance of wrapping.
uint64_t HistoryMessageNextTaskID() {
  static uint64_t last = RandomGenerator::GetInstance()->NextUint32();
  return ++last;
}

bool BySequences(const im::MessageListGetOption& option) {
  return option.GetMessageListFetchType() == im::MessageListGetOption::kFetchBySequences;
}

}  // namespace

GroupHistoryMessage::GroupHistoryMessage() : cloud_(std::make_unique<GroupCloudMessage>()) {}
GroupHistoryMessage::~GroupHistoryMessage() = default;

void GroupHistoryMessage::SetConversationProvider(ConversationProvider* provider) {
  HistoryMessageList::SetConversationProvider(provider);
  cloud_->SetConversationProvider(provider);
}

// The records go before the base runs the pending callbacks, so a request started from one of them
// finds no name card of the ended session.
void GroupHistoryMessage::Uninit() {
  self_sent_.clear();
  HistoryMessageList::Uninit();
}

void GroupHistoryMessage::GetHistoryMessageList(const std::string& group_id, const im::MessageListGetOption& option,
                                                Callback callback) {
  if (group_id.empty()) {
    NEROVA_LOG(kLogError, "empty groupID");
    if (callback) std::move(callback).Run(kInvalidParameterCode, "groupID empty", {});
    return;
  }
  if (!BySequences(option) && option.count == 0) {
    NEROVA_LOG(kLogWarn, "count is 0");
    if (callback) std::move(callback).Run(kInvalidParameterCode, "count is zero", {});
    return;
  }
  auto task = std::make_unique<Task>();
  task->id = HistoryMessageNextTaskID();
  task->target = group_id;
  task->option = option;
  // The message at a sequence-only position belongs to the page: the
  // request's copy starts one step beyond it.
  if (task->option.IsFromPositionSpecifiedSequenceOnly()) {
    // Example: sequence 100 becomes 101 towards older messages and 99 towards newer ones. A 0
    // towards newer ones stays 0, since the unsigned value would wrap to its maximum.
    uint64_t& sequence = task->option.from_position->sequence;
    if (task->option.to_older_message) {
      sequence += 1;
    } else if (sequence > 0) {
      sequence -= 1;
    }
  }
  NEROVA_LOG(kLogInfo, "group_id:%s|%s|task_id:%llu", group_id.c_str(), task->option.ToString().c_str(),
             static_cast<unsigned long long>(task->id));
  Start(std::move(task), std::move(callback));
}

void GroupHistoryMessage::ReadLocal(const Task& task, MessageStorage* storage,
                                    base::OnceCallback<void(int, const std::string&, Messages)> done) {
  // Copies, because done owns the task and frees it once run, while the storage call may still be
  // using its arguments.
  const std::string group_id = task.target;
  const im::MessageListGetOption option = task.option;
  storage->GetGroupHistoryMessageList(group_id, option, std::move(done));
}

im::ConversationKey GroupHistoryMessage::ConversationKeyOf(const Task& task) const {
  return MakeConversationKey(kHistoryMessageGroupConversationType, task.target);
}

// With a group_read_sequence of 50, message 50 is read and 51 is not; an own message is read
// whatever its sequence.
void GroupHistoryMessage::MarkRead(const im::Conversation& conversation, im::Message* message) const {
  message->is_self_read = message->is_message_sender || message->sequence <= conversation.group_read_sequence;
}

void GroupHistoryMessage::FetchCloud(const Task& task, const im::MessageListGetOption& option, CloudCallback done) {
  cloud_->GetCloudMessage(
      task.target, option,
      base::BindOnce(
          [](CloudCallback done, int32_t code, const std::string& message, const Messages& messages,
             const std::set<uint32_t>&, bool all_fetched) { std::move(done).Run(code, message, messages, all_fetched); },
          std::move(done)));
}

// A code refused here ends the request with an empty list, so the stored messages already read
// would not reach the caller.
bool GroupHistoryMessage::IsCloudSuccess(int32_t code) const {
  return code == 0 || code == kNotMemberCode || code == kNoPermissionCode;
}

void GroupHistoryMessage::OnCloudList(const Task& task, const Messages& messages) {
  for (const auto& m : messages) {
    if (!m || !m->is_message_sender) continue;
    SelfSent& record = self_sent_[task.target];
    // Pages may be fetched in either direction, so a later list can hold older messages: after own
    // sequence 9, a 7 leaves the card of 9 in place.
    if (m->sequence > record.sequence) {
      record.sequence = m->sequence;
      record.name_card = m->sender_group_member_info.name_card;
    }
  }
}

void GroupHistoryMessage::DeliverCloudList(const Messages& messages) {
  if (delegate_ != nullptr) delegate_->OnGetGroupCloudMessage(messages);
}

// The full-page test in ContinueOrProcess compares with count, which may be 0 for a sequence list
// and says nothing about it.
bool GroupHistoryMessage::MayPage(const Task& task) const { return !BySequences(task.option); }

size_t GroupHistoryMessage::ResultLimit(const Task& task) const {
  return BySequences(task.option) ? task.option.sequence_list.size() : task.option.count;
}

void GroupHistoryMessage::DecorateResult(Task* task) {
  // Without a record the stored name card stays.
  auto record = self_sent_.find(task->target);
  if (record == self_sent_.end()) return;
  // The result holds clones, so this does not alter the messages shared with the delegate. Own
  // messages older than the record get its card too.
  for (auto& m : task->result) {
    if (m->is_message_sender) m->sender_group_member_info.name_card = record->second.name_card;
  }
}
