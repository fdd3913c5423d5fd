// KEVStampGate: holds an operation's answer back until the operation has
// stamped the app's message on the caller's thread. A send or a local insert
// writes the engine's immediate answer (ID, times, sender) into the app's
// message after the engine call returns; the engine may answer at once (a
// refusal), and the main queue may be served on another thread, so the
// answer's write-back could otherwise run first (and be overwritten by the
// stamp) or at the same time as the stamp.
//
// Any thread; shared by the operation and its result function.
#ifndef NEROVA_API_OBJC_OPERATION_KEV_STAMP_GATE_H_
#define NEROVA_API_OBJC_OPERATION_KEV_STAMP_GATE_H_

#include <mutex>

#include "api/objc/KEVMainQueue.h"

class KEVStampGate {
 public:
  KEVStampGate() = default;
  KEVStampGate(const KEVStampGate&) = delete;
  KEVStampGate& operator=(const KEVStampGate&) = delete;
  ~KEVStampGate();

  // Posts |block| to the main queue, at once when the message is stamped,
  // else from Stamped.
  void Post(KEVMainBlock block);
  // The message is stamped: an answer held back goes to the main queue now.
  void Stamped();

 private:
  std::mutex mutex_;
  bool stamped_ = false;            // guarded by mutex_
  KEVMainBlock pending_ = nullptr;  // guarded by mutex_; a copy
};

#endif  // NEROVA_API_OBJC_OPERATION_KEV_STAMP_GATE_H_
