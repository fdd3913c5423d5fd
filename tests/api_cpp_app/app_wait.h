// Waiting and main-queue helpers of the interface tests that see the library
// only as an app does: its public headers and libnerova.so.
//
// The recorders lock one recursive mutex and notify one condition variable
// when they change, so a WaitFor predicate may read them. Which thread is the
// main queue is told by the thread's name ("main_queue"), the one fact of the
// library's threads an app can see from outside.
#ifndef NEROVA_TESTS_API_CPP_APP_APP_WAIT_H_
#define NEROVA_TESTS_API_CPP_APP_APP_WAIT_H_

#include <nerova/V2KEVBuffer.h>
#include <nerova/V2KEVContainers.h>
#include <nerova/V2KEVString.h>

#include <condition_variable>
#include <functional>
#include <initializer_list>
#include <future>
#include <mutex>
#include <string>

namespace app_test {

std::recursive_mutex& Mutex();
std::condition_variable_any& Changed();
// Locks, runs |change| and wakes every WaitFor.
void Update(const std::function<void()>& change);

// Waits up to 30 s for |condition|, re-tested whenever a recorder changes.
bool WaitFor(const std::function<bool()>& condition);

// Whether the calling thread is the one that serves the main queue.
bool OnMainQueue();

// Returns once everything the main queue held when it was called has run (an
// unknown experimental call is answered on the main queue, after them);
// false when that took more than 30 s. Any time, before InitSDK too: the
// library's first answer starts its main queue.
bool DrainMainQueue();

// Blocks the main queue from construction until Release or destruction
// (meanwhile nothing queued is delivered), so that a test can arrange what
// happens before an answer arrives.
class MainQueueHold {
 public:
  MainQueueHold();
  ~MainQueueHold() { Release(); }
  MainQueueHold(const MainQueueHold&) = delete;
  MainQueueHold& operator=(const MainQueueHold&) = delete;

  void Release();

 private:
  std::promise<void> gate_;
  bool released_ = false;
};

// A callback or listener destroyed on the test's thread once it was called:
// lets the main queue finish the handler first (the interface's rule for
// objects destroyed off the main queue).
void SettleBeforeDestroy(bool was_called);

inline std::string Text(const V2KEVString& text) { return std::string(text.CString(), text.Size()); }
inline std::string Bytes(const V2KEVBuffer& data) {
  return std::string(reinterpret_cast<const char*>(data.Data()), data.Size());
}
inline V2KEVBuffer Buffer(const std::string& bytes) {
  return V2KEVBuffer(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
}
inline NQV2KEVStringVector List(std::initializer_list<const char*> items) {
  NQV2KEVStringVector list;
  for (const char* item : items) list.PushBack(item);
  return list;
}

}  // namespace app_test

#endif  // NEROVA_TESTS_API_CPP_APP_APP_WAIT_H_
