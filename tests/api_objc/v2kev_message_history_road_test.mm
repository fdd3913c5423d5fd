// History pages through V2KEVManager against the local test service: cloud
// pages towards older messages from a position, local pages filtered by
// element type, the engine's refusal of a zero count (also of a count that
// only fills the high bits), and a group page from a sequence that includes
// it.
#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "api/objc/V2KEVManager+Message.h"
#include "api/objc/value/V2KEVMessage.h"
#include "api/objc/value/V2KEVMessageListGetOption.h"
#include "tests/api_objc/message_operation_road_fixture.h"

namespace objc_road {
namespace {

using Texts = std::vector<std::string>;

class V2KEVMessageHistoryRoadTest : public MessageOperationRoadTest {
 protected:
  std::shared_ptr<ListAnswer> Page(V2KEVMessageListGetOption* option) {
    return AwaitList(^(void (^succ)(NSArray*), V2KEVFail fail) {
      [manager_ getHistoryMessageList:option succ:succ fail:fail];
    });
  }
};

TEST_F(V2KEVMessageHistoryRoadTest, PagesOfAConversationFromTheCloudAndTheLocalStore) {
  ASSERT_NO_FATAL_FAILURE(InitAndLogin("alice"));
  for (NSString* text in [NSArray arrayWithObjects:@"m1", @"m2", @"m3", @"m4", @"m5", nil]) {
    ASSERT_NE(SendText(text, @"bob", nil), nil);
  }

  auto first = AwaitList(^(void (^succ)(NSArray*), V2KEVFail fail) {
    [manager_ getC2CHistoryMessageList:@"bob" count:3 lastMsg:nil succ:succ fail:fail];
  });
  ASSERT_EQ(first->code, 0) << first->text;
  EXPECT_TRUE(first->on_main_queue);
  EXPECT_EQ(TextsOf(first->list), (Texts{"m5", "m4", "m3"}));
  V2KEVMessage* position = [first->list lastObject];
  auto second = AwaitList(^(void (^succ)(NSArray*), V2KEVFail fail) {
    [manager_ getC2CHistoryMessageList:@"bob" count:3 lastMsg:position succ:succ fail:fail];
  });
  ASSERT_EQ(second->code, 0) << second->text;
  EXPECT_EQ(TextsOf(second->list), (Texts{"m2", "m1"}));

  // The local store: element types are kept for local fetches only.
  struct {
    NSInteger type;
    NSArray* element_types;
    size_t count;
  } cases[] = {
      {V2KEV_GET_LOCAL_OLDER_MSG, [NSArray arrayWithObject:[NSNumber numberWithInt:1]], 5},
      {V2KEV_GET_LOCAL_OLDER_MSG, [NSArray arrayWithObject:[NSNumber numberWithInt:2]], 0},
      {V2KEV_GET_CLOUD_OLDER_MSG, [NSArray arrayWithObject:[NSNumber numberWithInt:2]], 5},
  };
  for (const auto& c : cases) {
    V2KEVMessageListGetOption* option = [[[V2KEVMessageListGetOption alloc] init] autorelease];
    [option setUserID:@"bob"];
    [option setCount:10];
    [option setGetType:c.type];
    [option setMessageTypeList:c.element_types];
    auto page = Page(option);
    ASSERT_EQ(page->code, 0) << page->text;
    ASSERT_NE(page->list, nil);  // an empty page is an empty array
    EXPECT_EQ([page->list count], c.count) << c.type;
  }

  // Newer messages from a position, in the engine's order.
  V2KEVMessageListGetOption* newer = [[[V2KEVMessageListGetOption alloc] init] autorelease];
  [newer setUserID:@"bob"];
  [newer setCount:10];
  [newer setGetType:V2KEV_GET_LOCAL_NEWER_MSG];
  [newer setLastMsg:position];
  auto newer_page = Page(newer);
  ASSERT_EQ(newer_page->code, 0) << newer_page->text;
  Texts newer_texts = TextsOf(newer_page->list);
  std::sort(newer_texts.begin(), newer_texts.end());
  EXPECT_EQ(newer_texts, (Texts{"m4", "m5"}));

  // The count is the engine's to check; only its low 32 bits pass.
  for (NSUInteger count : {NSUInteger{0}, NSUInteger{4294967296ULL}}) {
    V2KEVMessageListGetOption* option = [[[V2KEVMessageListGetOption alloc] init] autorelease];
    [option setUserID:@"bob"];
    [option setCount:count];
    auto refused = Page(option);
    EXPECT_EQ(refused->code, 6017) << count;
    EXPECT_EQ(refused->text, "count is zero");
    EXPECT_TRUE(refused->on_main_queue);
  }
}

TEST_F(V2KEVMessageHistoryRoadTest, AGroupPageFromASequenceIncludesIt) {
  ASSERT_NO_FATAL_FAILURE(InitAndLogin("alice"));
  NSString* group = [NSString stringWithUTF8String:kGroup];
  NSMutableArray* sent = [NSMutableArray array];
  for (NSString* text in [NSArray arrayWithObjects:@"g1", @"g2", @"g3", nil]) {
    V2KEVMessage* message = SendText(text, nil, group);
    ASSERT_NE(message, nil);
    [sent addObject:message];
  }
  const uint64_t middle = [(V2KEVMessage*)[sent objectAtIndex:1] seq];
  ASSERT_GT(middle, 0u);

  V2KEVMessageListGetOption* option = [[[V2KEVMessageListGetOption alloc] init] autorelease];
  [option setGroupID:group];
  [option setCount:10];
  [option setLastMsgSeq:middle];
  auto page = Page(option);
  ASSERT_EQ(page->code, 0) << page->text;
  EXPECT_EQ(TextsOf(page->list), (Texts{"g2", "g1"}));

  // lastMsg decides over lastMsgSeq.
  [option setLastMsg:[sent objectAtIndex:1]];
  [option setLastMsgSeq:[(V2KEVMessage*)[sent objectAtIndex:2] seq]];
  auto from_message = Page(option);
  ASSERT_EQ(from_message->code, 0) << from_message->text;
  EXPECT_EQ(TextsOf(from_message->list), (Texts{"g1"}));
}

}  // namespace
}  // namespace objc_road
