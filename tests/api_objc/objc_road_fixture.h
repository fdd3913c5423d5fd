// The Objective-C interface against the local test service: login, ID,
// message, push and conversation-list sides, with users alice, bob and
// carol and the group "@TGS#objc" (alice and bob). The test logs alice in
// through V2KEVManager and serves the main queue by hand. The engine is
// process-wide: every test runs in a process of its own (CTest runs them
// one by one).
#ifndef NEROVA_TESTS_API_OBJC_OBJC_ROAD_FIXTURE_H_
#define NEROVA_TESTS_API_OBJC_OBJC_ROAD_FIXTURE_H_

#import <Foundation/Foundation.h>
#include <gtest/gtest.h>

#include <Block.h>

#include <cstdint>
#include <memory>
#include <string>

#include "api/objc/V2KEVManager.h"
#include "platform/system/main_queue_poster.h"
#include "testing/server/id_service.h"
#include "testing/server/login_service.h"
#include "testing/server/message_push_service.h"
#include "testing/server/message_service.h"
#include "testing/server/recent_contact_service.h"
#include "testing/server/test_message.h"
#include "testing/server/test_service.h"
#include "testing/support/temp_dir.h"
#include "tests/api_objc/main_queue_drain.h"

namespace objc_road {

inline constexpr char kGroup[] = "@TGS#objc";

// One answer of an operation: how often, with what, and where it came.
struct Answer {
  int calls = 0;
  int code = -1;
  std::string text;
  bool on_main_queue = false;

  void Note(int answer_code, NSString* desc) {
    ++calls;
    code = answer_code;
    text = desc != nil ? [desc UTF8String] : "";
    on_main_queue = platform::MainQueuePoster::GetInstance()->RunsTasksOnCurrentThread();
  }
};

// The success and failure blocks of one operation that record into an
// Answer (copied with Block_copy, released with the holder).
class AnswerBlocks {
 public:
  explicit AnswerBlocks(std::shared_ptr<Answer> answer);
  ~AnswerBlocks();
  AnswerBlocks(const AnswerBlocks&) = delete;
  AnswerBlocks& operator=(const AnswerBlocks&) = delete;
  V2KEVSucc succ() const { return succ_; }
  V2KEVFail fail() const { return fail_; }

 private:
  V2KEVSucc succ_;
  V2KEVFail fail_;
};

class ObjcRoadTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Initialises the manager against the service and logs |user| in.
  void InitAndLogin(const std::string& user);
  nerova::testing::TestMessage C2CText(const std::string& from, const std::string& to, uint32_t time,
                                       const std::string& text) const;
  nerova::testing::TestMessage GroupText(const std::string& from, uint32_t time, const std::string& text) const;

  V2KEVManager* manager_ = nil;
  nerova::testing::TempDir home_;
  std::unique_ptr<nerova::testing::TestService> service_;
  std::unique_ptr<nerova::testing::LoginService> login_;
  std::unique_ptr<nerova::testing::IDService> ids_;
  std::unique_ptr<nerova::testing::MessageService> messages_;
  std::unique_ptr<nerova::testing::MessagePushService> pushes_;
  std::unique_ptr<nerova::testing::RecentContactService> contacts_;
  uint32_t now_ = 0;
};

}  // namespace objc_road

#endif  // NEROVA_TESTS_API_OBJC_OBJC_ROAD_FIXTURE_H_
