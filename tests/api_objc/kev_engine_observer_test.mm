// KEVEngineObserver on its own: the set-style listener among added ones, the
// table changes taking effect on the main queue in order with the events,
// the log block, the signaling presence function, and blocks that outlive
// the observer.
#import <Foundation/Foundation.h>
#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "api/objc/KEVEngineObserver.h"
#include "api/objc/V2KEVSDKListener.h"
#include "tests/api_objc/main_queue_drain.h"

@interface CountingListener : NSObject <V2KEVSDKListener> {
 @public
  int connecting;
}
@end

@implementation CountingListener
- (void)onConnecting {
  ++connecting;
}
@end

namespace {

using nerova::testing::DrainMainQueue;

TEST(KEVEngineObserverTest, SetReplacesOnlyTheSetListener) {
  auto observer = std::make_shared<KEVEngineObserver>();
  CountingListener* a = [[[CountingListener alloc] init] autorelease];
  CountingListener* b = [[[CountingListener alloc] init] autorelease];
  CountingListener* c = [[[CountingListener alloc] init] autorelease];
  observer->SetSDKListener(a);
  observer->AddSDKListener(c);
  observer->SetSDKListener(b);
  observer->AddSDKListener(nil);  // ignored
  EXPECT_EQ(observer->SDKListenerCount(), 0u);  // nothing before the main queue runs
  DrainMainQueue();
  observer->OnConnecting();
  DrainMainQueue();
  EXPECT_EQ(a->connecting, 0);
  EXPECT_EQ(b->connecting, 1);
  EXPECT_EQ(c->connecting, 1);
  observer->SetSDKListener(nil);  // clears only the set-style listener
  DrainMainQueue();
  EXPECT_EQ(observer->SDKListenerCount(), 1u);
}

TEST(KEVEngineObserverTest, ChangesKeepTheirOrderWithEvents) {
  auto observer = std::make_shared<KEVEngineObserver>();
  CountingListener* l = [[[CountingListener alloc] init] autorelease];
  observer->OnConnecting();  // posted before the add: does not reach it
  observer->AddSDKListener(l);
  observer->OnConnecting();
  observer->RemoveSDKListener(l);
  observer->OnConnecting();  // posted after the remove
  DrainMainQueue();
  EXPECT_EQ(l->connecting, 1);
}

TEST(KEVEngineObserverTest, LogBlockAndSignalingPresenceRunOnTheMainQueue) {
  auto observer = std::make_shared<KEVEngineObserver>();
  auto lines = std::make_shared<std::vector<std::pair<long, std::string>>>();
  observer->SetLogListener(^(NSInteger level, NSString* log) {
    lines->emplace_back(static_cast<long>(level), log != nil ? [log UTF8String] : "(nil)");
  });
  std::vector<bool> presence;
  observer->SetSignalingPresenceCallback([&presence](bool present) { presence.push_back(present); });

  std::thread worker([&] { observer->OnLog(6, "an error line"); });
  worker.join();
  EXPECT_TRUE(lines->empty());
  CountingListener* s = [[[CountingListener alloc] init] autorelease];
  observer->AddSignalingListener(s);
  observer->AddSignalingListener(s);  // already present: still reported
  observer->RemoveSignalingListener(s);
  DrainMainQueue();
  ASSERT_EQ(lines->size(), 1u);
  EXPECT_EQ((*lines)[0], std::make_pair(6L, std::string("an error line")));
  EXPECT_EQ(presence, (std::vector<bool>{true, true, false}));
  observer->SetLogListener(nil);
}

TEST(KEVEngineObserverTest, LogBlockReplacedWhileItRunsFinishesItsCall) {
  // The app sets a new log block (a second initSDK) from its own thread while
  // the main queue is inside the old one: the old block must stay alive until
  // its call returns.
  auto observer = std::make_shared<KEVEngineObserver>();
  std::promise<void> entered;
  std::promise<void> replaced;
  std::future<void> replaced_done = replaced.get_future();
  auto* entered_ptr = &entered;
  auto* replaced_ptr = &replaced_done;
  auto seen = std::make_shared<std::vector<std::string>>();
  observer->SetLogListener(^(NSInteger, NSString* log) {
    entered_ptr->set_value();
    replaced_ptr->wait_for(std::chrono::seconds(30));
    seen->push_back([log UTF8String]);  // reads what the block captured
  });
  observer->OnLog(4, "first line");
  std::thread app([&] {
    entered.get_future().wait();
    observer->SetLogListener(^(NSInteger, NSString*) {
    });
    replaced.set_value();
  });
  DrainMainQueue();
  app.join();
  EXPECT_EQ(*seen, std::vector<std::string>{"first line"});
  observer->SetLogListener(nil);
}

TEST(KEVEngineObserverTest, BlocksPostedBeforeTheObserverIsGoneDoNothing) {
  CountingListener* l = [[[CountingListener alloc] init] autorelease];
  auto observer = std::make_shared<KEVEngineObserver>();
  observer->AddSDKListener(l);
  DrainMainQueue();
  observer->OnConnecting();
  observer->OnConnectionClosed();
  observer.reset();
  DrainMainQueue();
  EXPECT_EQ(l->connecting, 0);
}

}  // namespace
