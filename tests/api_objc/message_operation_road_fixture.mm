#include "tests/api_objc/message_operation_road_fixture.h"

#include <Block.h>

#include <vector>

#include "api/objc/value/V2KEVMessage.h"
#include "api/objc/value/V2KEVTextElem.h"

namespace objc_road {

using nerova::testing::DrainMainQueueUntil;

void ListAnswer::Note(int answer_code, NSString* desc, NSArray* answer_list) {
  ++calls;
  code = answer_code;
  text = desc != nil ? [desc UTF8String] : "";
  [list release];
  list = [answer_list retain];
  on_main_queue = platform::MainQueuePoster::GetInstance()->RunsTasksOnCurrentThread();
}

ListAnswerBlocks::ListAnswerBlocks(std::shared_ptr<ListAnswer> answer) {
  void (^succ)(NSArray*) = ^(NSArray* list) {
    answer->Note(0, nil, list);
  };
  V2KEVFail fail = ^(int code, NSString* desc) {
    answer->Note(code, desc, nil);
  };
  succ_ = Block_copy(succ);
  fail_ = Block_copy(fail);
}

ListAnswerBlocks::~ListAnswerBlocks() {
  Block_release(succ_);
  Block_release(fail_);
}

void MessageOperationRoadTest::SetUp() {
  ObjcRoadTest::SetUp();
  revokes_ = std::make_unique<nerova::testing::RevokeService>(service_.get(), messages_.get(), pushes_.get());
  deletes_ = std::make_unique<nerova::testing::DeleteService>(service_.get(), messages_.get());
  modifies_ = std::make_unique<nerova::testing::ModifyService>(service_.get(), messages_.get(), pushes_.get());
  read_states_ = std::make_unique<nerova::testing::ReadStateService>(service_.get(), contacts_.get(), pushes_.get());
  receipts_ = std::make_unique<nerova::testing::ReceiptService>(service_.get(), messages_.get(), pushes_.get());
  searches_ = std::make_unique<nerova::testing::SearchService>(service_.get(), messages_.get());
  translations_ = std::make_unique<nerova::testing::TranslateService>(service_.get());
  extensions_ = std::make_unique<nerova::testing::ExtensionService>(service_.get(), messages_.get(), pushes_.get());
  reactions_ = std::make_unique<nerova::testing::ReactionService>(service_.get(), messages_.get(), pushes_.get());
}

void MessageOperationRoadTest::TearDown() {
  ObjcRoadTest::TearDown();
  reactions_.reset();
  extensions_.reset();
  translations_.reset();
  searches_.reset();
  receipts_.reset();
  read_states_.reset();
  modifies_.reset();
  deletes_.reset();
  revokes_.reset();
}

V2KEVMessage* MessageOperationRoadTest::SendText(NSString* text, NSString* user, NSString* group, bool need_receipt) {
  V2KEVMessage* message = [manager_ createTextMessage:text];
  [message setNeedReadReceipt:need_receipt ? YES : NO];
  auto answer = Await(^(V2KEVSucc succ, V2KEVFail fail) {
    [manager_ sendMessage:message receiver:user groupID:group priority:0 onlineUserOnly:NO offlinePushInfo:nil
                 progress:nil succ:succ fail:fail];
  });
  EXPECT_EQ(answer->code, 0) << answer->text;
  return message;
}

std::shared_ptr<Answer> MessageOperationRoadTest::Await(void (^start)(V2KEVSucc succ, V2KEVFail fail)) {
  auto answer = std::make_shared<Answer>();
  AnswerBlocks blocks(answer);
  start(blocks.succ(), blocks.fail());
  EXPECT_TRUE(DrainMainQueueUntil([&] { return answer->calls > 0; }));
  return answer;
}

std::shared_ptr<ListAnswer> MessageOperationRoadTest::AwaitList(
    void (^start)(void (^succ)(NSArray*), V2KEVFail fail)) {
  auto answer = std::make_shared<ListAnswer>();
  ListAnswerBlocks blocks(answer);
  start(blocks.succ(), blocks.fail());
  EXPECT_TRUE(DrainMainQueueUntil([&] { return answer->calls > 0; }));
  return answer;
}

std::vector<std::string> TextsOf(NSArray* messages) {
  std::vector<std::string> texts;
  for (V2KEVMessage* message in messages) {
    NSString* text = [[message textElem] text];
    texts.push_back(text != nil ? [text UTF8String] : "");
  }
  return texts;
}

}  // namespace objc_road
