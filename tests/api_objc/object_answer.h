// Waiting for one answer of a manager operation in the Objective-C road
// tests: the operation runs with blocks that record into an ObjectAnswer
// (the object the success block received, retained, or the failure's code
// and text), then the main queue is served until the answer came. Each run
// checks that the answer came once, after the method returned, on the main
// queue.
#ifndef NEROVA_TESTS_API_OBJC_OBJECT_ANSWER_H_
#define NEROVA_TESTS_API_OBJC_OBJECT_ANSWER_H_

#import <Foundation/Foundation.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "api/objc/V2KEVCallbacks.h"
#include "platform/system/main_queue_poster.h"
#include "tests/api_objc/main_queue_drain.h"

namespace objc_road {

struct ObjectAnswer {
  int calls = 0;
  int code = -1;
  std::string text;
  bool on_main_queue = false;
  id object = nil;

  ObjectAnswer() = default;
  ObjectAnswer(const ObjectAnswer&) = delete;
  ObjectAnswer& operator=(const ObjectAnswer&) = delete;
  ~ObjectAnswer() { [object release]; }

  void Note(int answer_code, NSString* desc, id value) {
    ++calls;
    code = answer_code;
    text = desc != nil ? [desc UTF8String] : "";
    [object release];
    object = [value retain];
    on_main_queue = platform::MainQueuePoster::GetInstance()->RunsTasksOnCurrentThread();
  }
};

typedef void (^ObjectSucc)(id object);

// |call| starts the operation with the blocks it is given.
inline std::shared_ptr<ObjectAnswer> RunObject(void (^call)(ObjectSucc succ, V2KEVFail fail)) {
  auto answer = std::make_shared<ObjectAnswer>();
  call(^(id value) { answer->Note(0, nil, value); },
       ^(int code, NSString* desc) { answer->Note(code, desc, nil); });
  EXPECT_EQ(answer->calls, 0) << "answered before the method returned";
  EXPECT_TRUE(nerova::testing::DrainMainQueueUntil([&] { return answer->calls > 0; }));
  nerova::testing::DrainMainQueue();
  EXPECT_EQ(answer->calls, 1);
  EXPECT_TRUE(answer->on_main_queue);
  return answer;
}

// The same for an operation whose success block takes nothing.
inline std::shared_ptr<ObjectAnswer> RunVoid(void (^call)(V2KEVSucc succ, V2KEVFail fail)) {
  return RunObject(^(ObjectSucc succ, V2KEVFail fail) {
    call(^{ succ(nil); }, fail);
  });
}

}  // namespace objc_road

#endif  // NEROVA_TESTS_API_OBJC_OBJECT_ANSWER_H_
