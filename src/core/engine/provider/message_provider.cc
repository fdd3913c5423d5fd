#include "core/engine/provider/message_provider.h"

#include <utility>

#include "platform/base/bind.h"
#include "platform/base/location.h"
#include "platform/base/scoped_refptr.h"
#include "platform/base/single_thread_task_runner.h"
#include "platform/base/thread_task_runner_handle.h"

namespace {

// The answers of one GetLastMessageList while they come in. Each question
// holds it: should a provider drop a question's callback unrun, the last
// reference goes with the last callback and the list is answered with what
// came, so the caller hears once either way. A provider may drop the
// callback on another thread: the answer then goes to the thread that
// asked (the caller's callback, bound to its own weak pointer, checks it
// there) rather than running where it was dropped.
struct LastMessageGathering {
  LastMessageGathering() = default;
  LastMessageGathering(const LastMessageGathering&) = delete;
  LastMessageGathering& operator=(const LastMessageGathering&) = delete;
  ~LastMessageGathering() {
    if (!callback) return;
    if (asking_runner && !asking_runner->BelongsToCurrentThread()) {
      asking_runner->PostTask(FROM_HERE, base::BindOnce(std::move(callback), 0, std::string("OK"), std::move(found)));
      return;
    }
    std::move(callback).Run(0, "OK", std::move(found));
  }

  LastMessageMap found;
  size_t waiting = 0;
  LastMessageListCallback callback;
  // The runner of the thread that asked; null when it runs no tasks.
  base::scoped_refptr<base::SingleThreadTaskRunner> asking_runner;
};

void OnLastMessage(std::shared_ptr<LastMessageGathering> gathering, im::ConversationKey key, int32_t /*code*/,
                   const std::string& /*message*/, std::shared_ptr<im::Message> last_message) {
  if (last_message) gathering->found[key] = std::move(last_message);
  if (--gathering->waiting == 0 && gathering->callback) {
    std::move(gathering->callback).Run(0, "OK", std::move(gathering->found));
  }
}

}  // namespace

void MessageProvider::GetLastMessageList(const std::vector<im::ConversationKey>& keys,
                                         LastMessageListCallback callback) {
  auto gathering = std::make_shared<LastMessageGathering>();
  gathering->callback = std::move(callback);
  if (base::ThreadTaskRunnerHandle::IsSet()) gathering->asking_runner = base::ThreadTaskRunnerHandle::Get();
  std::vector<const im::ConversationKey*> asked;
  asked.reserve(keys.size());
  for (const im::ConversationKey& key : keys) {
    if (key.conversation_type == 1 || key.conversation_type == 2) asked.push_back(&key);
  }
  // Counted before the first question: a provider may answer at once.
  gathering->waiting = asked.size() + 1;
  for (const im::ConversationKey* key : asked) {
    auto done = base::BindOnce(&OnLastMessage, gathering, *key);
    if (key->conversation_type == 1) {
      GetC2CLastMessage(key->conversation_id, std::move(done));
    } else {
      GetGroupLastMessage(key->conversation_id, std::move(done));
    }
  }
  OnLastMessage(std::move(gathering), im::ConversationKey(), 0, "", nullptr);
}
