// Every message operation whose arguments pass reaches the engine: before
// initialisation each answers exactly once, after the method has returned,
// on the main queue, with the engine's 6013 "not initialized" through its
// failure (or completion) block.
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "api/objc/V2KEVManager+Message.h"
#include "api/objc/holder/KEVMessage.h"
#include "api/objc/holder/KEVSoundElem.h"
#include "api/objc/value/V2KEVImage.h"
#include "api/objc/value/V2KEVMessage.h"
#include "api/objc/value/V2KEVMessageExtension.h"
#include "api/objc/value/V2KEVMessageListGetOption.h"
#include "api/objc/value/V2KEVMessageSearchParam.h"
#include "api/objc/value/V2KEVSoundElem.h"
#include "tests/api_objc/message_operation_road_fixture.h"

namespace objc_road {
namespace {

using nerova::testing::DrainMainQueueUntil;

class V2KEVMessageOperationBeforeInitTest : public MessageOperationRoadTest {};

TEST_F(V2KEVMessageOperationBeforeInitTest, EveryOperationAnswersTheEnginesRefusalOnTheMainQueue) {
  V2KEVMessage* message = [manager_ createTextMessage:@"text"];
  [[message getMessage] setNativeStatus:V2KEV_MSG_STATUS_SEND_SUCC];
  V2KEVMessage* own_group = [manager_ createTextMessage:@"group"];
  KEVMessage* holder = [own_group getMessage];
  [holder setNativeMessageType:2];
  [holder setGroupID:@"@TGS#g"];
  [holder setIsSelf:YES];
  [holder setNativeStatus:V2KEV_MSG_STATUS_SEND_SUCC];
  [holder setNeedReadReceipt:YES];
  [holder setReceiptUnreadCount:1];
  V2KEVMessageListGetOption* option = [[[V2KEVMessageListGetOption alloc] init] autorelease];
  [option setGroupID:@"@TGS#g"];
  [option setCount:5];
  V2KEVMessageSearchParam* search = [[[V2KEVMessageSearchParam alloc] init] autorelease];
  [search setKeywordList:[NSArray arrayWithObject:@"k"]];
  V2KEVMessageExtension* extension = [[[V2KEVMessageExtension alloc] init] autorelease];
  [extension setExtensionKey:@"k"];
  NSArray* one = [NSArray arrayWithObject:message];
  NSArray* bob = [NSArray arrayWithObject:@"bob"];
  V2KEVImage* image = [[[V2KEVImage alloc] init] autorelease];
  KEVSoundElem* sound_holder = [[[KEVSoundElem alloc] init] autorelease];
  [sound_holder setUrl:@"http://127.0.0.1/s.amr"];
  V2KEVSoundElem* sound = [[[V2KEVSoundElem alloc] initWithElement:sound_holder] autorelease];
  NSString* path = [NSString stringWithUTF8String:home_.Child("download").c_str()];

  struct {
    const char* what;
    void (^call)(V2KEVFail fail);
  } cases[] = {
      {"c2c history", ^(V2KEVFail f) { [manager_ getC2CHistoryMessageList:@"bob" count:5 lastMsg:nil succ:nil fail:f]; }},
      {"group history",
       ^(V2KEVFail f) { [manager_ getGroupHistoryMessageList:@"@TGS#g" count:5 lastMsg:message succ:nil fail:f]; }},
      {"history by option", ^(V2KEVFail f) { [manager_ getHistoryMessageList:option succ:nil fail:f]; }},
      {"revoke", ^(V2KEVFail f) { [manager_ revokeMessage:message succ:nil fail:f]; }},
      {"mark c2c", ^(V2KEVFail f) { [manager_ markC2CMessageAsRead:@"bob" succ:nil fail:f]; }},
      {"mark groups", ^(V2KEVFail f) { [manager_ markGroupMessageAsRead:nil succ:nil fail:f]; }},
      {"mark all", ^(V2KEVFail f) { [manager_ markAllMessageAsRead:nil fail:f]; }},
      {"delete local", ^(V2KEVFail f) { [manager_ deleteMessageFromLocalStorage:message succ:nil fail:f]; }},
      {"delete cloud", ^(V2KEVFail f) { [manager_ deleteMessages:one succ:nil fail:f]; }},
      {"clear c2c", ^(V2KEVFail f) { [manager_ clearC2CHistoryMessage:@"bob" succ:nil fail:f]; }},
      {"clear group", ^(V2KEVFail f) { [manager_ clearGroupHistoryMessage:@"@TGS#g" succ:nil fail:f]; }},
      {"insert", ^(V2KEVFail f) {
         [manager_ insertGroupMessageToLocalStorage:[manager_ createTextMessage:@"i"] to:@"@TGS#g" sender:@"bob"
                                               succ:nil fail:f];
       }},
      {"find", ^(V2KEVFail f) { [manager_ findMessages:[NSArray arrayWithObject:@"1-2-3"] succ:nil fail:f]; }},
      {"local search", ^(V2KEVFail f) { [manager_ searchLocalMessages:search succ:nil fail:f]; }},
      {"cloud search", ^(V2KEVFail f) { [manager_ searchCloudMessages:search succ:nil fail:f]; }},
      {"send receipts", ^(V2KEVFail f) {
         V2KEVMessage* received = [manager_ createTextMessage:@"r"];
         [[received getMessage] setIsSelf:NO];
         [received setNeedReadReceipt:YES];
         [manager_ sendMessageReadReceipts:[NSArray arrayWithObject:received] succ:nil fail:f];
       }},
      {"group receipts",
       ^(V2KEVFail f) { [manager_ getGroupMessageReadReceipts:[NSArray arrayWithObject:own_group] succ:nil fail:f]; }},
      {"read members",
       ^(V2KEVFail f) { [manager_ getGroupMessageReadMemberList:own_group filter:1 nextSeq:0 count:10 succ:nil fail:f]; }},
      {"set extensions", ^(V2KEVFail f) {
         [manager_ setMessageExtensions:message extensions:[NSArray arrayWithObject:extension] succ:nil fail:f];
       }},
      {"get extensions", ^(V2KEVFail f) { [manager_ getMessageExtensions:message succ:nil fail:f]; }},
      {"delete extensions", ^(V2KEVFail f) { [manager_ deleteMessageExtensions:message keys:nil succ:nil fail:f]; }},
      {"add reaction", ^(V2KEVFail f) { [manager_ addMessageReaction:message reactionID:@"r" succ:nil fail:f]; }},
      {"remove reaction", ^(V2KEVFail f) { [manager_ removeMessageReaction:message reactionID:@"r" succ:nil fail:f]; }},
      {"reactions",
       ^(V2KEVFail f) { [manager_ getMessageReactions:one maxUserCountPerReaction:2 succ:nil fail:f]; }},
      {"reaction users", ^(V2KEVFail f) {
         [manager_ getAllUserListOfMessageReaction:message reactionID:@"r" nextSeq:0 count:5 succ:nil fail:f];
       }},
      {"set c2c option", ^(V2KEVFail f) { [manager_ setC2CReceiveMessageOpt:bob opt:2 succ:nil fail:f]; }},
      {"get c2c option", ^(V2KEVFail f) { [manager_ getC2CReceiveMessageOpt:bob succ:nil fail:f]; }},
      {"set group option", ^(V2KEVFail f) { [manager_ setGroupReceiveMessageOpt:@"@TGS#g" opt:1 succ:nil fail:f]; }},
      {"set all option, daily", ^(V2KEVFail f) {
         [manager_ setAllReceiveMessageOpt:2 startHour:22 startMinute:0 startSecond:0 duration:3600 succ:nil fail:f];
       }},
      {"set all option, once",
       ^(V2KEVFail f) { [manager_ setAllReceiveMessageOpt:0 startTimeStamp:1 duration:60 succ:nil fail:f]; }},
      {"get all option", ^(V2KEVFail f) { [manager_ getAllReceiveMessageOpt:nil fail:f]; }},
      {"image download", ^(V2KEVFail f) { [image downloadImage:path progress:nil succ:nil fail:f]; }},
      {"translate", ^(V2KEVFail f) {
         V2KEVFail kept = f;
         [manager_ translateText:bob sourceLanguage:nil targetLanguage:@"en"
                      completion:^(int code, NSString* desc, NSDictionary*) {
                        kept(code, desc);
                      }];
       }},
      {"modify", ^(V2KEVFail f) {
         V2KEVFail kept = f;
         [manager_ modifyMessage:message
                      completion:^(int code, NSString* desc, V2KEVMessage*) {
                        kept(code, desc);
                      }];
       }},
      {"speech to text", ^(V2KEVFail f) {
         V2KEVFail kept = f;
         [sound convertVoiceToText:@"en"
                        completion:^(int code, NSString* desc, NSString*) {
                          kept(code, desc);
                        }];
       }},
  };
  for (const auto& c : cases) {
    auto answer = std::make_shared<Answer>();
    AnswerBlocks blocks(answer);
    c.call(blocks.fail());
    EXPECT_EQ(answer->calls, 0) << c.what;  // not before the method returned
    ASSERT_TRUE(DrainMainQueueUntil([&] { return answer->calls > 0; })) << c.what;
    nerova::testing::DrainMainQueue();
    EXPECT_EQ(answer->calls, 1) << c.what;
    EXPECT_EQ(answer->code, 6013) << c.what;
    EXPECT_EQ(answer->text, "not initialized") << c.what;
    EXPECT_TRUE(answer->on_main_queue) << c.what;
  }
}

// The app sends from its own thread while the main queue is served by
// another, as it is by default here. The engine refuses at once, so its
// answer reaches the main queue while the send may still be stamping the
// message on the caller's thread. Each message still ends failed (status 3)
// before its failure block runs: the stamp never lands after the answer.
TEST_F(V2KEVMessageOperationBeforeInitTest, ARefusedSendEndsFailedWhenTheMainQueueRunsOnAnotherThread) {
  struct Progress {
    std::mutex mutex;
    std::condition_variable changed;
    int failed = 0;
    int seen_unfailed = 0;
    bool stop = false;
  };
  auto progress = std::make_shared<Progress>();
  platform::MainQueuePoster* queue = platform::MainQueuePoster::GetInstance();
  std::thread main_queue([queue, progress] {
    while (true) {
      queue->RunUntilIdle();
      {
        std::lock_guard<std::mutex> lock(progress->mutex);
        if (progress->stop) break;
      }
      queue->WaitForTask(std::chrono::steady_clock::now() + std::chrono::seconds(30));
    }
  });

  constexpr int kSends = 200;
  NSMutableArray* messages = [NSMutableArray array];
  for (int i = 0; i < kSends; ++i) {
    V2KEVMessage* message = [manager_ createTextMessage:@"text"];
    [messages addObject:message];
    Progress* state = progress.get();
    [manager_ sendMessage:message receiver:@"bob" groupID:nil priority:0 onlineUserOnly:NO offlinePushInfo:nil
                 progress:nil
                     succ:nil
                     fail:^(int, NSString*) {
                       std::lock_guard<std::mutex> lock(state->mutex);
                       if ([message status] != V2KEV_MSG_STATUS_SEND_FAIL) ++state->seen_unfailed;
                       ++state->failed;
                       state->changed.notify_all();
                     }];
  }
  {
    std::unique_lock<std::mutex> lock(progress->mutex);
    EXPECT_TRUE(progress->changed.wait_for(lock, std::chrono::seconds(30), [&] { return progress->failed == kSends; }));
    progress->stop = true;
  }
  queue->PostTask([] {});  // wakes the serving thread to see the stop
  main_queue.join();
  EXPECT_EQ(progress->seen_unfailed, 0);
  int unfailed = 0;
  for (V2KEVMessage* message in messages) {
    if ([message status] != V2KEV_MSG_STATUS_SEND_FAIL) ++unfailed;
  }
  EXPECT_EQ(unfailed, 0) << "of " << kSends << " refused sends";
}

}  // namespace
}  // namespace objc_road
