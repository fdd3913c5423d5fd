// The message operations of V2KEVManager against the local test service:
// ObjcRoadTest with the service's revoke, delete, modify, read-state,
// receipt, search and translation sides, and helpers that send a message
// through the interface and wait for the answers of list operations.
#ifndef NEROVA_TESTS_API_OBJC_MESSAGE_OPERATION_ROAD_FIXTURE_H_
#define NEROVA_TESTS_API_OBJC_MESSAGE_OPERATION_ROAD_FIXTURE_H_

#import <Foundation/Foundation.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "api/objc/V2KEVManager+Message.h"
#include "testing/server/delete_service.h"
#include "testing/server/extension_service.h"
#include "testing/server/modify_service.h"
#include "testing/server/reaction_service.h"
#include "testing/server/read_state_service.h"
#include "testing/server/receipt_service.h"
#include "testing/server/revoke_service.h"
#include "testing/server/search_service.h"
#include "testing/server/translate_service.h"
#include "tests/api_objc/objc_road_fixture.h"

namespace objc_road {

// One answer of an operation whose success block takes an array.
struct ListAnswer {
  int calls = 0;
  int code = -1;
  std::string text;
  NSArray* list = nil;  // retained
  bool on_main_queue = false;

  ~ListAnswer() { [list release]; }
  void Note(int answer_code, NSString* desc, NSArray* answer_list);
};

// The success (array) and failure blocks that record into a ListAnswer.
class ListAnswerBlocks {
 public:
  explicit ListAnswerBlocks(std::shared_ptr<ListAnswer> answer);
  ~ListAnswerBlocks();
  ListAnswerBlocks(const ListAnswerBlocks&) = delete;
  ListAnswerBlocks& operator=(const ListAnswerBlocks&) = delete;
  void (^succ() const)(NSArray*) { return succ_; }
  V2KEVFail fail() const { return fail_; }

 private:
  void (^succ_)(NSArray*);
  V2KEVFail fail_;
};

class MessageOperationRoadTest : public ObjcRoadTest {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Sends |text| from the logged-in user to |user| (or |group|) and waits
  // for the success; the sent message.
  V2KEVMessage* SendText(NSString* text, NSString* user, NSString* group, bool need_receipt = false);
  // Waits for one answer of a plain operation started by |start|.
  std::shared_ptr<Answer> Await(void (^start)(V2KEVSucc succ, V2KEVFail fail));
  // Waits for one answer of a list operation started by |start|.
  std::shared_ptr<ListAnswer> AwaitList(void (^start)(void (^succ)(NSArray*), V2KEVFail fail));

  std::unique_ptr<nerova::testing::RevokeService> revokes_;
  std::unique_ptr<nerova::testing::DeleteService> deletes_;
  std::unique_ptr<nerova::testing::ModifyService> modifies_;
  std::unique_ptr<nerova::testing::ReadStateService> read_states_;
  std::unique_ptr<nerova::testing::ReceiptService> receipts_;
  std::unique_ptr<nerova::testing::SearchService> searches_;
  std::unique_ptr<nerova::testing::TranslateService> translations_;
  std::unique_ptr<nerova::testing::ExtensionService> extensions_;
  std::unique_ptr<nerova::testing::ReactionService> reactions_;
};

// The texts of the messages' first text elements, in order.
std::vector<std::string> TextsOf(NSArray* messages);

}  // namespace objc_road

#endif  // NEROVA_TESTS_API_OBJC_MESSAGE_OPERATION_ROAD_FIXTURE_H_
