// SenderHold: keeps back the received messages whose sender is named only by
// a tiny ID that could not be converted to a user ID yet (the conversion
// failed or timed out), converts them again later and passes them on once
// their sender is known, so that no message is stored or shown with an
// empty sender.
//
// What the app sees: a held message is neither stored nor reported while it
// waits; it arrives as a new message, with its sender, once a later
// conversion gives the user ID (possibly after newer messages). The tries
// follow a backoff (1 s, doubling up to 60 s) for at most kMaxAttempts
// conversions per message; a message whose sender is still unknown then is
// passed on as it is (the tiny ID kept) rather than dropped, and logged.
// At most kMaxHeld messages wait; beyond that the oldest go on as they are.
// Clear (logout) lets go of the held ones without passing them on: they were
// not stored, so the next login fetches them again from the server.
//
//   SenderHold hold(base::BindRepeating(&Receiver::Pass, weak));
//   hold.Take(converted_messages);   // passes on the known, holds the rest
//
// Logic thread only.
#ifndef NEROVA_CORE_MESSAGE_ROAD_SENDER_HOLD_H_
#define NEROVA_CORE_MESSAGE_ROAD_SENDER_HOLD_H_

#include <cstddef>
#include <deque>
#include <memory>
#include <vector>

#include "core/engine/util/module_util.h"
#include "core/model/message/message.h"
#include "platform/base/callback.h"
#include "platform/base/one_shot_timer.h"
#include "platform/base/time.h"
#include "platform/base/weak_ptr.h"

class SenderHold {
 public:
  using Messages = std::vector<std::shared_ptr<im::Message>>;
  // Where the messages go on (the receiver's delegate).
  using PassCallback = base::RepeatingCallback<void(const Messages&)>;
  // The conversion of the messages' tiny IDs; ConvertMessageTinyIDToUserID
  // unless a test sets another.
  using ConvertCallback = base::RepeatingCallback<void(const Messages&, MessageListCallback)>;

  static constexpr int kMaxAttempts = 10;
  static constexpr size_t kMaxHeld = 10000;
  static constexpr base::TimeDelta kFirstDelay = base::TimeDelta::FromSeconds(1);
  static constexpr base::TimeDelta kMaxDelay = base::TimeDelta::FromSeconds(60);

  explicit SenderHold(PassCallback pass, ConvertCallback convert = {});
  SenderHold(const SenderHold&) = delete;
  SenderHold& operator=(const SenderHold&) = delete;
  ~SenderHold();

  // True when |message| names its sender by a valid tiny ID alone.
  static bool SenderUnknown(const im::Message& message);

  // Messages after their first conversion: the ones with a known sender go
  // on at once (in their order), the others wait for the next try.
  void Take(const Messages& messages);
  // Drops what is held and the pending try.
  void Clear();

  size_t held() const { return held_.size(); }

 private:
  struct Entry {
    std::shared_ptr<im::Message> message;
    int attempts = 1;  // the conversion that left the sender unknown
  };

  void Hold(std::shared_ptr<im::Message> message, int attempts);
  void Schedule();
  void Retry();
  void OnRetried(std::vector<Entry> entries, const Messages& converted);

  PassCallback pass_;
  ConvertCallback convert_;
  std::deque<Entry> held_;
  bool converting_ = false;
  base::OneShotTimer timer_;
  base::TimeDelta scheduled_delay_;
  base::WeakPtrFactory<SenderHold> weak_factory_{this};
};

#endif  // NEROVA_CORE_MESSAGE_ROAD_SENDER_HOLD_H_
