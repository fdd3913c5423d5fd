// CallRecorder<T>: records values handed to a callback on another thread,
// with the thread of each call, and lets a test wait for a number of calls
// with a deadline instead of sleeping. Any thread may record; the test thread
// waits and reads copies.
#ifndef NEROVA_TESTING_SUPPORT_CALL_RECORDER_H_
#define NEROVA_TESTING_SUPPORT_CALL_RECORDER_H_

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <mutex>
#include <thread>
#include <vector>

namespace nerova::testing {

template <typename T>
class CallRecorder {
 public:
  void Record(const T& value) {
    std::lock_guard<std::mutex> lock(mutex_);
    values_.push_back(value);
    threads_.push_back(std::this_thread::get_id());
    changed_.notify_all();
  }

  // True once |count| calls have been recorded; false after |deadline|.
  bool WaitFor(std::size_t count, std::chrono::milliseconds deadline = std::chrono::seconds(30)) {
    std::unique_lock<std::mutex> lock(mutex_);
    return changed_.wait_for(lock, deadline, [&] { return values_.size() >= count; });
  }

  std::vector<T> values() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return values_;
  }

  std::vector<std::thread::id> threads() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return threads_;
  }

 private:
  mutable std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<T> values_;
  std::vector<std::thread::id> threads_;
};

}  // namespace nerova::testing

#endif  // NEROVA_TESTING_SUPPORT_CALL_RECORDER_H_
