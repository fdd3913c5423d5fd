// The engine of the engine tests: one per test process, as in the product
// (the process-wide database, long connection and configuration bind to the
// logic thread of the engine that first uses them). Built on first use with
// RecordingFactory's modules and never destroyed; the local test service
// plays the servers on 127.0.0.1. Each test that initialises the engine
// shuts it down again before it ends. The engine's home folder is removed
// when the process exits, since the engine that uses it never goes.
#ifndef TESTS_ENGINE_SHARED_ENGINE_H_
#define TESTS_ENGINE_SHARED_ENGINE_H_

#include <functional>
#include <string>

#include "core/engine/core/im_engine_impl.h"
#include "testing/server/test_service.h"
#include "tests/engine/recording_modules.h"

namespace engine_test {

class SharedEngine {
 public:
  static SharedEngine* Get();

  IMEngineImpl* engine() { return engine_; }
  RecordingFactory* factory() { return &factory_; }
  Journal* journal() { return &factory_.journal; }
  nerova::testing::TestService* service() { return &service_; }
  const std::string& home() const;

  // Runs everything posted to the logic thread so far; false after 10 s.
  bool Flush();
  // Runs |task| on the logic thread and waits for it.
  bool RunOnLogicThread(std::function<void()> task);
  // Points the connection at the test service and starts the
  // initialisation, without waiting for it.
  void StartInit();
  // StartInit, then waits for the initialisation.
  void InitEngine();
  void UninitEngine();
  im::SDKConfig Config() const;

 private:
  SharedEngine();

  RecordingFactory factory_;
  nerova::testing::TestService service_;
  IMEngineImpl* engine_ = nullptr;
};

// Wakes WaitUntil: every recorder of the tests calls it after it changed.
void NotifyChanged();
// Waits until |condition| holds, checking it after each NotifyChanged;
// false after |timeout_ms|.
bool WaitUntil(const std::function<bool()>& condition, int timeout_ms = 10000);

}  // namespace engine_test

#endif  // TESTS_ENGINE_SHARED_ENGINE_H_
