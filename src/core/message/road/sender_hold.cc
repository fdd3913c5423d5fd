/*
 * Holds messages whose sender could not be converted and runs them through further conversions.
 * Take splits a batch, Schedule sets one timer for everything held, Retry hands the whole queue to
 * the converter, and OnRetried passes messages on or puts them back before scheduling again.
 * converting_ keeps a second conversion from starting meanwhile. The weak pointers bound into the
 * timer and the conversion let Clear cut off whatever is pending.
 */
#include "core/message/road/sender_hold.h"

#include <algorithm>
#include <utility>

#include "core/foundation/log/logger.h"
#include "platform/base/bind.h"

namespace {

// The wait before the try that follows |attempts| conversions.
base::TimeDelta DelayAfter(int attempts) {
  base::TimeDelta delay = SenderHold::kFirstDelay;
  // One attempt gives 1 s, two give 2 s, six give 32 s; seven reach 64 s, which is cut to 60 s
  // below.
  for (int i = 1; i < attempts && delay < SenderHold::kMaxDelay; ++i) delay = delay * 2;
  return std::min(delay, SenderHold::kMaxDelay);
}

}  // namespace

SenderHold::SenderHold(PassCallback pass, ConvertCallback convert)
    : pass_(std::move(pass)), convert_(std::move(convert)) {
  if (!convert_) {
    convert_ = base::BindRepeating([](const Messages& messages, MessageListCallback done) {
      ConvertMessageTinyIDToUserID(messages, std::move(done));
    });
  }
}

SenderHold::~SenderHold() = default;

bool SenderHold::SenderUnknown(const im::Message& message) {
  // Without a valid tiny ID there is nothing to convert, so such a message does not count as
  // unknown and Take passes it on at once.
  return message.sender_user_id.empty() && IsValidTinyID(message.sender_tiny_id);
}

void SenderHold::Take(const Messages& messages) {
  Messages known;
  size_t unknown = 0;
  for (const auto& message : messages) {
    if (message == nullptr) continue;
    if (SenderUnknown(*message)) {
      Hold(message, 1);
      ++unknown;
    } else {
      known.push_back(message);
    }
  }
  if (unknown != 0) {
    NEROVA_LOG(kLogWarn, "sender not converted, messages held|count:%zu|held:%zu", unknown, held_.size());
  }
  if (!known.empty() && pass_) pass_.Run(known);
  if (unknown != 0) Schedule();
}

void SenderHold::Clear() {
  if (!held_.empty()) NEROVA_LOG(kLogInfo, "held messages let go|count:%zu", held_.size());
  held_.clear();
  timer_.Stop();
  // A conversion in flight answers into nothing.
  weak_factory_.InvalidateWeakPtrs();
  // The cancelled answer would have reset this; left true, it would stop later calls of Schedule
  // and Retry.
  converting_ = false;
}

void SenderHold::Hold(std::shared_ptr<im::Message> message, int attempts) {
  if (held_.size() >= kMaxHeld) {
    // Memory stays bounded; the oldest goes on as it is rather than lost.
    Entry oldest = std::move(held_.front());
    held_.pop_front();
    NEROVA_LOG(kLogError, "too many held messages, passed on unconverted|tiny_id:%llu",
               static_cast<unsigned long long>(oldest.message->sender_tiny_id));
    if (pass_) pass_.Run({oldest.message});
  }
  held_.push_back(Entry{std::move(message), attempts});
}

void SenderHold::Schedule() {
  if (held_.empty() || converting_) return;
  int fewest = kMaxAttempts;
  // One try converts everything held, so the least tried message sets the pace: attempts of 5 and
  // 1 give 1 s, not 16 s.
  for (const Entry& entry : held_) fewest = std::min(fewest, entry.attempts);
  const base::TimeDelta delay = DelayAfter(fewest);
  // A newer message does not wait behind an older one's long backoff.
  if (timer_.IsRunning() && scheduled_delay_ <= delay) return;
  scheduled_delay_ = delay;
  timer_.Start(FROM_HERE, delay, base::BindOnce(&SenderHold::Retry, weak_factory_.GetWeakPtr()));
}

void SenderHold::Retry() {
  if (held_.empty() || converting_) return;
  converting_ = true;
  std::vector<Entry> entries(std::make_move_iterator(held_.begin()), std::make_move_iterator(held_.end()));
  held_.clear();
  Messages messages;
  messages.reserve(entries.size());
  for (const Entry& entry : entries) messages.push_back(entry.message);
  convert_.Run(messages, base::BindOnce(&SenderHold::OnRetried, weak_factory_.GetWeakPtr(), std::move(entries)));
}

// The result is read from the entries' own messages, the same shared objects the converter was
// given, so the returned list is not needed.
void SenderHold::OnRetried(std::vector<Entry> entries, const Messages&) {
  converting_ = false;
  Messages ready;
  std::deque<Entry> still;
  size_t given_up = 0;
  for (Entry& entry : entries) {
    if (!SenderUnknown(*entry.message)) {
      ready.push_back(std::move(entry.message));
    } else if (entry.attempts + 1 >= kMaxAttempts) {
      // An entry with 9 attempts has just had its tenth, which is the limit.
      ++given_up;
      ready.push_back(std::move(entry.message));
    } else {
      still.push_back(Entry{std::move(entry.message), entry.attempts + 1});
    }
  }
  if (given_up != 0) {
    NEROVA_LOG(kLogError, "sender not converted after %d tries, messages passed on|count:%zu", kMaxAttempts,
               given_up);
  }
  // The ones still waiting keep their place before those that came during
  // the conversion.
  held_.insert(held_.begin(), std::make_move_iterator(still.begin()), std::make_move_iterator(still.end()));
  NEROVA_LOG(kLogInfo, "held messages converted again|passed:%zu|held:%zu", ready.size(), held_.size());
  if (!ready.empty() && pass_) pass_.Run(ready);
  // Messages held during the conversion got no timer, since Schedule returns while converting_ is
  // set; they get one here.
  Schedule();
}
