// The manager's argument checks: nil and objects of the wrong class, also
// inside arrays, answer 6017 with the operation's text through the failure
// block, at once, on the calling thread, before the method returns, and
// nothing reaches the engine or the main queue. A nil failure block is not
// called. No engine is started: the checks come first.
#import <Foundation/Foundation.h>
#include <gtest/gtest.h>

#include <Block.h>

#include <functional>
#include <memory>
#include <string>

#include "api/objc/V2KEVManager+Conversation.h"
#include "api/objc/V2KEVManager+Message.h"
#include "api/objc/V2KEVManager.h"
#include "api/objc/value/V2KEVConversationListFilter.h"
#include "api/objc/value/V2KEVMessage.h"
#include "platform/system/main_queue_poster.h"

namespace {

struct Immediate {
  int calls = 0;
  int code = -1;
  std::string text;
  bool on_main_queue = false;
};

TEST(V2KEVArgumentCheckTest, WrongClassesAnswer6017AtOnce) {
  V2KEVManager* manager = [V2KEVManager sharedInstance];
  auto* queue = platform::MainQueuePoster::GetInstance();
  const size_t pending_before = queue->PendingTaskCount();
  id number = [NSNumber numberWithInt:7];
  id data = [@"d" dataUsingEncoding:NSUTF8StringEncoding];
  V2KEVMessage* message = [manager createTextMessage:@"hi"];
  V2KEVConversationListFilter* empty_filter = [[[V2KEVConversationListFilter alloc] init] autorelease];

  using Call = std::function<void(V2KEVFail)>;
  struct {
    const char* what;
    Call call;
    const char* text;
  } cases[] = {
      {"text send, nil text", [&](V2KEVFail f) { [manager sendC2CTextMessage:nil to:@"bob" succ:nil fail:f]; },
       "invalid text"},
      {"text send, number text", [&](V2KEVFail f) { [manager sendC2CTextMessage:number to:@"bob" succ:nil fail:f]; },
       "invalid text"},
      {"text send, both bad: content first",
       [&](V2KEVFail f) { [manager sendC2CTextMessage:@"" to:nil succ:nil fail:f]; }, "invalid text"},
      {"text send, number user", [&](V2KEVFail f) { [manager sendC2CTextMessage:@"hi" to:number succ:nil fail:f]; },
       "invalid userID"},
      {"custom send, string data",
       [&](V2KEVFail f) { [manager sendC2CCustomMessage:(NSData*)@"x" to:@"bob" succ:nil fail:f]; },
       "invalid customData"},
      {"group text, data group",
       [&](V2KEVFail f) { [manager sendGroupTextMessage:@"hi" to:data priority:0 succ:nil fail:f]; },
       "invalid groupID"},
      {"group custom, empty group",
       [&](V2KEVFail f) { [manager sendGroupCustomMessage:data to:@"" priority:0 succ:nil fail:f]; },
       "invalid groupID"},
      {"send, nil message",
       [&](V2KEVFail f) {
         [manager sendMessage:nil receiver:@"bob" groupID:nil priority:0 onlineUserOnly:NO offlinePushInfo:nil
                     progress:nil succ:nil fail:f];
       },
       "message is empty"},
      {"send, string message",
       [&](V2KEVFail f) {
         [manager sendMessage:(V2KEVMessage*)@"m" receiver:@"bob" groupID:nil priority:0 onlineUserOnly:NO
              offlinePushInfo:nil progress:nil succ:nil fail:f];
       },
       "invalid message"},
      {"send, number receiver",
       [&](V2KEVFail f) {
         [manager sendMessage:message receiver:number groupID:nil priority:0 onlineUserOnly:NO offlinePushInfo:nil
                     progress:nil succ:nil fail:f];
       },
       "invalid receiver"},
      {"send, no receiver nor group",
       [&](V2KEVFail f) {
         [manager sendMessage:message receiver:@"" groupID:nil priority:0 onlineUserOnly:NO offlinePushInfo:nil
                     progress:nil succ:nil fail:f];
       },
       "receiver and groupID must set one"},
      {"send, push info of another class",
       [&](V2KEVFail f) {
         [manager sendMessage:message receiver:@"bob" groupID:nil priority:0 onlineUserOnly:NO
              offlinePushInfo:(V2KEVOfflinePushInfo*)number progress:nil succ:nil fail:f];
       },
       "invalid offlinePushInfo"},
      {"get conversation, nil", [&](V2KEVFail f) { [manager getConversation:nil succ:nil fail:f]; },
       "conversationID is empty"},
      {"get conversation, number", [&](V2KEVFail f) { [manager getConversation:number succ:nil fail:f]; },
       "conversationID is empty"},
      {"get conversations, empty",
       [&](V2KEVFail f) { [manager getConversationList:[NSArray array] succ:nil fail:f]; },
       "conversationIDList cannot be empty"},
      {"get conversations, a number inside",
       [&](V2KEVFail f) {
         [manager getConversationList:[NSArray arrayWithObjects:@"c2c_bob", number, nil] succ:nil fail:f];
       },
       "conversationIDList is invalid"},
      {"get conversations, not an array",
       [&](V2KEVFail f) { [manager getConversationList:(NSArray*)@"c2c_bob" succ:nil fail:f]; },
       "conversationIDList cannot be empty"},
      {"list by filter of another class",
       [&](V2KEVFail f) {
         [manager getConversationListByFilter:(V2KEVConversationListFilter*)number nextSeq:0 count:10 succ:nil
                                         fail:f];
       },
       "invalid filter"},
      {"delete, empty ID", [&](V2KEVFail f) { [manager deleteConversation:@"" succ:nil fail:f]; },
       "conversationID is empty"},
      {"delete list, nil",
       [&](V2KEVFail f) { [manager deleteConversationList:nil clearMessage:YES succ:nil fail:f]; },
       "conversationIDList cannot be empty"},
      {"draft, nil ID", [&](V2KEVFail f) { [manager setConversationDraft:nil draftText:@"x" succ:nil fail:f]; },
       "conversationID is empty"},
      {"draft, number text",
       [&](V2KEVFail f) { [manager setConversationDraft:@"c2c_bob" draftText:number succ:nil fail:f]; },
       "invalid draftText"},
      {"pin, nil ID", [&](V2KEVFail f) { [manager pinConversation:nil isPinned:YES succ:nil fail:f]; },
       "conversationID is empty"},
      {"unread by nil filter", [&](V2KEVFail f) { [manager getUnreadMessageCountByFilter:nil succ:nil fail:f]; },
       "filter must not be null"},
      {"unread by an empty filter",
       [&](V2KEVFail f) { [manager getUnreadMessageCountByFilter:empty_filter succ:nil fail:f]; },
       "one of type, conversationGroup and markType fields of the filter must be set"},
      {"clean, unknown ID",
       [&](V2KEVFail f) {
         [manager cleanConversationUnreadMessageCount:@"bob" cleanTimestamp:0 cleanSequence:0 succ:nil fail:f];
       },
       "conversationID is invalid"},
      {"clean, number ID",
       [&](V2KEVFail f) {
         [manager cleanConversationUnreadMessageCount:number cleanTimestamp:0 cleanSequence:0 succ:nil fail:f];
       },
       "conversationID is invalid"},
      {"mark, an empty ID inside",
       [&](V2KEVFail f) {
         [manager markConversation:[NSArray arrayWithObjects:@"c2c_a", @"", nil] markType:@1 enableMark:YES
                              succ:nil fail:f];
       },
       "conversationIDList is invalid"},
      {"mark, type 0",
       [&](V2KEVFail f) {
         [manager markConversation:[NSArray arrayWithObject:@"c2c_a"] markType:@0 enableMark:YES succ:nil fail:f];
       },
       "markType value cannot be 0"},
      {"mark, type of another class",
       [&](V2KEVFail f) {
         [manager markConversation:[NSArray arrayWithObject:@"c2c_a"] markType:(NSNumber*)@"1" enableMark:YES
                              succ:nil fail:f];
       },
       "markType value cannot be 0"},
      {"custom data, string data",
       [&](V2KEVFail f) {
         [manager setConversationCustomData:[NSArray arrayWithObject:@"c2c_a"] customData:(NSData*)@"x" succ:nil
                                       fail:f];
       },
       "invalid customData"},
  };
  for (const auto& c : cases) {
    auto answer = std::make_shared<Immediate>();
    V2KEVFail fail = ^(int code, NSString* desc) {
      ++answer->calls;
      answer->code = code;
      answer->text = desc != nil ? [desc UTF8String] : "";
      answer->on_main_queue = platform::MainQueuePoster::GetInstance()->RunsTasksOnCurrentThread();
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
  // The sends answer nil when refused.
  EXPECT_EQ([manager sendC2CTextMessage:@"" to:@"bob" succ:nil fail:nil], nil);
  // Listeners of another class are ignored, never messaged.
  [manager addSimpleMsgListener:[NSObject class]];
  [manager addAdvancedMsgListener:(id<V2KEVAdvancedMsgListener>)number];
  [manager setConversationListener:(id<V2KEVConversationListener>)[NSString class]];
  [manager subscribeUnreadMessageCountByFilter:(V2KEVConversationListFilter*)number];
  EXPECT_EQ(queue->PendingTaskCount(), pending_before + 1);  // the number is an NSObject: posted, then ignored
}

}  // namespace
