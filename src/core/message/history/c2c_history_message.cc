/*
 * Supplies the one-to-one parts that the shared flow of HistoryMessageList asks for: the local
 * read, the conversation key, the read marks, the cloud fetch and the handing on of fetched
 * messages. GetHistoryMessageList checks the input, builds a Task and gives it to Start; the
 * overrides then work from that task's target. The conversation provider goes to both the base and
 * the cloud fetcher, since each fetch there looks up the conversation itself.
 */
#include "core/message/history/c2c_history_message.h"

#include <utility>

#include "core/engine/util/module_util.h"
#include "core/foundation/log/logger.h"
#include "core/foundation/time/random_generator.h"
#include "core/message/store/message_storage.h"

namespace {

constexpr int32_t kHistoryC2CConversationType = 1;

// One counter for every C2C history request of the process.
uint64_t NextTaskID() {
  // Seeded on the first call and then only incremented: a seed of 41 gives 42, 43 and so on. The
  // plain increment relies on the logic thread.
  static uint64_t last = RandomGenerator::GetInstance()->NextUint32();
  return ++last;
}

}  // namespace

C2CHistoryMessage::C2CHistoryMessage() : cloud_(std::make_unique<C2CCloudMessage>()) {}
C2CHistoryMessage::~C2CHistoryMessage() = default;

void C2CHistoryMessage::SetConversationProvider(ConversationProvider* provider) {
  HistoryMessageList::SetConversationProvider(provider);
  cloud_->SetConversationProvider(provider);
}

void C2CHistoryMessage::GetHistoryMessageList(const std::string& user_id, const im::MessageListGetOption& option,
                                              Callback callback) {
  if (user_id.empty()) {
    NEROVA_LOG(kLogError, "empty userID");
    if (callback) std::move(callback).Run(kInvalidParameterCode, "userID empty", {});
    return;
  }
  if (option.count == 0) {
    NEROVA_LOG(kLogWarn, "count is 0");
    if (callback) std::move(callback).Run(kInvalidParameterCode, "count is zero", {});
    return;
  }
  auto task = std::make_unique<Task>();
  task->id = NextTaskID();
  task->target = user_id;
  task->option = option;
  // Logged before Start, which takes the task over.
  NEROVA_LOG(kLogInfo, "user_id:%s|%s|task_id:%llu", user_id.c_str(), option.ToString().c_str(),
             static_cast<unsigned long long>(task->id));
  Start(std::move(task), std::move(callback));
}

void C2CHistoryMessage::ReadLocal(const Task& task, MessageStorage* storage,
                                  base::OnceCallback<void(int, const std::string&, Messages)> done) {
  // Copies: a storage that answers at once ends the task inside the call.
  const std::string peer = task.target;
  const im::MessageListGetOption option = task.option;
  storage->GetC2CHistoryMessageList(peer, option, std::move(done));
}

im::ConversationKey C2CHistoryMessage::ConversationKeyOf(const Task& task) const {
  return MakeConversationKey(kHistoryC2CConversationType, task.target);
}

// Times compare inclusively: with a receipt time of 100, an own message of time 100 counts as read
// by the peer and one of 101 does not. The sender's side counts as read at once, so only the other
// side's flag depends on the conversation.
void C2CHistoryMessage::MarkRead(const im::Conversation& conversation, im::Message* message) const {
  const uint64_t time = GetMessageTime(message);
  if (message->is_message_sender) {
    message->is_self_read = true;
    message->is_peer_read = time <= conversation.c2c_receipt_timestamp;
  } else {
    message->is_self_read = time <= conversation.c2c_read_timestamp;
    message->is_peer_read = true;
  }
}

void C2CHistoryMessage::FetchCloud(const Task& task, const im::MessageListGetOption& option, CloudCallback done) {
  cloud_->GetCloudMessage(task.target, option, std::move(done));
}

void C2CHistoryMessage::DeliverCloudList(const Messages& messages) {
  if (delegate_ != nullptr) delegate_->OnGetC2CCloudMessage(messages);
}
