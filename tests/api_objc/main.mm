// The test binary's main: every test runs inside an autorelease pool, and the
// main queue is served by hand (manual mode), so a test decides when queued
// blocks run and on which thread.
#import <Foundation/Foundation.h>
#include <gtest/gtest.h>

#include "api/objc/V2KEVManager.h"
#include "platform/system/main_queue_poster.h"

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#include <sanitizer/lsan_interface.h>
#define NEROVA_HAS_LSAN 1
#endif
#endif

#ifdef NEROVA_HAS_LSAN
// Built into the binary so that they hold in every run, CTest's test listing
// included. One-time allocations of the Objective-C runtime and of GNUstep
// base live until the process ends. The runtime's own frames are on the stack
// only while it loads classes or runs a class's +initialize (its message
// lookup returns before the method runs), so "libobjc.so" covers those
// set-ups and never an object that our code allocates; GNUstep adds class
// behaviours at start-up. The stacks are complete only without the fast
// unwinder (the runtime is built without frame pointers).
extern "C" const char* __lsan_default_suppressions() {
  return "leak:libobjc.so\n"
         "leak:GSObjCAddClassBehavior\n";
}
extern "C" const char* __asan_default_options() { return "fast_unwind_on_malloc=0"; }
#endif

namespace {

class PoolPerTest : public ::testing::EmptyTestEventListener {
 public:
  void OnTestStart(const ::testing::TestInfo&) override { pool_ = [[NSAutoreleasePool alloc] init]; }
  void OnTestEnd(const ::testing::TestInfo&) override {
    platform::MainQueuePoster::GetInstance()->RunUntilIdle();
    [pool_ release];
    pool_ = nil;
  }

 private:
  NSAutoreleasePool* pool_ = nil;
};

}  // namespace

int main(int argc, char** argv) {
  NSAutoreleasePool* pool = [[NSAutoreleasePool alloc] init];
  platform::MainQueuePoster::GetInstance()->SetManualMode(true);
#ifdef NEROVA_HAS_LSAN
  // GNUstep builds its user defaults and process facts once and keeps them
  // where LeakSanitizer cannot see them; they are made here, unwatched, so
  // that only allocations of the tests remain under watch.
  __lsan_disable();
  [NSUserDefaults standardUserDefaults];
  __lsan_enable();
#endif
  ::testing::InitGoogleTest(&argc, argv);
  // The manager installs the engine's feature modules, which the engine takes
  // when it is first built; tests that drive the engine or an observer of
  // their own build it too. Taken first, as an app takes it, so that a road
  // test finds its conversation, group and relationship modules whichever
  // test ran before it in this process.
  [V2KEVManager sharedInstance];
  ::testing::UnitTest::GetInstance()->listeners().Append(new PoolPerTest());
  int result = RUN_ALL_TESTS();
  [pool release];
  return result;
}

#undef NEROVA_HAS_LSAN
