// The test binary's main: every test runs inside an autorelease pool, and the
// main queue is served by hand (manual mode), so a test decides when queued
// blocks run and on which thread.
#import <Foundation/Foundation.h>
#include <gtest/gtest.h>

#include "platform/system/main_queue_poster.h"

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
  ::testing::InitGoogleTest(&argc, argv);
  ::testing::UnitTest::GetInstance()->listeners().Append(new PoolPerTest());
  int result = RUN_ALL_TESTS();
  [pool release];
  return result;
}
