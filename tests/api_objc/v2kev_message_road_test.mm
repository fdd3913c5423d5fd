// Messages through V2KEVManager against the local test service: sends of
// every kind that needs no upload, to a user and to a group, the message's
// state right after the call and after its answer on the main queue, a
// failed send, targeted group sends, and received messages reaching the
// simple listeners before the advanced ones.
#include <Block.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "api/objc/V2KEVManager+Message.h"
#include "api/objc/holder/KEVMessage.h"
#include "api/objc/listener/V2KEVAdvancedMsgListener.h"
#include "api/objc/listener/V2KEVSimpleMsgListener.h"
#include "api/objc/value/V2KEVGroupMemberInfo.h"
#include "api/objc/value/V2KEVImage.h"
#include "api/objc/value/V2KEVImageElem.h"
#include "api/objc/value/V2KEVMessage.h"
#include "api/objc/value/V2KEVTextElem.h"
#include "api/objc/value/V2KEVUserInfo.h"
#include "tests/api_objc/objc_road_fixture.h"

// Records what arrives, in order, and whether each call ran on the main
// queue.
@interface Inbox : NSObject <V2KEVSimpleMsgListener, V2KEVAdvancedMsgListener> {
 @public
  std::vector<std::string> calls;
  bool off_main_queue;
}
@end

@implementation Inbox
- (void)note:(NSString*)line {
  if (!platform::MainQueuePoster::GetInstance()->RunsTasksOnCurrentThread()) off_main_queue = true;
  calls.push_back([line UTF8String]);
}
- (void)onRecvC2CTextMessage:(NSString*)msgID sender:(V2KEVUserInfo*)info text:(NSString*)text {
  [self note:[NSString stringWithFormat:@"simple %@: %@", [info userID], text]];
}
- (void)onRecvGroupTextMessage:(NSString*)msgID
                       groupID:(NSString*)groupID
                        sender:(V2KEVGroupMemberInfo*)info
                          text:(NSString*)text {
  [self note:[NSString stringWithFormat:@"simple %@ in %@: %@", [info userID], groupID, text]];
}
- (void)onRecvNewMessage:(V2KEVMessage*)msg {
  [self note:[NSString stringWithFormat:@"advanced %@ %@: %@", [msg sender], [msg groupID] ?: [msg userID],
                                        [[msg textElem] text]]];
}
@end

namespace objc_road {
namespace {

using nerova::testing::DrainMainQueueUntil;

class V2KEVMessageRoadTest : public ObjcRoadTest {};

TEST_F(V2KEVMessageRoadTest, ReceivedMessagesReachSimpleThenAdvancedListeners) {
  Inbox* inbox = [[[Inbox alloc] init] autorelease];
  [manager_ addSimpleMsgListener:inbox];
  [manager_ addAdvancedMsgListener:inbox];
  Inbox* freed = [[Inbox alloc] init];
  [manager_ addSimpleMsgListener:freed];
  [manager_ addAdvancedMsgListener:freed];
  ASSERT_NO_FATAL_FAILURE(InitAndLogin("alice"));
  [freed release];  // freed while registered: never called

  pushes_->DeliverC2C(C2CText("bob", "alice", now_, "hello alice"));
  ASSERT_TRUE(DrainMainQueueUntil([&] { return inbox->calls.size() >= 2; }));
  pushes_->DeliverGroup(GroupText("bob", now_ + 1, "hello group"), {"alice", "bob"});
  ASSERT_TRUE(DrainMainQueueUntil([&] { return inbox->calls.size() >= 4; }));
  EXPECT_EQ(inbox->calls, (std::vector<std::string>{"simple bob: hello alice", "advanced bob bob: hello alice",
                                                    "simple bob in @TGS#objc: hello group",
                                                    "advanced bob @TGS#objc: hello group"}));
  EXPECT_FALSE(inbox->off_main_queue);

  // A removed listener hears nothing more.
  [manager_ removeSimpleMsgListener:inbox];
  [manager_ removeAdvancedMsgListener:inbox];
  pushes_->DeliverC2C(C2CText("carol", "alice", now_ + 2, "unheard"));
  ASSERT_TRUE(pushes_->WaitForAcks(3, std::chrono::seconds(30)));
  nerova::testing::DrainMainQueue();
  EXPECT_EQ(inbox->calls.size(), 4u);
}

TEST_F(V2KEVMessageRoadTest, SendsOfEveryKindToAUserAndAGroup) {
  ASSERT_NO_FATAL_FAILURE(InitAndLogin("alice"));
  NSData* data = [@"custom" dataUsingEncoding:NSUTF8StringEncoding];
  V2KEVMessage* sent_text = [manager_ createTextMessage:@"to forward"];
  struct {
    V2KEVMessage* message;
    NSString* receiver;
    NSString* group;
  } cases[] = {
      {[manager_ createTextMessage:@"hi bob"], @"bob", nil},
      {[manager_ createCustomMessage:data desc:@"d" extension:@"e"], @"bob", nil},
      {[manager_ createLocationMessage:@"here" longitude:8.5 latitude:47.3], @"bob", nil},
      {[manager_ createFaceMessage:2 data:data], @"bob", nil},
      {sent_text, nil, [NSString stringWithUTF8String:kGroup]},
      {[manager_ createTextAtMessage:@"@bob" atUserList:[NSMutableArray arrayWithObject:@"bob"]], nil,
       [NSString stringWithUTF8String:kGroup]},
  };
  for (const auto& c : cases) {
    ASSERT_NE(c.message, nil);
    auto answer = std::make_shared<Answer>();
    AnswerBlocks blocks(answer);
    NSString* message_id = [manager_ sendMessage:c.message
                                        receiver:c.receiver
                                         groupID:c.group
                                        priority:V2KEV_PRIORITY_HIGH
                                  onlineUserOnly:NO
                                 offlinePushInfo:nil
                                        progress:nil
                                            succ:blocks.succ()
                                            fail:blocks.fail()];
    // At once: the engine's key and status 1, read by the login user.
    EXPECT_GT([message_id length], 0u);
    EXPECT_TRUE([[c.message msgID] isEqualToString:message_id]);
    EXPECT_EQ([c.message status], V2KEV_MSG_STATUS_SENDING);
    EXPECT_TRUE([[c.message sender] isEqualToString:@"alice"]);
    EXPECT_TRUE([[c.message getMessage] isRead]);
    EXPECT_EQ(answer->calls, 0);
    ASSERT_TRUE(DrainMainQueueUntil([&] { return answer->calls > 0; }));
    EXPECT_EQ(answer->code, 0) << answer->text;
    EXPECT_TRUE(answer->on_main_queue);
    EXPECT_EQ([c.message status], V2KEV_MSG_STATUS_SEND_SUCC);
    // Only a group send takes the priority.
    EXPECT_EQ([c.message priority], c.group != nil ? V2KEV_PRIORITY_HIGH : V2KEV_PRIORITY_NORMAL);
  }
  EXPECT_GT([cases[4].message seq], 0u);  // a group message gets the group's sequence

  // A sent message can be forwarded and merged, and the results sent too.
  V2KEVMessage* forward = [manager_ createForwardMessage:sent_text];
  V2KEVMessage* merged = [manager_ createMergerMessage:[NSArray arrayWithObject:sent_text]
                                                 title:@"chat"
                                          abstractList:[NSArray arrayWithObject:@"alice: to forward"]
                                        compatibleText:@"update to see"];
  for (V2KEVMessage* message : {forward, merged}) {
    ASSERT_NE(message, nil);
    auto answer = std::make_shared<Answer>();
    AnswerBlocks blocks(answer);
    [manager_ sendMessage:message receiver:@"bob" groupID:nil priority:0 onlineUserOnly:NO offlinePushInfo:nil
                 progress:nil succ:blocks.succ() fail:blocks.fail()];
    ASSERT_TRUE(DrainMainQueueUntil([&] { return answer->calls > 0; }));
    EXPECT_EQ(answer->code, 0) << answer->text;
  }

  // The simple sends answer the same way.
  auto simple = std::make_shared<Answer>();
  AnswerBlocks simple_blocks(simple);
  NSString* simple_id = [manager_ sendGroupTextMessage:@"simple"
                                                    to:[NSString stringWithUTF8String:kGroup]
                                              priority:V2KEV_PRIORITY_LOW
                                                  succ:simple_blocks.succ()
                                                  fail:simple_blocks.fail()];
  EXPECT_GT([simple_id length], 0u);
  ASSERT_TRUE(DrainMainQueueUntil([&] { return simple->calls > 0; }));
  EXPECT_EQ(simple->code, 0) << simple->text;
  auto custom = std::make_shared<Answer>();
  AnswerBlocks custom_blocks(custom);
  // Empty custom data is sent.
  EXPECT_NE([manager_ sendC2CCustomMessage:[NSData data] to:@"bob" succ:custom_blocks.succ()
                                      fail:custom_blocks.fail()],
            nil);
  ASSERT_TRUE(DrainMainQueueUntil([&] { return custom->calls > 0; }));
  EXPECT_EQ(custom->code, 0) << custom->text;
}

TEST_F(V2KEVMessageRoadTest, TargetedGroupSendAndAFailedSend) {
  ASSERT_NO_FATAL_FAILURE(InitAndLogin("alice"));
  NSString* group = [NSString stringWithUTF8String:kGroup];
  // Receiver and group: a targeted message for that member alone.
  V2KEVMessage* targeted = [manager_ createTextMessage:@"just bob"];
  auto answer = std::make_shared<Answer>();
  AnswerBlocks blocks(answer);
  [manager_ sendMessage:targeted receiver:@"bob" groupID:group priority:0 onlineUserOnly:NO offlinePushInfo:nil
               progress:nil succ:blocks.succ() fail:blocks.fail()];
  EXPECT_TRUE([[[targeted getMessage] targetGroupMemberList] isEqualToArray:[NSArray arrayWithObject:@"bob"]]);
  ASSERT_TRUE(DrainMainQueueUntil([&] { return answer->calls > 0; }));
  EXPECT_EQ(answer->code, 0) << answer->text;

  // A receiver with an @ message and no target list is refused at once.
  V2KEVMessage* at = [manager_ createTextAtMessage:@"@all" atUserList:[NSMutableArray arrayWithObject:@"bob"]];
  auto refused = std::make_shared<Answer>();
  AnswerBlocks refused_blocks(refused);
  EXPECT_EQ([manager_ sendMessage:at receiver:@"bob" groupID:group priority:0 onlineUserOnly:NO offlinePushInfo:nil
                         progress:nil succ:refused_blocks.succ() fail:refused_blocks.fail()],
            nil);
  EXPECT_EQ(refused->calls, 1);
  EXPECT_EQ(refused->code, 6017);
  EXPECT_EQ(refused->text, "targeted group message does not support group @ message");
  EXPECT_FALSE(refused->on_main_queue);

  // The server refuses: the message is in status 3 before the block runs.
  messages_->SetSendFailure(20003, "blocked by the server");
  V2KEVMessage* failing = [manager_ createTextMessage:@"refused"];
  auto failed = std::make_shared<Answer>();
  __block NSInteger status_in_block = -1;
  V2KEVFail fail = ^(int code, NSString* desc) {
    status_in_block = [failing status];
    failed->Note(code, desc);
  };
  V2KEVFail copied = Block_copy(fail);
  [manager_ sendMessage:failing receiver:@"bob" groupID:nil priority:0 onlineUserOnly:NO offlinePushInfo:nil
               progress:nil succ:nil fail:copied];
  ASSERT_TRUE(DrainMainQueueUntil([&] { return failed->calls > 0; }));
  Block_release(copied);
  EXPECT_EQ(failed->code, 20003);
  EXPECT_EQ(failed->text, "blocked by the server");
  EXPECT_EQ(status_in_block, V2KEV_MSG_STATUS_SEND_FAIL);
  EXPECT_TRUE(failed->on_main_queue);
}

TEST_F(V2KEVMessageRoadTest, AnImageUploadsWithProgressOnTheMainQueue) {
  ASSERT_NO_FATAL_FAILURE(InitAndLogin("alice"));
  const std::string path = home_.Child("photo.png");
  FILE* file = std::fopen(path.c_str(), "wb");
  ASSERT_NE(file, nullptr);
  const std::string bytes(40000, 'p');
  std::fwrite(bytes.data(), 1, bytes.size(), file);
  std::fclose(file);
  V2KEVMessage* image = [manager_ createImageMessage:[NSString stringWithUTF8String:path.c_str()]];
  ASSERT_NE(image, nil);
  EXPECT_EQ([[[image imageElem] imageList] count], 0u);  // nothing uploaded yet

  auto answer = std::make_shared<Answer>();
  AnswerBlocks blocks(answer);
  auto percents = std::make_shared<std::vector<uint32_t>>();
  auto progress_off_main = std::make_shared<bool>(false);
  V2KEVProgress progress = ^(uint32_t percent) {
    percents->push_back(percent);
    if (!platform::MainQueuePoster::GetInstance()->RunsTasksOnCurrentThread()) *progress_off_main = true;
  };
  V2KEVProgress copied = Block_copy(progress);
  [manager_ sendMessage:image receiver:@"bob" groupID:nil priority:0 onlineUserOnly:NO offlinePushInfo:nil
               progress:copied succ:blocks.succ() fail:blocks.fail()];
  ASSERT_TRUE(DrainMainQueueUntil([&] { return answer->calls > 0; }));
  Block_release(copied);
  ASSERT_EQ(answer->code, 0) << answer->text;
  ASSERT_FALSE(percents->empty());
  EXPECT_FALSE(*progress_off_main);
  for (uint32_t percent : *percents) EXPECT_LE(percent, 100u);
  EXPECT_EQ(percents->back(), 100u);
  // The message took over the uploaded picture: its original has a URL now.
  NSArray* pictures = [[image imageElem] imageList];
  ASSERT_GE([pictures count], 1u);
  EXPECT_EQ([(V2KEVImage*)[pictures objectAtIndex:0] type], 1);
  EXPECT_GT([[(V2KEVImage*)[pictures objectAtIndex:0] url] length], 0u);
}

TEST_F(V2KEVMessageRoadTest, BeforeInitTheSendFailsOnTheMainQueue) {
  auto answer = std::make_shared<Answer>();
  AnswerBlocks blocks(answer);
  V2KEVMessage* message = [manager_ createTextMessage:@"early"];
  [manager_ sendMessage:message receiver:@"bob" groupID:nil priority:0 onlineUserOnly:NO offlinePushInfo:nil
               progress:nil succ:blocks.succ() fail:blocks.fail()];
  EXPECT_EQ(answer->calls, 0);
  ASSERT_TRUE(DrainMainQueueUntil([&] { return answer->calls > 0; }));
  EXPECT_EQ(answer->code, 6013);
  EXPECT_TRUE(answer->on_main_queue);
  EXPECT_EQ([message status], V2KEV_MSG_STATUS_SEND_FAIL);
}

}  // namespace
}  // namespace objc_road
