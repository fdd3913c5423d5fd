// The facade: one process-wide object whose calls reach the engine on its
// logic thread.
#include "core/engine/im_engine.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>

#include "platform/base/platform_thread.h"
#include "tests/engine/shared_engine.h"

namespace engine_test {
namespace {

TEST(IMEngineTest, ACallFromAnotherThreadIsAnsweredOnceOnTheLogicThread) {
  im::IMEngine* engine = im::IMEngine::GetInstance();
  ASSERT_EQ(engine, im::IMEngine::GetInstance());
  engine->ReleaseInstance();  // only logged: the engine cannot go

  std::atomic<int> answers{0};
  std::string thread;
  int32_t code = 0;
  // Before Init: answered 6013 with the default value, on the logic thread.
  engine->GetServerConfigUInt64("key", [&](int32_t c, const std::string&, const uint64_t& value) {
    thread = base::PlatformThread::GetName();
    code = c;
    EXPECT_EQ(value, 0u);
    ++answers;
    NotifyChanged();
  });
  ASSERT_TRUE(WaitUntil([&] { return answers.load() == 1; }));
  EXPECT_EQ(thread, "im_logic_thread");
  EXPECT_EQ(code, 6013);

  // The getters answer at once on the calling thread.
  EXPECT_EQ(engine->GetSDKVersion(), "7.4.4643");
  EXPECT_EQ(engine->GetLoginUserID(), "");
  EXPECT_EQ(engine->GetLoginStatus(), im::IMEngine::kLoginStatusUnLogined);
}

}  // namespace
}  // namespace engine_test
