// MessageLongPolling: fetches the messages of audio/video chat rooms. For
// each room the user joined (the join or create answer carried a
// long-polling key) one task loops on "group_open_long_polling_svc.get_msg":
// each request carries the room's key and the next wanted sequence, each
// answer the new messages and the key, sequence and interval of the next
// request. A request leaves only after the previous one was answered;
// failures retry after the server's interval, a run of empty answers slows
// the loop down, and the server's "group not found" ends it. Both waits are
// server values, kept within [0, kMaxRequestInterval] (a retry waits at
// least a second).
//
// Owned by the message center, which starts a group's task on event 10011,
// stops it on 10012, and dispatches the messages it is handed through
// MessageLongPollingDelegate. Answers, timers and deliveries are bound to
// weak references, dropped at Uninit. Logic thread only.
#ifndef NEROVA_CORE_MESSAGE_LONGPOLL_MESSAGE_LONG_POLLING_H_
#define NEROVA_CORE_MESSAGE_LONGPOLL_MESSAGE_LONG_POLLING_H_

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "core/message/longpoll/long_polling_task.h"
#include "core/message/longpoll/message_long_polling_codec.h"
#include "core/network/sso/sso_response_callback.h"
#include "platform/base/callback.h"
#include "platform/base/weak_ptr.h"

class MessageLongPollingDelegate;

class MessageLongPolling {
 public:
  static constexpr char kCommand[] = "group_open_long_polling_svc.get_msg";
  static constexpr int32_t kGroupNotFoundCode = 10010;
  static constexpr uint64_t kDefaultEmptyResponseLimit = 20;
  static constexpr uint64_t kDefaultNextRequestInterval = 2000;  // milliseconds
  // The longest wait before a request that the server can ask for, through
  // the next-request interval of the configuration or the interval of an
  // answer (for the retry after a failure). A chat room's messages wait that
  // long at most; a value past it, however large, means a minute, rather
  // than a delay that overflows the timer or stops the loop for days.
  static constexpr uint64_t kMaxRequestInterval = 60000;  // milliseconds

  using MessageList = std::vector<std::shared_ptr<im::Message>>;
  // How a request leaves (the long connection by default).
  using RequestSender = base::RepeatingCallback<void(const char* command,
                                                     std::unique_ptr<im::basic::NQCopyOnWriteBuffer> body,
                                                     SsoResponseCallback callback)>;
  // How the messages' tiny IDs become user IDs before delivery (the ID
  // converter by default); answers once with the same list.
  using MessageConverter =
      base::RepeatingCallback<void(const MessageList& messages, base::OnceCallback<void(const MessageList&)> done)>;

  MessageLongPolling();
  // Tests hand in their own transport and conversion.
  MessageLongPolling(RequestSender sender, MessageConverter converter);
  MessageLongPolling(const MessageLongPolling&) = delete;
  MessageLongPolling& operator=(const MessageLongPolling&) = delete;
  ~MessageLongPolling();

  void SetDelegate(MessageLongPollingDelegate* delegate) { delegate_ = delegate; }
  void Init() {}
  void Uninit();
  void StartLongPollingTask(const std::string& group_id, const std::string& long_polling_key,
                            uint32_t start_sequence);
  void StopLongPollingTask(const std::string& group_id);

  // The value the server asked to be carried back (answer field 12,
  // request field 9); shared by every task of the process.
  static uint32_t& long_polling_echo();

  // For tests.
  const LongPollingTask* FindTask(const std::string& group_id) const;

 private:
  // Ends every task (timers stopped, answers on the way dropped); the
  // deliveries of conversions under way still happen.
  void StopAllTasks();
  void SendLongPollingRequest(const std::string& group_id);
  // An answer to a request of an earlier task of the group (restarted
  // since) is dropped: the new task has its own request out, and taking
  // both answers would run two loops for one group.
  void HandleLongPollingResponse(const std::string& group_id, uint64_t generation, int32_t code,
                                 const std::string& message, im::basic::NQCopyOnWriteBuffer body);
  void DelayToSendNextRequest(const std::string& group_id, uint64_t delay_ms);
  void Deliver(bool broadcast, const MessageList& messages);

  MessageLongPollingDelegate* delegate_ = nullptr;
  std::map<std::string, std::unique_ptr<LongPollingTask>> tasks_;
  RequestSender sender_;
  MessageConverter converter_;
  MessageLongPollingCodec codec_;
  uint64_t next_generation_ = 1;
  base::WeakPtrFactory<MessageLongPolling> weak_factory_{this};
};

#endif  // NEROVA_CORE_MESSAGE_LONGPOLL_MESSAGE_LONG_POLLING_H_
