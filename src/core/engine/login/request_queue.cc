/*
 * Keeps waiting requests in a list with the oldest at the front: Append adds at the back and
 * evicts, PopFront takes from the front and counts. DelayTimeMs reads that count and renews the
 * window. PopFront does not enforce the throttle, so the caller must ask DelayTimeMs first.
 */
#include "core/engine/login/request_queue.h"

#include <utility>

#include "core/engine/login/login_request_type.h"
#include "core/foundation/log/logger.h"
#include "core/foundation/time/time_util.h"

RequestQueue::RequestQueue() : window_start_ms_(GetSteadyClockMs()) {}

RequestQueue::~RequestQueue() = default;

bool RequestQueue::Append(std::unique_ptr<LoginRequest> request) {
  // Only the newest re-online matters: older ones would go online again for
  // the same network change.
  if (request->type == kLoginRequestReOnline) {
    for (auto it = requests_.begin(); it != requests_.end();) {
      if ((*it)->type != kLoginRequestReOnline) {
        ++it;
        continue;
      }
      NEROVA_LOG(kLogWarn, "remove online task|task_id:%llu", static_cast<unsigned long long>((*it)->task_id));
      std::unique_ptr<LoginRequest> removed = std::move(*it);
      it = requests_.erase(it);
      removed->Finish(kInterruptedCode, removed->TypeText() + " interrupted by following task");
    }
  }
  std::unique_ptr<LoginRequest> dropped;
  // Tested after the re-online sweep, which may already have made room. With 10 waiting, the front
  // one leaves and the new one brings the size back to 10.
  if (requests_.size() >= kCapacity) {
    dropped = std::move(requests_.front());
    requests_.pop_front();
    NEROVA_LOG(kLogWarn, "remove front task|task_id:%llu|task_type:%s",
               static_cast<unsigned long long>(dropped->task_id), dropped->TypeText().c_str());
  }
  requests_.push_back(std::move(request));
  // Answered once the queue is consistent again: the callback may add a
  // request of its own.
  if (dropped) dropped->Finish(kInterruptedCode, dropped->TypeText() + " interrupted by following task");
  return true;
}

// An empty queue returns before the counter, so a fruitless call uses up none of the window's
// starts.
std::unique_ptr<LoginRequest> RequestQueue::PopFront() {
  if (requests_.empty()) return nullptr;
  std::unique_ptr<LoginRequest> request = std::move(requests_.front());
  requests_.pop_front();
  ++started_in_window_;
  return request;
}

// The window is fixed, not sliding, and is renewed only here. With 11 starts and 4000 ms elapsed
// the answer is 6000; at 10001 ms the count resets and the answer is 0.
uint32_t RequestQueue::DelayTimeMs() {
  uint64_t elapsed = GetSteadyClockElapsedMs(window_start_ms_);
  if (elapsed > kThrottleWindowMs) {
    started_in_window_ = 0;
    window_start_ms_ = GetSteadyClockMs();
    elapsed = 0;
  }
  if (started_in_window_ < kThrottleCount) return 0;
  // Elapsed is at most kThrottleWindowMs here, so the unsigned subtraction cannot wrap.
  const auto delay = static_cast<uint32_t>(kThrottleWindowMs - elapsed);
  NEROVA_LOG(kLogWarn, "too frequence delay %d ms", static_cast<int>(delay));
  return delay;
}

std::list<std::unique_ptr<LoginRequest>> RequestQueue::TakeAll() {
  std::list<std::unique_ptr<LoginRequest>> taken;
  taken.swap(requests_);
  return taken;
}

// The list is detached before its requests are destroyed, so code run by their destructors finds
// the queue already empty.
void RequestQueue::Clear() {
  std::list<std::unique_ptr<LoginRequest>> taken = TakeAll();
  taken.clear();
}
