// The argument checks of the message operations beyond sending (history,
// changes, inserts, lookup and search, receipts, extensions and reactions,
// translation, receive options, element downloads): a refused argument
// answers 6017 with the operation's text at once, on the calling thread,
// before the method returns, and nothing reaches the engine or the main
// queue; a nil block is not called. Also the answers that are complete
// without the engine. No engine is started: the checks come first.
#import <Foundation/Foundation.h>
#include <gtest/gtest.h>

#include <Block.h>

#include <functional>
#include <memory>
#include <string>

#include "api/objc/V2KEVManager+Message.h"
#include "api/objc/V2KEVManager.h"
#include "api/objc/holder/KEVMessage.h"
#include "api/objc/value/V2KEVMergerElem.h"
#include "api/objc/value/V2KEVMessage.h"
#include "api/objc/value/V2KEVMessageExtension.h"
#include "api/objc/value/V2KEVMessageListGetOption.h"
#include "api/objc/value/V2KEVMessageReceipt.h"
#include "api/objc/value/V2KEVMessageSearchParam.h"
#include "api/objc/value/V2KEVSoundElem.h"
#include "platform/system/main_queue_poster.h"

namespace {

struct RefusalAnswer {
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

// A message as the interface shows one: a text, with the holder's fields
// that the operations read set by |setup|.
V2KEVMessage* MessageWith(void (^setup)(KEVMessage* holder)) {
  V2KEVMessage* message = [[V2KEVManager sharedInstance] createTextMessage:@"text"];
  setup([message getMessage]);
  return message;
}

// The login user's sent group message that asked for receipts.
V2KEVMessage* OwnGroupMessage(int read, int unread) {
  return MessageWith(^(KEVMessage* holder) {
    [holder setNativeMessageType:2];
    [holder setGroupID:@"@TGS#g"];
    [holder setIsSelf:YES];
    [holder setNativeStatus:2];
    [holder setNeedReadReceipt:YES];
    [holder setMsgID:[NSString stringWithFormat:@"own-%d", read]];
    [holder setReceiptReadCount:read];
    [holder setReceiptUnreadCount:unread];
  });
}

TEST(V2KEVMessageOperationCheckTest, RefusedArgumentsAnswer6017AtOnce) {
  V2KEVManager* manager = [V2KEVManager sharedInstance];
  auto* queue = platform::MainQueuePoster::GetInstance();
  const size_t pending_before = queue->PendingTaskCount();
  id number = [NSNumber numberWithInt:7];
  V2KEVMessage* unsent = [manager createTextMessage:@"draft"];
  V2KEVMessage* received = MessageWith(^(KEVMessage* holder) {
    [holder setNativeMessageType:1];
    [holder setIsSelf:NO];
    [holder setSender:@"bob"];
    [holder setNativeStatus:2];
    [holder setNeedReadReceipt:YES];
  });
  V2KEVMessage* own_group = OwnGroupMessage(1, 2);
  V2KEVMessageListGetOption* both = [[[V2KEVMessageListGetOption alloc] init] autorelease];
  [both setUserID:@"bob"];
  [both setGroupID:@"@TGS#g"];
  V2KEVMessageListGetOption* type0 = [[[V2KEVMessageListGetOption alloc] init] autorelease];
  [type0 setUserID:@"bob"];
  [type0 setGetType:0];
  V2KEVMessageListGetOption* type5 = [[[V2KEVMessageListGetOption alloc] init] autorelease];
  [type5 setGroupID:@"@TGS#g"];
  [type5 setGetType:5];
  V2KEVMessageListGetOption* bad_position = [[[V2KEVMessageListGetOption alloc] init] autorelease];
  [bad_position setUserID:@"bob"];
  [bad_position setLastMsg:(V2KEVMessage*)@"m"];
  V2KEVMessageSearchParam* c2c_without_id = [[[V2KEVMessageSearchParam alloc] init] autorelease];
  [c2c_without_id setConversationID:@"c2c_"];
  V2KEVMessageSearchParam* no_prefix = [[[V2KEVMessageSearchParam alloc] init] autorelease];
  [no_prefix setConversationID:@"bob"];
  V2KEVMessageExtension* empty_key = [[[V2KEVMessageExtension alloc] init] autorelease];
  [empty_key setExtensionKey:@""];
  V2KEVMessageExtension* number_key = [[[V2KEVMessageExtension alloc] init] autorelease];
  [number_key setExtensionKey:(NSString*)number];
  V2KEVMessageExtension* good = [[[V2KEVMessageExtension alloc] init] autorelease];
  [good setExtensionKey:@"k"];

  using Call = std::function<void(V2KEVFail)>;
  struct {
    const char* what;
    Call call;
    const char* text;
  } cases[] = {
      // History.
      {"c2c history, nil user",
       [&](V2KEVFail f) { [manager getC2CHistoryMessageList:nil count:10 lastMsg:nil succ:nil fail:f]; },
       "userID is empty"},
      {"c2c history, empty user before count",
       [&](V2KEVFail f) { [manager getC2CHistoryMessageList:@"" count:0 lastMsg:nil succ:nil fail:f]; },
       "userID is empty"},
      {"c2c history, count 0",
       [&](V2KEVFail f) { [manager getC2CHistoryMessageList:@"bob" count:0 lastMsg:nil succ:nil fail:f]; },
       "count less than 0"},
      {"group history, number group",
       [&](V2KEVFail f) { [manager getGroupHistoryMessageList:number count:5 lastMsg:nil succ:nil fail:f]; },
       "groupID is empty"},
      {"group history, negative count",
       [&](V2KEVFail f) { [manager getGroupHistoryMessageList:@"@TGS#g" count:-1 lastMsg:nil succ:nil fail:f]; },
       "count less than 0"},
      {"history, lastMsg of another class",
       [&](V2KEVFail f) {
         [manager getC2CHistoryMessageList:@"bob" count:5 lastMsg:(V2KEVMessage*)number succ:nil fail:f];
       },
       "invalid lastMsg"},
      {"history by option, nil option", [&](V2KEVFail f) { [manager getHistoryMessageList:nil succ:nil fail:f]; },
       "groupID and userID cannot be nil at the same time"},
      {"history by option, both IDs", [&](V2KEVFail f) { [manager getHistoryMessageList:both succ:nil fail:f]; },
       "userID and groupID cannot set at the same time"},
      {"history by option, getType 0", [&](V2KEVFail f) { [manager getHistoryMessageList:type0 succ:nil fail:f]; },
       "getType is invalid"},
      {"history by option, getType 5", [&](V2KEVFail f) { [manager getHistoryMessageList:type5 succ:nil fail:f]; },
       "getType is invalid"},
      {"history by option, bad lastMsg",
       [&](V2KEVFail f) { [manager getHistoryMessageList:bad_position succ:nil fail:f]; }, "invalid lastMsg"},
      // Changes.
      {"revoke, nil", [&](V2KEVFail f) { [manager revokeMessage:nil succ:nil fail:f]; }, "msg is nil"},
      {"revoke, unsent", [&](V2KEVFail f) { [manager revokeMessage:unsent succ:nil fail:f]; },
       "msg status must be V2KEV_MSG_STATUS_SEND_SUCC"},
      {"delete local, number",
       [&](V2KEVFail f) { [manager deleteMessageFromLocalStorage:(V2KEVMessage*)number succ:nil fail:f]; },
       "msg is nil"},
      {"delete cloud, empty", [&](V2KEVFail f) { [manager deleteMessages:[NSArray array] succ:nil fail:f]; },
       "msgList is empty"},
      {"delete cloud, a number inside",
       [&](V2KEVFail f) { [manager deleteMessages:[NSArray arrayWithObjects:unsent, number, nil] succ:nil fail:f]; },
       "msgList is invalid"},
      {"clear c2c, empty", [&](V2KEVFail f) { [manager clearC2CHistoryMessage:@"" succ:nil fail:f]; },
       "userID is empty"},
      {"clear group, nil", [&](V2KEVFail f) { [manager clearGroupHistoryMessage:nil succ:nil fail:f]; },
       "groupID is empty"},
      {"insert group, nil message",
       [&](V2KEVFail f) { [manager insertGroupMessageToLocalStorage:nil to:@"g" sender:@"bob" succ:nil fail:f]; },
       "msg is nil"},
      {"insert group, empty group",
       [&](V2KEVFail f) { [manager insertGroupMessageToLocalStorage:unsent to:@"" sender:@"bob" succ:nil fail:f]; },
       "groupID is empty"},
      {"insert c2c, empty user",
       [&](V2KEVFail f) { [manager insertC2CMessageToLocalStorage:unsent to:nil sender:@"bob" succ:nil fail:f]; },
       "userID is empty"},
      {"insert c2c, empty sender",
       [&](V2KEVFail f) { [manager insertC2CMessageToLocalStorage:unsent to:@"bob" sender:@"" succ:nil fail:f]; },
       "sender is empty"},
      // Lookup and search.
      {"find, nil", [&](V2KEVFail f) { [manager findMessages:nil succ:nil fail:f]; }, "messageIDList is empty"},
      {"find, not an array", [&](V2KEVFail f) { [manager findMessages:(NSArray*)@"id" succ:nil fail:f]; },
       "messageIDList is empty"},
      {"local search, c2c_ without ID",
       [&](V2KEVFail f) { [manager searchLocalMessages:c2c_without_id succ:nil fail:f]; }, "invalid conversationID"},
      {"local search, no prefix", [&](V2KEVFail f) { [manager searchLocalMessages:no_prefix succ:nil fail:f]; },
       "invalid conversationID"},
      {"cloud search, no prefix", [&](V2KEVFail f) { [manager searchCloudMessages:no_prefix succ:nil fail:f]; },
       "invalid conversationID"},
      {"cloud search, param of another class",
       [&](V2KEVFail f) { [manager searchCloudMessages:(V2KEVMessageSearchParam*)number succ:nil fail:f]; },
       "invalid searchParam"},
      // Receipts.
      {"send receipts, empty", [&](V2KEVFail f) { [manager sendMessageReadReceipts:[NSArray array] succ:nil fail:f]; },
       "invalid messages"},
      {"get receipts, nil", [&](V2KEVFail f) { [manager getMessageReadReceipts:nil succ:nil fail:f]; },
       "invalid messages"},
      {"c2c receipts, only received messages",
       [&](V2KEVFail f) {
         [manager getC2CMessageReadReceipts:[NSArray arrayWithObject:received] succ:nil fail:f];
       },
       "invalid messages"},
      {"receipts decided by the first message: c2c",
       [&](V2KEVFail f) {
         [manager getMessageReadReceipts:[NSArray arrayWithObjects:received, own_group, nil] succ:nil fail:f];
       },
       "invalid messages"},
      {"group receipts, none qualifies",
       [&](V2KEVFail f) { [manager getGroupMessageReadReceipts:[NSArray arrayWithObject:unsent] succ:nil fail:f]; },
       "invalid messages"},
      {"read members, received message",
       [&](V2KEVFail f) {
         [manager getGroupMessageReadMemberList:received filter:0 nextSeq:0 count:10 succ:nil fail:f];
       },
       "invalid message"},
      {"read members, count 101",
       [&](V2KEVFail f) {
         [manager getGroupMessageReadMemberList:own_group filter:0 nextSeq:0 count:101 succ:nil fail:f];
       },
       "invalid count\xEF\xBC\x8Cmaximum support 100"},
      // Extensions and reactions.
      {"set extensions, nil message",
       [&](V2KEVFail f) {
         [manager setMessageExtensions:nil extensions:[NSArray arrayWithObject:good] succ:nil fail:f];
       },
       "invalid message"},
      {"set extensions, empty list",
       [&](V2KEVFail f) { [manager setMessageExtensions:unsent extensions:[NSArray array] succ:nil fail:f]; },
       "empty extensions"},
      {"set extensions, empty key after a good one",
       [&](V2KEVFail f) {
         [manager setMessageExtensions:unsent extensions:[NSArray arrayWithObjects:good, empty_key, nil] succ:nil
                                  fail:f];
       },
       "empty extensionKey"},
      {"set extensions, number key",
       [&](V2KEVFail f) {
         [manager setMessageExtensions:unsent extensions:[NSArray arrayWithObject:number_key] succ:nil fail:f];
       },
       "extensionKey must be NSString class"},
      {"set extensions, an element of another class",
       [&](V2KEVFail f) {
         [manager setMessageExtensions:unsent extensions:[NSArray arrayWithObject:@"k"] succ:nil fail:f];
       },
       "empty extensionKey"},
      {"get extensions, nil", [&](V2KEVFail f) { [manager getMessageExtensions:nil succ:nil fail:f]; },
       "invalid message"},
      {"delete extensions, nil",
       [&](V2KEVFail f) { [manager deleteMessageExtensions:nil keys:[NSArray arrayWithObject:@"k"] succ:nil fail:f]; },
       "invalid message"},
      {"add reaction, nil message",
       [&](V2KEVFail f) { [manager addMessageReaction:nil reactionID:@"r" succ:nil fail:f]; }, "invalid message"},
      {"add reaction, empty ID",
       [&](V2KEVFail f) { [manager addMessageReaction:unsent reactionID:@"" succ:nil fail:f]; },
       "invalid reactionID"},
      {"remove reaction, number ID",
       [&](V2KEVFail f) { [manager removeMessageReaction:unsent reactionID:number succ:nil fail:f]; },
       "invalid reactionID"},
      {"reactions, empty list",
       [&](V2KEVFail f) {
         [manager getMessageReactions:[NSArray array] maxUserCountPerReaction:3 succ:nil fail:f];
       },
       "invalid messageList"},
      {"reaction users, nil ID",
       [&](V2KEVFail f) {
         [manager getAllUserListOfMessageReaction:unsent reactionID:nil nextSeq:0 count:10 succ:nil fail:f];
       },
       "invalid reactionID"},
      // Receive options.
      {"c2c receive option, nil", [&](V2KEVFail f) { [manager setC2CReceiveMessageOpt:nil opt:1 succ:nil fail:f]; },
       "userIDList is invalid"},
      {"c2c receive option, a number inside",
       [&](V2KEVFail f) {
         [manager getC2CReceiveMessageOpt:[NSArray arrayWithObjects:@"bob", number, nil] succ:nil fail:f];
       },
       "userIDList is invalid"},
      {"group receive option, empty",
       [&](V2KEVFail f) { [manager setGroupReceiveMessageOpt:@"" opt:1 succ:nil fail:f]; }, "invalid groupID"},
      // Element downloads.
      {"merger download without element",
       [&](V2KEVFail f) {
         [[[[V2KEVMergerElem alloc] initWithElement:nil] autorelease] downloadMergerMessage:nil fail:f];
       },
       "message is invalid"},
  };
  for (const auto& c : cases) {
    auto answer = std::make_shared<RefusalAnswer>();
    V2KEVFail fail = ^(int code, NSString* desc) {
      answer->Note(code, desc);
    };
    V2KEVFail copied = Block_copy(fail);
    c.call(copied);
    Block_release(copied);
    EXPECT_EQ(answer->calls, 1) << c.what;
    EXPECT_EQ(answer->code, 6017) << c.what;
    EXPECT_EQ(answer->text, c.text) << c.what;
    EXPECT_FALSE(answer->on_main_queue) << c.what;
    c.call(nil);  // a nil failure block: nothing is called, nothing raises
  }
  EXPECT_EQ(queue->PendingTaskCount(), pending_before);
  // The inserts answer nil when refused.
  EXPECT_EQ([manager insertC2CMessageToLocalStorage:unsent to:@"bob" sender:nil succ:nil fail:nil], nil);
}

// The operations whose answer is a completion block refuse through it, with
// an empty result that is not nil where the block takes one.
TEST(V2KEVMessageOperationCheckTest, CompletionsAnswerRefusalsAtOnce) {
  V2KEVManager* manager = [V2KEVManager sharedInstance];
  auto* queue = platform::MainQueuePoster::GetInstance();
  const size_t pending_before = queue->PendingTaskCount();
  struct Result {
    int calls = 0;
    int code = -1;
    std::string text;
    bool result_nil = false;
    size_t result_count = 99;
  };
  auto translated = std::make_shared<Result>();
  auto translate = ^(NSArray* texts, NSString* target) {
    [manager translateText:texts
            sourceLanguage:nil
            targetLanguage:target
                completion:^(int code, NSString* desc, NSDictionary* result) {
                  ++translated->calls;
                  translated->code = code;
                  translated->text = [desc UTF8String];
                  translated->result_nil = result == nil;
                  translated->result_count = [result count];
                }];
  };
  const struct {
    NSArray* texts;
    NSString* target;
    const char* text;
  } translations[] = {
      {[NSArray array], @"en", "sourceTextList is empty"},
      {[NSArray arrayWithObject:@"hallo"], nil, "target language is empty"},
      {[NSArray arrayWithObjects:@"hallo", [NSNumber numberWithInt:1], nil], @"en", "sourceTextList is invalid"},
  };
  for (const auto& t : translations) {
    *translated = Result();
    translate(t.texts, t.target);
    EXPECT_EQ(translated->calls, 1) << t.text;
    EXPECT_EQ(translated->code, 6017) << t.text;
    EXPECT_EQ(translated->text, t.text);
    EXPECT_FALSE(translated->result_nil) << t.text;
    EXPECT_EQ(translated->result_count, 0u) << t.text;
  }

  __block Result modified;
  [manager modifyMessage:nil
              completion:^(int code, NSString* desc, V2KEVMessage* msg) {
                ++modified.calls;
                modified.code = code;
                modified.text = [desc UTF8String];
                modified.result_nil = msg == nil;
              }];
  EXPECT_EQ(modified.calls, 1);
  EXPECT_EQ(modified.code, 6017);
  EXPECT_EQ(modified.text, "msg is nil");
  EXPECT_TRUE(modified.result_nil);

  // A sound without URL: 6017 and an empty text, not nil.
  V2KEVSoundElem* sound = [[[V2KEVSoundElem alloc] init] autorelease];
  __block Result voice;
  __block NSString* recognised = nil;
  [sound convertVoiceToText:@"en"
                 completion:^(int code, NSString* desc, NSString* result) {
                   ++voice.calls;
                   voice.code = code;
                   voice.text = [desc UTF8String];
                   recognised = result;
                 }];
  EXPECT_EQ(voice.calls, 1);
  EXPECT_EQ(voice.code, 6017);
  EXPECT_EQ(voice.text, "sound url is empty");
  EXPECT_NE(recognised, nil);
  EXPECT_EQ([recognised length], 0u);

  // Nil blocks: nothing called, nothing queued.
  [manager translateText:nil sourceLanguage:nil targetLanguage:nil completion:nil];
  [manager modifyMessage:nil completion:nil];
  [sound convertVoiceToText:nil completion:nil];
  [sound getUrl:nil];
  EXPECT_EQ(queue->PendingTaskCount(), pending_before);
}

// Receipts that need no server answer at once on the calling thread: a send
// with nothing to report, and group receipts read by everyone (from the
// counts the messages carry).
TEST(V2KEVMessageOperationCheckTest, ReceiptsCompleteWithoutTheEngine) {
  V2KEVManager* manager = [V2KEVManager sharedInstance];
  auto* queue = platform::MainQueuePoster::GetInstance();
  const size_t pending_before = queue->PendingTaskCount();
  V2KEVMessage* own = OwnGroupMessage(3, 0);
  V2KEVMessage* already = MessageWith(^(KEVMessage* holder) {
    [holder setNativeMessageType:1];
    [holder setIsSelf:NO];
    [holder setSender:@"bob"];
    [holder setNeedReadReceipt:YES];
    [holder setHasSentReceipt:YES];
  });
  __block int sent = 0;
  [manager sendMessageReadReceipts:[NSArray arrayWithObjects:own, already, nil]
                              succ:^{
                                ++sent;
                              }
                              fail:^(int, NSString*) {
                                sent = -100;
                              }];
  EXPECT_EQ(sent, 1);

  __block NSArray* receipts = nil;
  [manager getMessageReadReceipts:[NSArray arrayWithObjects:own, OwnGroupMessage(5, 0), nil]
                             succ:^(NSArray* list) {
                               receipts = [list retain];
                             }
                             fail:nil];
  ASSERT_NE(receipts, nil);
  ASSERT_EQ([receipts count], 2u);
  V2KEVMessageReceipt* first = [receipts objectAtIndex:0];
  EXPECT_TRUE([[first groupID] isEqualToString:@"@TGS#g"]);
  EXPECT_TRUE([[first msgID] isEqualToString:@"own-3"]);
  EXPECT_EQ([first readCount], 3);
  EXPECT_EQ([first unreadCount], 0);
  EXPECT_EQ([(V2KEVMessageReceipt*)[receipts objectAtIndex:1] readCount], 5);
  [receipts release];
  EXPECT_EQ(queue->PendingTaskCount(), pending_before);
}

}  // namespace
