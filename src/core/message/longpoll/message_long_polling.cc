/*
 * Runs one request loop per group: StartLongPollingTask stores a task and sends its first request,
 * HandleLongPollingResponse takes the answer, and DelayToSendNextRequest arms the timer that sends
 * the next one. Tasks live in tasks_ and are looked up again by group ID at each step, because a
 * stop or restart may have removed them in between. A generation number ties an answer to the task
 * that asked. Messages leave the loop through the converter and then Deliver, and the next request
 * does not wait for them. The echo value is shared by all tasks.
 */
#include "core/message/longpoll/message_long_polling.h"

#include <algorithm>
#include <utility>

#include "core/engine/util/long_connection_request.h"
#include "core/engine/util/module_util.h"
#include "core/foundation/log/format_string.h"
#include "core/foundation/log/logger.h"
#include "core/foundation/time/time_util.h"
#include "core/foundation/util/server_value.h"
#include "core/message/longpoll/message_long_polling_delegate.h"
#include "core/services/report/data_report.h"
#include "core/storage/config/system_config.h"
#include "platform/base/bind.h"

namespace {

constexpr char kLongPollingFile[] = "message_long_polling";
// A failed request is retried after the server's interval, but never sooner
// than this: an answer that set the interval to 0 would otherwise turn a
// dead connection into a loop that never rests.
constexpr uint64_t kMinRetryInterval = 1000;  // milliseconds

// The wait before a retry: the interval of the last answer, within
// [kMinRetryInterval, kMaxRequestInterval].
uint64_t RetryDelay(uint32_t request_interval) {
  // An interval of 0 gives 1000 ms, 5000 stays 5000, and 90000 is cut to 60000.
  const uint64_t interval = ClampServerValue("long polling request interval", request_interval, 0,
                                             MessageLongPolling::kMaxRequestInterval);
  return std::max(interval, kMinRetryInterval);
}

// Returns void, so callers can write "return Log(...)" to log and leave in one statement.
void Log(LogLevel level, const char* function, const std::string& text) {
  Logger::Log(level, kLongPollingFile, function, 0, text);
}

// Asked anew at each use and not cached here. The callers that need a limit or an interval take 0
// as "not configured" and fall back to their defaults.
uint64_t ServerConfig(const char* key) { return SystemConfig::GetInstance()->GetServerConfigUInt64(key); }

void SendOnLongConnection(const char* command, std::unique_ptr<im::basic::NQCopyOnWriteBuffer> body,
                          SsoResponseCallback callback) {
  SendLongConnectionRequest(command, std::move(body), std::move(callback));
}

void ConvertUserIDs(const MessageLongPolling::MessageList& messages,
                    base::OnceCallback<void(const MessageLongPolling::MessageList&)> done) {
  ConvertMessageTinyIDToUserID(messages, std::move(done));
}

}  // namespace

// Returned by reference because it is both read and written through this one accessor: the decoder
// stores the server's value in it and the encoder reads it for a later request. It starts at 0 and
// is not reset when tasks stop or at Uninit.
uint32_t& MessageLongPolling::long_polling_echo() {
  static uint32_t echo = 0;
  return echo;
}

// Delegates to the constructor below, so the default transport and conversion go through the same
// two callbacks as injected ones.
MessageLongPolling::MessageLongPolling()
    : MessageLongPolling(base::BindRepeating(&SendOnLongConnection), base::BindRepeating(&ConvertUserIDs)) {}

MessageLongPolling::MessageLongPolling(RequestSender sender, MessageConverter converter)
    : sender_(std::move(sender)), converter_(std::move(converter)) {}

// weak_factory_ is declared last and so destroyed first: weak references are already dead when the
// tasks and their timers go. Keep it the last member.
MessageLongPolling::~MessageLongPolling() = default;

// The pointer is good only until the task is stopped, restarted or ended by an answer.
const LongPollingTask* MessageLongPolling::FindTask(const std::string& group_id) const {
  auto found = tasks_.find(group_id);
  return found == tasks_.end() ? nullptr : found->second.get();
}

void MessageLongPolling::StopAllTasks() {
  for (auto& [group_id, task] : tasks_) task->timer.Stop();
  tasks_.clear();
}

// next_generation_ and the delegate are kept, and the factory gives out new valid references
// afterwards, so tasks can be started again on the same object.
void MessageLongPolling::Uninit() {
  StopAllTasks();
  // Answers and conversions still under way belong to the session that
  // ends: messages converted after the logout would reach the app, and the
  // next user's session, as newly received.
  weak_factory_.InvalidateWeakPtrs();
}

// Replaces a running task of the same group. Invalid parameters return before that, so they leave
// a running task untouched. Of the key only the length is logged.
void MessageLongPolling::StartLongPollingTask(const std::string& group_id, const std::string& long_polling_key,
                                              uint32_t start_sequence) {
  if (group_id.empty() || long_polling_key.empty()) {
    return Log(kLogError, "StartLongPollingTask",
               FormatString("invalid param, group id:%s|long polling key length:%zu", group_id.c_str(),
                            long_polling_key.size()));
  }
  if (ServerConfig("message_longpolling_limit_count") == 1) {
    // Only one task may run: the others end, but the messages they fetched
    // and are still converting belong to this session and are delivered
    // (unlike at Uninit). Their answers still on the way are dropped.
    StopAllTasks();
  } else if (auto found = tasks_.find(group_id); found != tasks_.end()) {
    Log(kLogWarn, "StartLongPollingTask",
        FormatString("long polling task of group_id:%s is already running, restart now", group_id.c_str()));
    found->second->timer.Stop();
    tasks_.erase(found);
  }
  auto task = std::make_unique<LongPollingTask>();
  task->group_id = group_id;
  task->long_polling_key = long_polling_key;
  task->sequence = start_sequence;
  // The counter is shared by all groups and goes up with each start. If a group's first task has
  // generation 4 and its restart has 5, an answer bound to 4 no longer matches.
  task->generation = next_generation_++;
  // The task must be in the map before the request is sent, since SendLongPollingRequest finds it
  // there by group ID.
  tasks_[group_id] = std::move(task);
  SendLongPollingRequest(group_id);
  Log(kLogWarn, "StartLongPollingTask",
      FormatString("group id:%s|start sequence:%u", group_id.c_str(), start_sequence));
}

// An answer still on the way finds no task and is dropped, while messages already handed to the
// converter are still delivered.
void MessageLongPolling::StopLongPollingTask(const std::string& group_id) {
  if (group_id.empty()) {
    return Log(kLogError, "StopLongPollingTask", FormatString("invalid param, group id:%s", group_id.c_str()));
  }
  auto found = tasks_.find(group_id);
  if (found == tasks_.end()) {
    return Log(kLogWarn, "StopLongPollingTask",
               FormatString("long polling task is not exist, group_id:%s", group_id.c_str()));
  }
  found->second->timer.Stop();
  tasks_.erase(found);
  Log(kLogWarn, "StopLongPollingTask", FormatString("group id:%s", group_id.c_str()));
}

// Called for a new task and later by its timer. It changes nothing in the task, so a retry after a
// failure asks again with the same key and sequence.
void MessageLongPolling::SendLongPollingRequest(const std::string& group_id) {
  auto found = tasks_.find(group_id);
  if (found == tasks_.end()) {
    return Log(kLogWarn, "SendLongPollingRequest",
               FormatString("long polling task has quit|group id:%s", group_id.c_str()));
  }
  const LongPollingTask& task = *found->second;
  // Only the first task in group-ID order carries the echo back.
  const uint32_t* echo = found == tasks_.begin() ? &long_polling_echo() : nullptr;
  auto body = codec_.EncodeLongPollingRequest(task.long_polling_key, task.sequence, task.request_interval, echo);
  // The generation is bound into the callback now, as the task may be replaced before the answer
  // comes. The task is not used after this call.
  sender_.Run(kCommand, std::move(body),
              base::BindOnce(&MessageLongPolling::HandleLongPollingResponse, weak_factory_.GetWeakPtr(), group_id,
                             task.generation));
}

void MessageLongPolling::HandleLongPollingResponse(const std::string& group_id, uint64_t generation, int32_t code,
                                                   const std::string& message, im::basic::NQCopyOnWriteBuffer body) {
  auto found = tasks_.find(group_id);
  if (found == tasks_.end() || found->second->generation != generation) {
    return Log(kLogWarn, "HandleLongPollingResponse",
               FormatString("long polling task has quit|group id:%s", group_id.c_str()));
  }
  LongPollingTask& task = *found->second;
  // The request itself failed, so there is no body to decode. Key and sequence stay as they are
  // and the retry repeats the request.
  if (code != 0) {
    Log(kLogError, "HandleLongPollingResponse", FormatString("error code:%d|error message:%s", code, message.c_str()));
    return DelayToSendNextRequest(group_id, RetryDelay(task.request_interval));
  }
  MessageLongPollingCodec::Response response;
  // The echo is passed directly and may change even when the status below is an error, whereas the
  // response is used only on code 0.
  base::Value status = codec_.DecodeLongPollingResponse(body, &response, &long_polling_echo());
  const int32_t result_code = static_cast<int32_t>(status.FindUint32Key("uint32_code").value_or(0));
  const std::string* found_message = status.FindStringKey("bytes_err_msg");
  const std::string result_message = found_message != nullptr ? *found_message : std::string();
  if (result_code == kGroupNotFoundCode) {
    Log(kLogError, "HandleLongPollingResponse",
        FormatString("group id %s not found|error code:%d|error message:%s", group_id.c_str(), result_code,
                     result_message.c_str()));
    // Returning without arming the timer is what ends the loop. The erase destroys the object
    // behind the task reference, so nothing may use it afterwards.
    task.timer.Stop();
    tasks_.erase(found);
    return;
  }
  // Also reached with kDecodeFailedCode for an empty or unreadable body. The task's key and
  // sequence are not replaced, so the retry asks for the same messages.
  if (result_code != 0) {
    const std::string line = FormatString("error code:%d|error message:%s", result_code, result_message.c_str());
    Log(kLogError, "HandleLongPollingResponse", line);
    DataReport::GetInstance()->ReportLogEvent(kLogError, line);
    return DelayToSendNextRequest(group_id, RetryDelay(task.request_interval));
  }
  // 0 means the next request follows at once, which is the normal pace while messages arrive.
  uint64_t delay = 0;
  if (!response.messages.empty()) {
    Log(kLogInfo, "HandleLongPollingResponse",
        FormatString("group_id:%s|current_sequence:%u|next_sequence:%u|message_count:%zu", group_id.c_str(),
                     task.sequence, response.sequence, response.messages.size()));
    // A gap check: if the request asked from 10 and the first message has 13, then 10 to 12 did
    // not come. It is skipped for a requested sequence of 0 or 1. A gap is logged and reported,
    // and the loop goes on.
    const uint32_t first_sequence = static_cast<uint32_t>(response.messages.front()->sequence);
    const uint64_t now = GetServerTimeSeconds();
    if (task.sequence >= 2 && task.sequence < first_sequence) {
      const std::string line = FormatString(
          "Lost some messages when long polling|group_id:%s|request from sequence:%u|response from sequence:%u|"
          "time interval:%llu(s)",
          group_id.c_str(), task.sequence, first_sequence,
          static_cast<unsigned long long>(now - task.last_message_time));
      Log(kLogInfo, "HandleLongPollingResponse", line);
      DataReport::GetInstance()->ReportLogEvent(kLogInfo, line);
    }
    task.last_message_time = now;
    task.empty_response_count = 0;
  } else {
    // Broadcast messages do not count here: an answer with only those is still an empty one. With
    // the default limit of 20, empty answers 1 to 20 are followed at once and the 21st waits 2000
    // ms. One answer with messages sets the count back to 0.
    ++task.empty_response_count;
    uint64_t limit = ServerConfig("message_longpolling_response_empty_limit");
    if (limit == 0) limit = kDefaultEmptyResponseLimit;
    if (task.empty_response_count > limit) {
      delay = ServerConfig("message_longpolling_next_request_interval");
      if (delay == 0) delay = kDefaultNextRequestInterval;
      delay = ClampServerValue("message_longpolling_next_request_interval", delay, 0, kMaxRequestInterval);
    }
  }
  // The next request's state is stored before the converters run. A delivery may stop or restart
  // this group's task and so destroy it, which is why the task reference is not used below.
  task.long_polling_key = response.long_polling_key;
  task.sequence = response.sequence;
  task.request_interval = response.request_interval;
  if (!response.messages.empty()) {
    // Deliver is bound to this object and not to the task's generation, so the messages arrive
    // even if the task ends during conversion.
    converter_.Run(response.messages,
                   base::BindOnce(&MessageLongPolling::Deliver, weak_factory_.GetWeakPtr(), false));
  }
  if (!response.broadcast_messages.empty()) {
    converter_.Run(response.broadcast_messages,
                   base::BindOnce(&MessageLongPolling::Deliver, weak_factory_.GetWeakPtr(), true));
  }
  // Looks the group up again, which covers a task stopped during delivery.
  DelayToSendNextRequest(group_id, delay);
}

// The flag is bound when the conversion starts, so both kinds share one path. Without a delegate
// the list is dropped.
void MessageLongPolling::Deliver(bool broadcast, const MessageList& messages) {
  if (delegate_ == nullptr) return;
  if (broadcast) {
    delegate_->OnReceiveLongPollingBroadcastMessages(messages);
  } else {
    delegate_->OnReceiveLongPollingMessages(messages);
  }
}

// Even a delay of 0 goes through the timer, so the next request leaves in a call of its own and
// not from inside the answer's handler. Callers pass at most kMaxRequestInterval, which fits the
// signed cast.
void MessageLongPolling::DelayToSendNextRequest(const std::string& group_id, uint64_t delay_ms) {
  auto found = tasks_.find(group_id);
  if (found == tasks_.end()) {
    return Log(kLogWarn, "DelayToSendNextRequest",
               FormatString("long polling task not exists|group id:%s", group_id.c_str()));
  }
  found->second->timer.Start(base::Location("SendLongPollingRequest", __FILE__, __LINE__),
                             base::Milliseconds(static_cast<int64_t>(delay_ms)),
                             base::BindOnce(&MessageLongPolling::SendLongPollingRequest, weak_factory_.GetWeakPtr(),
                                            group_id));
}
