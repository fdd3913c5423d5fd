/*
 * Runs each fetch as a chain of asynchronous rounds: a request method encodes one page, Send posts
 * it, OnReceiveCloudMessageResponse decodes the reply, and the handling for the fetch kind either
 * asks again or ends the fetch. All progress lives in a Task passed along by unique_ptr, so the
 * object holds no fetch state of its own and several fetches can overlap. A fetch that ends with
 * messages goes through Finish, which adds read marks and user IDs before Answer, while request
 * and decode errors go straight to Answer. Callbacks hold weak pointers, so Cancel silences every
 * pending round.
 */
#include "core/message/history/group_cloud_message.h"

#include <algorithm>
#include <limits>
#include <utility>

#include "core/engine/provider/conversation_provider.h"
#include "core/engine/util/module_util.h"
#include "core/foundation/log/logger.h"
#include "core/foundation/time/time_util.h"
#include "core/message/codec/group_cloud_message_codec.h"
#include "core/network/connection/long_connection.h"
#include "core/network/sso/sso_packet.h"
#include "core/services/report/data_report.h"
#include "core/storage/config/system_config.h"
#include "platform/base/bind.h"

namespace {

constexpr int32_t kGroupConversationType = 2;
constexpr uint32_t kCloudMessageLastMessageDetail = 4;
constexpr uint32_t kReportLevel = 6;

}  // namespace

GroupCloudMessage::GroupCloudMessage() = default;
GroupCloudMessage::~GroupCloudMessage() = default;

// Ends the fetch, and the Task dies with this call. On a failure the messages gathered by earlier
// pages are dropped, not handed over in part.
void GroupCloudMessage::Answer(std::unique_ptr<Task> task, int32_t code, const std::string& message) {
  if (!task->completion) return;
  if (code != 0) {
    std::move(task->completion).Run(code, message, {}, {}, task->all_fetched);
    return;
  }
  std::move(task->completion).Run(0, message, task->messages, task->invisible, task->all_fetched);
}

// Takes the last message as the lowest, which holds only while the list runs from newest to
// oldest. With messages 9, 8, 7 and invisible 5 and 6 the result is 5; with nothing collected it
// is the largest uint64_t, so the test for a low sequence cannot match.
uint64_t GroupCloudMessage::LowestReachedSequence(const Task& task) {
  uint64_t lowest = task.messages.empty() ? std::numeric_limits<uint64_t>::max() : task.messages.back()->sequence;
  if (!task.invisible.empty()) lowest = std::min<uint64_t>(lowest, *task.invisible.begin());
  return lowest;
}

// Both ends belong to the range: for 100 to 200, times 100 and 200 stay while 99 and 201 go.
// Invisible sequences carry no time and are left alone.
void GroupCloudMessage::RemoveOutsideTimeRange(Task* task) {
  if (!task->option.IsTimeRangeSpecified()) return;
  uint64_t begin = 0;
  uint64_t end = 0;
  task->option.GetTimeRangeSpecified(&begin, &end);
  auto& list = task->messages;
  list.erase(std::remove_if(list.begin(), list.end(),
                            [&](const std::shared_ptr<im::Message>& m) {
                              const uint64_t time = GetMessageTime(m.get());
                              return time < begin || time > end;
                            }),
             list.end());
}

void GroupCloudMessage::GetCloudMessage(const std::string& group_id, const im::MessageListGetOption& option,
                                        Completion completion) {
  auto task = std::make_unique<Task>();
  task->completion = std::move(completion);
  if (group_id.empty()) {
    NEROVA_LOG(kLogError, "empty groupID");
    return Answer(std::move(task), kInvalidParameterCode, "groupID empty");
  }
  task->group_id = group_id;
  task->option = option;
  task->remaining = option.sequence_list;
  task->kind = option.GetMessageListFetchType();
  // Caps only the first request; option.count keeps the full total. A sequence list ignores the
  // count and is cut by page size instead.
  const uint64_t count = std::min(option.count, kMaxCount);
  switch (task->kind) {
    case im::MessageListGetOption::kFetchBySequences:
      return RequestBySequences(std::move(task));
    case im::MessageListGetOption::kFetchByTimeRange:
      return RequestByTimeRange(std::move(task), count);
    default:
      return RequestFromPosition(std::move(task), count);
  }
}

// Turns the position into a start and a count, read downwards. For position 100 and count 20,
// older asks for 21 from 100, and newer asks for 20 from 120, thus 120 down to 101. A count of 0
// also comes from OnFromPositionPage when no gap is left to ask for.
void GroupCloudMessage::RequestFromPosition(std::unique_ptr<Task> task, uint64_t count) {
  if (count == 0) return FinishOrAnswer(std::move(task));
  const im::MessageKey* from = task->option.from_position.get();
  uint64_t begin = 0;
  if (from != nullptr) {
    if (task->option.to_older_message) {
      // One more: the message at the position itself is trimmed off.
      begin = from->sequence;
      count += 1;
    } else {
      begin = from->sequence + count;
    }
  } else if (!task->option.to_older_message) {
    // Nothing is newer than the newest.
    return FinishOrAnswer(std::move(task));
  }
  std::unique_ptr<im::basic::NQCopyOnWriteBuffer> body =
      GroupCloudMessageCodec().EncodeSequenceRangeRequest(task->group_id, begin, count);
  Send(std::move(task), std::move(body));
}

void GroupCloudMessage::RequestByTimeRange(std::unique_ptr<Task> task, uint64_t count) {
  if (count == 0) return FinishOrAnswer(std::move(task));
  const im::MessageListGetOption& option = task->option;
  // A position inside the range narrows it on one side. With a range of 100 to 200 and a position
  // at 150, older asks for 100 to 150 and newer for 150 to 200. Later pages come through here too,
  // with the server's cursor as the position.
  uint64_t begin = 0;
  uint64_t end = 0;
  option.GetTimeRangeSpecified(&begin, &end);
  const im::MessageKey* from = option.from_position.get();
  uint64_t from_time = 0;
  uint64_t from_sequence = 0;
  if (from != nullptr) {
    from_time = GetMessageKeyTime(from);
    from_sequence = from->sequence;
    if (option.IsFromPositionInTimeRange()) {
      if (option.to_older_message) {
        end = from_time;
      } else {
        begin = from_time;
      }
    } else if (option.to_older_message) {
      begin = 0;
      end = from_time;
    } else {
      begin = from_time;
      end = GetServerTimeSeconds();
    }
  }
  // Encoded before the task moves on, because option and from point into it.
  std::unique_ptr<im::basic::NQCopyOnWriteBuffer> body = GroupCloudMessageCodec().EncodeTimeRangeRequest(
      task->group_id, count, static_cast<uint32_t>(begin), static_cast<uint32_t>(end), !option.to_older_message,
      static_cast<uint32_t>(from_time), from_sequence);
  Send(std::move(task), std::move(body));
}

uint64_t GroupCloudMessage::SequencesPageSize() {
  const uint64_t size = SystemConfig::GetInstance()->GetServerConfigUInt64(kPageSizeKey);
  // A page size of 0 would never shorten the remaining list, so it counts as unset.
  return size != 0 ? size : kDefaultPageSize;
}

// Cuts one page off the front: 45 sequences with a page size of 20 go out as 20, 20 and 5. They
// are removed before sending, so a sequence that brings no message is not asked for again.
void GroupCloudMessage::RequestBySequences(std::unique_ptr<Task> task) {
  if (task->remaining.empty()) return Answer(std::move(task), 0, "");
  const uint64_t page_size = SequencesPageSize();
  const size_t take = static_cast<size_t>(std::min<uint64_t>(page_size, task->remaining.size()));
  std::vector<uint64_t> page(task->remaining.begin(), task->remaining.begin() + take);
  task->remaining.erase(task->remaining.begin(), task->remaining.begin() + take);
  std::unique_ptr<im::basic::NQCopyOnWriteBuffer> body =
      GroupCloudMessageCodec().EncodeSequenceListRequest(task->group_id, page);
  Send(std::move(task), std::move(body));
}

void GroupCloudMessage::Send(std::unique_ptr<Task> task, std::unique_ptr<im::basic::NQCopyOnWriteBuffer> body) {
  if (body == nullptr) {
    NEROVA_LOG(kLogError, "pb encode failed");
    return Answer(std::move(task), kInvalidParameterCode, "pb encode failed");
  }
  // Counts the rounds of all kinds. The 101st is not sent: the fetch ends with the messages so
  // far, and all_fetched is false, since each path that leads to another page has set it so.
  if (++task->pages > kMaxPages) {
    NEROVA_LOG(kLogError, "too many pages|pages:%u", kMaxPages);
    return Finish(std::move(task));
  }
  auto packet = std::make_unique<SsoPacket>();
  packet->SetCommand(IsCommunityGroupID(task->group_id) ? kCommunityGetCommand : kGroupGetCommand);
  packet->SetBody(*body);
  LongConnection::GetInstance()->Send(
      std::move(packet),
      base::BindOnce(&GroupCloudMessage::OnReceiveCloudMessageResponse, weak_factory_.GetWeakPtr(), std::move(task)));
}

void GroupCloudMessage::OnReceiveCloudMessageResponse(std::unique_ptr<Task> task, int32_t code,
                                                      const std::string& message,
                                                      im::basic::NQCopyOnWriteBuffer body) {
  // There are two result codes: this one arrives with the reply, the other is decoded from its
  // body below. A body without that field counts as success.
  if (code != 0) {
    NEROVA_LOG(kLogError, "error code:%d|error message:%s", code, message.c_str());
    return Answer(std::move(task), code, message);
  }
  std::vector<std::shared_ptr<im::Message>> page;
  std::set<uint32_t> invisible;
  bool complete_flag = false;
  bool all_flag = false;
  base::Value result = GroupCloudMessageCodec().Decode(body, &page, &complete_flag, &all_flag, &invisible);
  const int32_t result_code = static_cast<int32_t>(result.FindUint32Key("uint32_code").value_or(0));
  if (result_code != 0) {
    const std::string* text = result.FindStringKey("bytes_err_msg");
    const std::string error = text != nullptr ? *text : std::string();
    NEROVA_LOG(kLogError, "error code:%d|error message:%s", result_code, error.c_str());
    DataReport::GetInstance()->ReportLogEvent(
        kReportLevel, "error code:" + std::to_string(result_code) + "|error message:" + error);
    return Answer(std::move(task), result_code, error);
  }
  // The steps after this dereference every message without a check.
  page.erase(std::remove(page.begin(), page.end(), nullptr), page.end());
  switch (task->kind) {
    case im::MessageListGetOption::kFetchBySequences:
      task->messages.insert(task->messages.end(), page.begin(), page.end());
      // A list of chosen sequences says nothing about the whole history.
      task->all_fetched = false;
      if (!task->remaining.empty()) return RequestBySequences(std::move(task));
      return Finish(std::move(task));
    case im::MessageListGetOption::kFetchByTimeRange: {
      const uint64_t last_sequence = result.FindUint64Key("RspBody::uint64_last_msg_seq").value_or(0);
      const uint32_t last_time = result.FindUint32Key("RspBody::uint32_last_msg_time").value_or(0);
      return OnTimeRangePage(std::move(task), std::move(page), std::move(invisible), complete_flag, all_flag,
                             last_sequence, last_time);
    }
    default:
      return OnFromPositionPage(std::move(task), std::move(page), std::move(invisible), complete_flag, all_flag);
  }
}

void GroupCloudMessage::OnFromPositionPage(std::unique_ptr<Task> task, std::vector<std::shared_ptr<im::Message>> page,
                                           std::set<uint32_t> invisible, bool complete_flag, bool all_flag) {
  const bool older = task->option.to_older_message;
  if (const im::MessageKey* from = task->option.from_position.get()) {
    const uint64_t at = from->sequence;
    page.erase(std::remove_if(page.begin(), page.end(),
                              [&](const auto& m) { return older ? m->sequence >= at : m->sequence <= at; }),
               page.end());
    // Unlike messages, an invisible sequence at the position itself stays. The test for a repeated
    // position further down needs it.
    for (auto it = invisible.begin(); it != invisible.end();) {
      it = (older ? *it > at : *it < at) ? invisible.erase(it) : std::next(it);
    }
  }
  const bool page_had_messages = !page.empty();
  const bool page_had_invisible = !invisible.empty();
  task->messages.insert(task->messages.end(), page.begin(), page.end());
  task->invisible.insert(invisible.begin(), invisible.end());

  const uint64_t lowest = LowestReachedSequence(*task);
  const im::MessageKey* from = task->option.from_position.get();
  bool complete = false;
  // The order of these tests matters: the server's complete flag wins, then a filled count, then
  // the bounds of the sequences. Only a page that brought something and met none of them leads to
  // another round.
  if (complete_flag) {
    complete = true;
    task->all_fetched = all_flag;
  } else if (task->messages.size() >= task->option.count) {
    complete = true;
    task->all_fetched = false;
  } else if (lowest < 2) {
    complete = true;
    task->all_fetched = true;
  } else if (from != nullptr && !older && from->sequence >= lowest) {
    complete = true;
    task->all_fetched = true;
  } else if (page_had_messages) {
    task->all_fetched = false;
  } else if (page_had_invisible) {
    task->all_fetched = false;
    // For position 50 and a reply of only invisible 50, lowest is 50 again, and another round
    // would ask for the same place.
    if (from != nullptr && from->sequence == lowest) {
      NEROVA_LOG(kLogInfo, "break out of the loop, seq:%llu", static_cast<unsigned long long>(lowest));
      complete = true;
    }
  } else {
    NEROVA_LOG(kLogInfo, "message_list and invisible_message_sequence_list is empty, count_fetched:%llu",
               static_cast<unsigned long long>(task->messages.size()));
    complete = true;
    task->all_fetched = false;
  }
  if (complete) {
    RemoveOutsideTimeRange(task.get());
    return Finish(std::move(task));
  }
  uint64_t next_count = 0;
  if (!task->messages.empty() || !task->invisible.empty()) {
    if (older) {
      // With count 20, 15 messages so far and lowest 85, the next round asks for 5 below 85. The
      // subtraction cannot wrap, as a filled count has already ended the fetch. Replacing
      // from_position frees the key that from points to, so from must not be read after this.
      auto key = std::make_unique<im::MessageKey>();
      key->sequence = lowest;
      task->option.from_position = std::move(key);
      next_count = task->option.count - task->messages.size();
    } else if (from != nullptr) {
      // The window (position, lowest) below what came back; asking down
      // to the lowest itself would bring it twice.
      next_count = lowest > from->sequence + 1 ? lowest - 1 - from->sequence : 0;
    }
  }
  RequestFromPosition(std::move(task), std::min<uint64_t>(next_count, kMaxCount));
}

void GroupCloudMessage::OnTimeRangePage(std::unique_ptr<Task> task, std::vector<std::shared_ptr<im::Message>> page,
                                        std::set<uint32_t> invisible, bool complete_flag, bool all_flag,
                                        uint64_t last_sequence, uint32_t last_time) {
  const bool page_empty = page.empty() && invisible.empty();
  // Each page lands on the side the fetch is moving towards: older ones at the back, newer ones in
  // front.
  if (task->option.to_older_message) {
    task->messages.insert(task->messages.end(), page.begin(), page.end());
  } else {
    task->messages.insert(task->messages.begin(), page.begin(), page.end());
  }
  task->invisible.insert(invisible.begin(), invisible.end());
  bool complete = true;
  if (complete_flag) {
    task->all_fetched = all_flag;
  } else if (task->messages.size() >= task->option.count) {
    task->all_fetched = false;
  } else if (page_empty) {
    NEROVA_LOG(kLogInfo, "message_list and invisible_message_sequence_list is empty, count_fetched:%llu",
               static_cast<unsigned long long>(task->messages.size()));
    // An empty page ends the fetch to avoid an endless loop, but the server has not said that the
    // history is over.
    task->all_fetched = false;
  } else if (last_time == 0 && last_sequence == 0) {
    task->all_fetched = true;
  } else {
    complete = false;
    task->all_fetched = false;
  }
  if (complete) {
    RemoveOutsideTimeRange(task.get());
    return Finish(std::move(task));
  }
  // The server's last time and sequence become the next position, which RequestByTimeRange reads
  // back to narrow the window.
  auto key = std::make_unique<im::MessageKey>();
  key->sequence = last_sequence;
  key->server_time = last_time;
  key->random = 0;
  task->option.from_position = std::move(key);
  const uint64_t next_count = task->option.count - task->messages.size();
  RequestByTimeRange(std::move(task), next_count);
}

// Serves the cases with nothing left to ask for. The short way skips the conversation lookup, yet
// Answer still hands over any invisible sequences.
void GroupCloudMessage::FinishOrAnswer(std::unique_ptr<Task> task) {
  // Messages already collected still get their read marks and user IDs.
  if (task->messages.empty()) return Answer(std::move(task), 0, "");
  Finish(std::move(task));
}

void GroupCloudMessage::Finish(std::unique_ptr<Task> task) {
  for (auto& m : task->messages) {
    if (m->group_id.empty()) m->group_id = task->group_id;
  }
  // No provider is treated like a missing conversation: the same step runs with code 0 and null.
  if (conversation_provider_ == nullptr) return OnGetConversationInfo(std::move(task), 0, "", nullptr);
  const im::ConversationKey key = MakeConversationKey(kGroupConversationType, task->group_id);
  conversation_provider_->GetConversation(
      key, kCloudMessageLastMessageDetail,
      base::BindOnce(&GroupCloudMessage::OnGetConversationInfo, weak_factory_.GetWeakPtr(), std::move(task)));
}

void GroupCloudMessage::OnGetConversationInfo(std::unique_ptr<Task> task, int32_t code, const std::string& message,
                                              std::unique_ptr<im::Conversation> conversation) {
  if (code != 0) {
    NEROVA_LOG(kLogError, "error code:%d|error message:%s", code, message.c_str());
    return Answer(std::move(task), code, message);
  }
  // Without a conversation nothing of the group has been read yet.
  const uint64_t read_sequence = conversation ? conversation->group_read_sequence : 0;
  if (conversation) NEROVA_LOG(kLogInfo, "conversation_info:%s", conversation->ToString().c_str());
  // With a read sequence of 40, message 40 is read and 41 is not; own messages count as read at
  // any sequence.
  for (auto& m : task->messages) m->is_self_read = m->is_message_sender || m->sequence <= read_sequence;
  // Copied because the task moves into the callback within the same call. Both lists share the
  // message objects, so changes made to those objects show in task->messages, which Answer hands
  // over.
  std::vector<std::shared_ptr<im::Message>> messages = task->messages;
  ConvertMessageTinyIDToUserID(messages, base::BindOnce(
                                             [](base::WeakPtr<GroupCloudMessage> self, std::unique_ptr<Task> task,
                                                const std::vector<std::shared_ptr<im::Message>>&) {
                                               // Answer is static and does not need self; the check
                                               // keeps a cancelled fetch silent.
                                               if (!self) return;
                                               Answer(std::move(task), 0, "");
                                             },
                                             weak_factory_.GetWeakPtr(), std::move(task)));
}
