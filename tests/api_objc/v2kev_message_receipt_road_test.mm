// Read receipts, translation and message search through V2KEVManager
// against the local test service: a receipt sent for a received message
// marks every message of the list, receipts of the user's own C2C and group
// messages and the members who have read a group message, translations
// keyed by their source text, and local and cloud searches answered per
// conversation with the interface's conversation IDs.
#include <algorithm>
#include <chrono>
#include <ctime>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "api/objc/V2KEVManager+Message.h"
#include "api/objc/holder/KEVMessage.h"
#include "api/objc/listener/V2KEVAdvancedMsgListener.h"
#include "api/objc/value/V2KEVGroupMemberInfo.h"
#include "api/objc/value/V2KEVMessage.h"
#include "api/objc/value/V2KEVMessageReceipt.h"
#include "api/objc/value/V2KEVMessageSearchParam.h"
#include "api/objc/value/V2KEVMessageSearchResult.h"
#include "api/objc/value/V2KEVMessageSearchResultItem.h"
#include "tests/api_objc/message_operation_road_fixture.h"

// Keeps every new message.
@interface ReceiptInbox : NSObject <V2KEVAdvancedMsgListener> {
 @public
  NSMutableArray* messages;
}
@end

@implementation ReceiptInbox
- (instancetype)init {
  self = [super init];
  if (self != nil) messages = [[NSMutableArray alloc] init];
  return self;
}
- (void)dealloc {
  [messages release];
  [super dealloc];
}
- (void)onRecvNewMessage:(V2KEVMessage*)msg {
  [messages addObject:msg];
}
@end

namespace objc_road {
namespace {

using nerova::testing::DrainMainQueueUntil;
using nerova::testing::TestMessage;

class V2KEVMessageReceiptRoadTest : public MessageOperationRoadTest {
 protected:
  // A search that answers a V2KEVMessageSearchResult: its conversation IDs
  // with their counts ("c2c_bob:1"), sorted, or the failure.
  struct Searched {
    int code = -1;
    std::string text;
    uint64_t total = 0;
    std::vector<std::string> items;
    std::string cursor;
  };
  Searched Search(V2KEVMessageSearchParam* param, bool cloud) {
    auto searched = std::make_shared<Searched>();
    auto done = std::make_shared<bool>(false);
    void (^succ)(V2KEVMessageSearchResult*) = ^(V2KEVMessageSearchResult* result) {
      searched->code = 0;
      searched->total = [result totalCount];
      for (V2KEVMessageSearchResultItem* item in [result messageSearchResultItems]) {
        searched->items.push_back(std::string([[item conversationID] UTF8String]) + ":" +
                                  std::to_string([item messageCount]));
      }
      std::sort(searched->items.begin(), searched->items.end());
      searched->cursor = [result searchCursor] != nil ? [[result searchCursor] UTF8String] : "";
      *done = true;
    };
    V2KEVFail fail = ^(int code, NSString* desc) {
      searched->code = code;
      searched->text = desc != nil ? [desc UTF8String] : "";
      *done = true;
    };
    if (cloud) {
      [manager_ searchCloudMessages:param succ:succ fail:fail];
    } else {
      [manager_ searchLocalMessages:param succ:succ fail:fail];
    }
    EXPECT_TRUE(DrainMainQueueUntil([&] { return *done; }));
    return *searched;
  }
};

TEST_F(V2KEVMessageReceiptRoadTest, ASentReceiptMarksEveryMessageOfTheList) {
  ReceiptInbox* inbox = [[[ReceiptInbox alloc] init] autorelease];
  [manager_ addAdvancedMsgListener:inbox];
  ASSERT_NO_FATAL_FAILURE(InitAndLogin("alice"));
  TestMessage asking = C2CText("bob", "alice", now_, "read me");
  asking.need_read_receipt = true;
  pushes_->DeliverC2C(asking);
  pushes_->DeliverC2C(C2CText("bob", "alice", now_ + 1, "no receipt"));
  ASSERT_TRUE(DrainMainQueueUntil([&] { return [inbox->messages count] >= 2; }));

  auto sent = Await(^(V2KEVSucc succ, V2KEVFail fail) {
    [manager_ sendMessageReadReceipts:inbox->messages succ:succ fail:fail];
  });
  ASSERT_EQ(sent->code, 0) << sent->text;
  EXPECT_TRUE(sent->on_main_queue);
  // The engine batches receipts (one request a second); the batch follows.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (receipts_->requests("im_open_msg.c2c_msg_read_receipt") == 0 && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::yield();
  }
  EXPECT_EQ(receipts_->requests("im_open_msg.c2c_msg_read_receipt"), 1u);
  for (V2KEVMessage* message in inbox->messages) EXPECT_TRUE([[message getMessage] hasSentReceipt]);

  // Nothing left to report: complete at once, without a request.
  __block int again = 0;
  [manager_ sendMessageReadReceipts:inbox->messages
                               succ:^{
                                 ++again;
                               }
                               fail:nil];
  EXPECT_EQ(again, 1);
  [manager_ removeAdvancedMsgListener:inbox];
}

TEST_F(V2KEVMessageReceiptRoadTest, ReceiptsOfOwnMessagesAndTheMembersWhoReadThem) {
  ASSERT_NO_FATAL_FAILURE(InitAndLogin("alice"));
  V2KEVMessage* c2c = SendText(@"to bob", @"bob", nil, true);
  auto c2c_receipts = AwaitList(^(void (^succ)(NSArray*), V2KEVFail fail) {
    [manager_ getMessageReadReceipts:[NSArray arrayWithObject:c2c] succ:succ fail:fail];
  });
  ASSERT_EQ(c2c_receipts->code, 0) << c2c_receipts->text;
  ASSERT_EQ([c2c_receipts->list count], 1u);
  V2KEVMessageReceipt* c2c_receipt = [c2c_receipts->list objectAtIndex:0];
  EXPECT_TRUE([[c2c_receipt msgID] isEqualToString:[c2c msgID]]);
  EXPECT_TRUE([[c2c_receipt userID] isEqualToString:@"bob"]);
  EXPECT_FALSE([c2c_receipt isPeerRead]);

  NSString* group = [NSString stringWithUTF8String:kGroup];
  V2KEVMessage* posted = SendText(@"to the group", nil, group, true);
  ASSERT_TRUE(receipts_->MarkGroupRead(kGroup, [posted seq], "bob"));
  // The holder's counts are not final (someone has not read it): the server
  // answers.
  [[posted getMessage] setReceiptUnreadCount:1];
  auto group_receipts = AwaitList(^(void (^succ)(NSArray*), V2KEVFail fail) {
    [manager_ getGroupMessageReadReceipts:[NSArray arrayWithObject:posted] succ:succ fail:fail];
  });
  ASSERT_EQ(group_receipts->code, 0) << group_receipts->text;
  ASSERT_EQ([group_receipts->list count], 1u);
  V2KEVMessageReceipt* group_receipt = [group_receipts->list objectAtIndex:0];
  EXPECT_TRUE([[group_receipt groupID] isEqualToString:group]);
  EXPECT_EQ([group_receipt readCount], 1);
  EXPECT_EQ([group_receipt unreadCount], 0);

  struct {
    NSInteger filter;
    std::vector<std::string> members;
  } filters[] = {{0, {"bob"}}, {1, {}}, {2, {}}};
  for (const auto& f : filters) {
    auto members = std::make_shared<ListAnswer>();
    __block BOOL finished = NO;
    [manager_ getGroupMessageReadMemberList:posted
                                     filter:f.filter
                                    nextSeq:0
                                      count:100
                                       succ:^(NSArray* list, uint64_t, BOOL is_finished) {
                                         finished = is_finished;
                                         members->Note(0, nil, list);
                                       }
                                       fail:^(int code, NSString* desc) {
                                         members->Note(code, desc, nil);
                                       }];
    ASSERT_TRUE(DrainMainQueueUntil([&] { return members->calls > 0; }));
    ASSERT_EQ(members->code, 0) << members->text;
    ASSERT_NE(members->list, nil) << f.filter;
    std::vector<std::string> ids;
    for (V2KEVGroupMemberInfo* member in members->list) ids.push_back([[member userID] UTF8String]);
    EXPECT_EQ(ids, f.members) << f.filter;
    EXPECT_TRUE(finished) << f.filter;
  }
}

TEST_F(V2KEVMessageReceiptRoadTest, TranslationsAreKeyedByTheirSourceText) {
  ASSERT_NO_FATAL_FAILURE(InitAndLogin("alice"));
  struct TranslationAnswer {
    int code = -1;
    std::string text;
    NSDictionary* result = nil;
  };
  auto answer = std::make_shared<TranslationAnswer>();
  auto done = std::make_shared<bool>(false);
  [manager_ translateText:[NSArray arrayWithObjects:@"hallo", @"welt", nil]
           sourceLanguage:nil
           targetLanguage:@"en"
               completion:^(int code, NSString* desc, NSDictionary* result) {
                 answer->code = code;
                 answer->text = desc != nil ? [desc UTF8String] : "";
                 answer->result = [result retain];
                 *done = true;
               }];
  ASSERT_TRUE(DrainMainQueueUntil([&] { return *done; }));
  ASSERT_EQ(answer->code, 0) << answer->text;
  EXPECT_EQ([answer->result count], 2u);
  EXPECT_TRUE([[answer->result objectForKey:@"hallo"] isEqualToString:@"en:hallo"]);
  EXPECT_TRUE([[answer->result objectForKey:@"welt"] isEqualToString:@"en:welt"]);
  [answer->result release];

  // Texts over the engine's limit: its refusal with an empty dictionary.
  NSString* long_text = [@"" stringByPaddingToLength:16001 withString:@"x" startingAtIndex:0];
  *done = false;
  [manager_ translateText:[NSArray arrayWithObject:long_text]
           sourceLanguage:@"de"
           targetLanguage:@"en"
               completion:^(int code, NSString* desc, NSDictionary* result) {
                 answer->code = code;
                 answer->text = desc != nil ? [desc UTF8String] : "";
                 answer->result = [result retain];
                 *done = true;
               }];
  ASSERT_TRUE(DrainMainQueueUntil([&] { return *done; }));
  EXPECT_EQ(answer->code, 6017);
  EXPECT_EQ(answer->text, "The total number of characters in source text list exceeds max limit");
  ASSERT_NE(answer->result, nil);
  EXPECT_EQ([answer->result count], 0u);
  [answer->result release];
}

TEST_F(V2KEVMessageReceiptRoadTest, LocalAndCloudSearchesAnswerPerConversation) {
  ASSERT_NO_FATAL_FAILURE(InitAndLogin("alice"));
  NSString* group = [NSString stringWithUTF8String:kGroup];
  ASSERT_NE(SendText(@"apple pie", @"bob", nil), nil);
  ASSERT_NE(SendText(@"apple juice", nil, group), nil);
  ASSERT_NE(SendText(@"banana", @"bob", nil), nil);
  const std::string group_item = std::string("group_") + kGroup;

  // The window ends well after the sends: a window ending "now" could miss
  // a message the server stamped a second ahead of this device's clock.
  const uint64_t window_end = static_cast<uint64_t>(std::time(nullptr)) + 3600;
  V2KEVMessageSearchParam* apple = [[[V2KEVMessageSearchParam alloc] init] autorelease];
  [apple setKeywordList:[NSArray arrayWithObjects:@"apple", @"", nil]];
  [apple setSearchTimePosition:window_end];
  Searched local = Search(apple, false);
  ASSERT_EQ(local.code, 0) << local.text;
  EXPECT_EQ(local.total, 2u);
  EXPECT_EQ(local.items, (std::vector<std::string>{"c2c_bob:1", group_item + ":1"}));
  EXPECT_EQ(local.cursor, "");

  // Any keyword (match type 2 is not "all"), in one conversation.
  V2KEVMessageSearchParam* any = [[[V2KEVMessageSearchParam alloc] init] autorelease];
  [any setKeywordList:[NSArray arrayWithObjects:@"apple", @"banana", nil]];
  [any setKeywordListMatchType:2];
  [any setConversationID:@"c2c_bob"];
  [any setSearchTimePosition:window_end];
  Searched one = Search(any, false);
  ASSERT_EQ(one.code, 0) << one.text;
  EXPECT_EQ(one.items, (std::vector<std::string>{"c2c_bob:2"}));

  [apple setSearchCount:10];
  Searched cloud = Search(apple, true);
  ASSERT_EQ(cloud.code, 0) << cloud.text;
  EXPECT_EQ(cloud.items, (std::vector<std::string>{"c2c_bob:1", group_item + ":1"}));

  // The engine's refusals: an empty conversation ID after the prefix, and
  // a cloud search without a count.
  V2KEVMessageSearchParam* no_id = [[[V2KEVMessageSearchParam alloc] init] autorelease];
  [no_id setKeywordList:[NSArray arrayWithObject:@"apple"]];
  [no_id setSearchCount:10];
  [no_id setConversationID:@"c2c_"];
  Searched refused = Search(no_id, true);
  EXPECT_EQ(refused.code, 6017);
  EXPECT_EQ(refused.text, "conversation id is invalid");
  [apple setSearchCount:0];
  Searched no_count = Search(apple, true);
  EXPECT_EQ(no_count.code, 6017);
  EXPECT_EQ(no_count.text, "search count is 0");
}

}  // namespace
}  // namespace objc_road
