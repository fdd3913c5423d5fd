// EngineWaiter: waits, with a deadline, on conditions that the engine's
// threads change, and the few engine calls that the process-wide engine
// tests make the same way (start against the local service, log in, log
// out, run on the logic thread).
//
// One waiter per process (EngineWaiters), never destroyed: the engine's
// threads outlive main and may still report a change while the process runs
// its exit-time destructors. Conditions that nobody announces (the service's
// counters) are looked at again every few milliseconds as well as on each
// Changed.
#ifndef NEROVA_TESTING_SUPPORT_ENGINE_WAITER_H_
#define NEROVA_TESTING_SUPPORT_ENGINE_WAITER_H_

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>

#include "core/engine/im_engine.h"

namespace nerova::testing {

class EngineWaiter {
 public:
  void Changed();
  bool WaitUntil(const std::function<bool()>& condition,
                 std::chrono::milliseconds timeout = std::chrono::seconds(60));

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
};

EngineWaiter& EngineWaiters();

// Points |engine| at the local service's SSO port and initialises it with
// its data and log folders under |folder| (console log off, network up).
void InitEngineAgainstService(im::IMEngine* engine, uint32_t sdk_app_id, uint16_t sso_port,
                              const std::string& data_folder, const std::string& log_folder);

// Runs |operation| with a callback and waits for its answer; the code, or
// -1 when no answer came before the deadline.
int32_t CallEngineAndWait(const std::function<void(im::IMCallback)>& operation);

// Runs |fn| on the engine's logic thread and waits for it; false on time-out.
bool RunOnEngineLogicThread(im::IMEngine* engine, std::function<void()> fn);

// Waits until an Uninit of |engine| already asked for (directly or by an
// interface's UnInitSDK) has run on the logic thread and the database has
// closed its files; false on time-out. Uninit only posts its work, and the
// database closes on a thread of its own: a test that removes the engine's
// folders before then sees them written again and left behind.
bool WaitForEngineUninit(im::IMEngine* engine);
// Ends a test's engine session: logs out if a user is logged in, asks for
// Uninit and waits for it as WaitForEngineUninit does; false if the logout
// or the Uninit did not finish before the deadline.
bool ShutDownEngine(im::IMEngine* engine);
// The database's part of it, for a caller on the logic thread: |closed| runs
// there once the database has closed its files.
void WhenDatabaseClosed(std::function<void()> closed);

}  // namespace nerova::testing

#endif  // NEROVA_TESTING_SUPPORT_ENGINE_WAITER_H_
