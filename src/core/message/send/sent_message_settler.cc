/*
 * Settles rows left in sending state by comparing them with the server's history, one conversation
 * after another. Start asks the storage for the rows, OnUnsettledRows sorts them into pending_ by
 * conversation, and SettleNext takes one entry and requests its history. OnCloudMessages then
 * marks each row sent, failed or left, and calls SettleNext again, so the loop runs through
 * callbacks until pending_ is empty and Finish commits the writes. running_ guards that ending,
 * while started_ stays set until Uninit.
 */
#include "core/message/send/sent_message_settler.h"

#include <algorithm>
#include <tuple>

#include "core/foundation/log/logger.h"
#include "core/foundation/time/time_util.h"
#include "core/message/store/message_storage.h"
#include "core/model/history/message_list_get_option.h"
#include "platform/base/bind.h"

namespace {

constexpr int32_t kTypeC2C = 1;
constexpr int32_t kTypeGroup = 2;
constexpr int32_t kSentMessageSettlerStatusSuccess = 2;
constexpr int32_t kStatusRevoked = 6;

// What names one send on the server: C2C, the user's own sequence and the
// random; group, the random and the client time (the sequence a group row
// holds before the answer is only a guess). Both only among the user's own
// messages.
using SendIdentity = std::tuple<uint64_t, uint64_t, uint64_t>;

// Rows and fetched messages both go through this function, which is what makes them comparable.
// The slot a kind does not use is 0: sequence 7 with random 99 gives {7, 99, 0} for C2C, while a
// group message gives {0, 99, client_time}.
SendIdentity IdentityOf(const im::Message& m) {
  if (m.message_type == kTypeC2C) return {m.sequence, m.random, 0};
  return {0, m.random, m.client_time};
}

}  // namespace

SentMessageSettler::SentMessageSettler() = default;
SentMessageSettler::~SentMessageSettler() = default;

void SentMessageSettler::SetConversationProvider(ConversationProvider* provider) {
  c2c_cloud_.SetConversationProvider(provider);
  group_cloud_.SetConversationProvider(provider);
}

// The checks come before started_ is set, so a call refused for a missing argument or an expired
// storage does not use up the login's one pass.
void SentMessageSettler::Start(uint64_t login_time, std::string self_user_id) {
  if (started_ || login_time == 0 || self_user_id.empty()) return;
  std::shared_ptr<MessageStorage> storage = message_storage_.lock();
  if (storage == nullptr) return;
  started_ = true;
  // Set before the query is issued: Finish does nothing unless running_ is true.
  running_ = true;
  self_user_id_ = std::move(self_user_id);
  storage->GetUnsettledSentMessages(
      login_time, kRowsPerPass,
      base::BindOnce(&SentMessageSettler::OnUnsettledRows, weak_factory_.GetWeakPtr()));
}

// Invalidating the weak pointers first makes every callback already bound a no-op. Finish is not
// called, so a dropped pass issues no commit; rows not yet settled keep their stored state for a
// later Start.
void SentMessageSettler::Uninit() {
  weak_factory_.InvalidateWeakPtrs();
  c2c_cloud_.Cancel();
  group_cloud_.Cancel();
  pending_.clear();
  started_ = false;
  running_ = false;
}

void SentMessageSettler::OnUnsettledRows(int code, const std::string& message, Messages rows) {
  if (code != 0 || rows.empty()) {
    if (code != 0 && code != MessageStorage::kNotFound) {
      NEROVA_LOG(kLogError, "read unsending messages failed|error code:%d|error message:%s", code, message.c_str());
    }
    return Finish();
  }
  // A row that is null, of another type or without its conversation ID joins no list. It is
  // neither written nor counted as sent, failed or left.
  for (auto& row : rows) {
    if (row == nullptr) continue;
    if (row->message_type == kTypeC2C && !row->receiver_user_id.empty()) {
      pending_[{kTypeC2C, row->receiver_user_id}].push_back(std::move(row));
    } else if (row->message_type == kTypeGroup && !row->group_id.empty()) {
      pending_[{kTypeGroup, row->group_id}].push_back(std::move(row));
    }
  }
  // Moving the elements out does not shorten the vector, so rows.size() still counts everything
  // that was read, skipped rows included.
  NEROVA_LOG(kLogInfo, "settle messages left sending|rows:%zu|conversations:%zu", rows.size(), pending_.size());
  SettleNext();
}

void SentMessageSettler::SettleNext() {
  if (pending_.empty()) return Finish();
  auto first = pending_.begin();
  // The binding holds a copy of the key, so conversation_id outlives the erase below.
  const auto [type, conversation_id] = first->first;
  Messages rows = std::move(first->second);
  // Erased before the request goes out, so a conversation is asked once per pass even when its
  // read fails.
  pending_.erase(first);

  // front() is valid because a map entry is created only when a row is pushed into it.
  uint64_t earliest = rows.front()->client_time;
  for (const auto& row : rows) earliest = std::min<uint64_t>(earliest, row->client_time);
  // The window runs backwards from end. With an earliest client time of 10000 and a server time of
  // 10300, end is 10900, begin is 9400 and the period is 1500 seconds. A client time of 600 or
  // less makes begin 1, since the unsigned subtraction would otherwise reach zero or wrap.
  const uint64_t end = GetServerTimeSeconds() + kClockMargin;
  const uint64_t begin = earliest > kClockMargin ? earliest - kClockMargin : 1;
  im::MessageListGetOption option;
  option.to_older_message = true;
  option.get_cloud_message = true;
  option.begin_time = end;
  option.period_time = end > begin ? end - begin : 1;
  option.count = static_cast<uint32_t>(std::min<size_t>(rows.size() + kExtraCount, kMaxCount));
  // Travels with the callback, because OnCloudMessages compares the number fetched with it. Three
  // rows ask for 503 messages.
  const uint32_t asked = option.count;
  if (type == kTypeC2C) {
    c2c_cloud_.GetCloudMessage(conversation_id, option,
                               base::BindOnce(&SentMessageSettler::OnCloudMessages, weak_factory_.GetWeakPtr(),
                                              std::move(rows), asked));
  } else {
    // The group callback carries an extra set of numbers that is ignored here. A lambda is not a
    // method, so the weak reference must be tested by hand.
    group_cloud_.GetCloudMessage(
        conversation_id, option,
        base::BindOnce(
            [](base::WeakPtr<SentMessageSettler> self, Messages rows, uint32_t asked, int32_t code,
               const std::string& message, const Messages& fetched, const std::set<uint32_t>&, bool all_fetched) {
              if (self) self->OnCloudMessages(std::move(rows), asked, code, message, fetched, all_fetched);
            },
            weak_factory_.GetWeakPtr(), std::move(rows), asked));
  }
}

void SentMessageSettler::OnCloudMessages(Messages rows, uint32_t asked, int32_t code, const std::string& message,
                                         const Messages& fetched, bool finished) {
  if (code != 0) {
    // Nothing is known: the rows stay, and read back as failed.
    NEROVA_LOG(kLogWarn, "cloud read for unsending messages failed|error code:%d|error message:%s|rows:%zu", code,
               message.c_str(), rows.size());
    left_ += rows.size();
    return SettleNext();
  }
  std::map<SendIdentity, std::shared_ptr<im::Message>> on_server;
  for (const auto& m : fetched) {
    // Another sender's message could carry the same numbers, so only the user's own may match.
    if (m == nullptr || m->sender_user_id != self_user_id_) continue;
    on_server[IdentityOf(*m)] = m;
  }
  // Fewer than asked: the server had nothing more in the span, so a row
  // it does not list never reached it.
  const bool whole_span = finished || fetched.size() < asked;
  std::shared_ptr<MessageStorage> storage = message_storage_.lock();
  if (storage == nullptr) return Finish();
  for (const auto& row : rows) {
    auto found = on_server.find(IdentityOf(*row));
    if (found != on_server.end()) {
      // The changes go into a clone, so the shared row keeps the values it was read with.
      std::unique_ptr<im::Message> settled = row->Clone();
      settled->server_time = found->second->server_time;
      settled->sequence = found->second->sequence;
      // A revoked message stays revoked; any other status found on the server counts as sent.
      settled->message_status = found->second->message_status == kStatusRevoked ? kStatusRevoked : kSentMessageSettlerStatusSuccess;
      storage->SettleSentMessage(*settled);
      ++settled_;
    } else if (whole_span) {
      storage->MarkSendingMessageFailed(row->GetMessageKey());
      ++failed_;
    } else {
      // The read was cut at its count, so the absence of the row proves nothing.
      ++left_;
    }
  }
  SettleNext();
}

// The running_ check lets the summary and the commit happen at most once per Start.
void SentMessageSettler::Finish() {
  if (!running_) return;
  running_ = false;
  NEROVA_LOG(kLogInfo, "unsending messages settled|sent:%zu|failed:%zu|left:%zu", settled_, failed_, left_);
  if (std::shared_ptr<MessageStorage> storage = message_storage_.lock()) storage->CommitWrites({});
}
