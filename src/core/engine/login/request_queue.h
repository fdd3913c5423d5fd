// RequestQueue: the login requests waiting for the current one to finish,
// oldest first, at most kCapacity of them, with a throttle on how fast they
// may be started. Owned by the login module; logic thread only.
//
// Admission (Append): a new ReOnline replaces every waiting ReOnline; when
// the queue is still full, the oldest request is dropped and answered with
// 7009 "<type> interrupted by following task". Throttle (DelayTimeMs): when
// more than kThrottleCount requests were taken out within kThrottleWindowMs,
// the next one waits for the rest of the window.
#ifndef NEROVA_CORE_ENGINE_LOGIN_REQUEST_QUEUE_H_
#define NEROVA_CORE_ENGINE_LOGIN_REQUEST_QUEUE_H_

#include <cstdint>
#include <list>
#include <memory>

#include "core/engine/login/login_request.h"

class RequestQueue {
 public:
  static constexpr uint64_t kCapacity = 10;
  static constexpr uint64_t kThrottleWindowMs = 10000;
  // Requests taken out within one window before the next one must wait.
  static constexpr uint64_t kThrottleCount = 11;
  static constexpr int32_t kInterruptedCode = 7009;

  // The throttle window starts now (GetSteadyClockMs).
  RequestQueue();
  RequestQueue(const RequestQueue&) = delete;
  RequestQueue& operator=(const RequestQueue&) = delete;
  ~RequestQueue();

  // Admits |request| as described above. A dropped request is answered
  // before this returns. Always true.
  bool Append(std::unique_ptr<LoginRequest> request);
  // The oldest waiting request (counted for the throttle), or null.
  std::unique_ptr<LoginRequest> PopFront();
  // Milliseconds the next start must wait; 0 for none.
  uint32_t DelayTimeMs();
  uint64_t Size() const { return requests_.size(); }
  bool IsEmpty() const { return requests_.empty(); }
  // Hands every waiting request to the caller (oldest first) and empties
  // the queue, so the caller answers them once its own state is settled.
  std::list<std::unique_ptr<LoginRequest>> TakeAll();
  // Destroys every waiting request; each is answered as LoginRequest's
  // destructor says.
  void Clear();

 private:
  std::list<std::unique_ptr<LoginRequest>> requests_;
  uint64_t window_start_ms_ = 0;
  uint64_t started_in_window_ = 0;
};

#endif  // NEROVA_CORE_ENGINE_LOGIN_REQUEST_QUEUE_H_
