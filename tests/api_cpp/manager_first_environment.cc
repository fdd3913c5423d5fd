// The engine takes its feature modules when it is first built, and the
// interface's manager installs them on its first GetInstance. Several tests
// here drive the engine observer or the engine itself directly, which builds
// the engine; when such a test ran first in a process, the later manager
// tests found no conversation or group module (7012). The manager is
// therefore taken once before any test, as an app takes it before anything
// else, so the tests pass whether each runs alone or all run in one process.
#include <gtest/gtest.h>

#include <nerova/V2KEVManager.h>

namespace {

class ManagerFirstEnvironment : public ::testing::Environment {
 public:
  void SetUp() override { V2KEVManager::GetInstance(); }
};

[[maybe_unused]] ::testing::Environment* const kManagerFirst =
    ::testing::AddGlobalTestEnvironment(new ManagerFirstEnvironment());

}  // namespace
