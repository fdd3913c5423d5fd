// Changes of messages through V2KEVManager against the local test service:
// lookup by ID, revoke, local and cloud deletion, clearing a conversation,
// modify with the server's conflict, read marks, and a local insert whose
// ID and key the app's message carries at once.
#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "api/objc/V2KEVManager+Message.h"
#include "api/objc/holder/KEVMessage.h"
#include "api/objc/value/V2KEVMessage.h"
#include "api/objc/value/V2KEVTextElem.h"
#include "tests/api_objc/message_operation_road_fixture.h"

namespace objc_road {
namespace {

using nerova::testing::DrainMainQueueUntil;
using Texts = std::vector<std::string>;

class V2KEVMessageChangeRoadTest : public MessageOperationRoadTest {
 protected:
  std::shared_ptr<ListAnswer> Find(NSArray* ids) {
    return AwaitList(^(void (^succ)(NSArray*), V2KEVFail fail) {
      [manager_ findMessages:ids succ:succ fail:fail];
    });
  }
};

TEST_F(V2KEVMessageChangeRoadTest, FindRevokeDeleteAndClear) {
  ASSERT_NO_FATAL_FAILURE(InitAndLogin("alice"));
  V2KEVMessage* first = SendText(@"first", @"bob", nil);
  V2KEVMessage* second = SendText(@"second", @"bob", nil);

  // Empty IDs are skipped; nothing left is the engine's refusal.
  auto found = Find([NSArray arrayWithObjects:[first msgID], @"", [second msgID], nil]);
  ASSERT_EQ(found->code, 0) << found->text;
  Texts texts = TextsOf(found->list);
  std::sort(texts.begin(), texts.end());
  EXPECT_EQ(texts, (Texts{"first", "second"}));
  auto nothing = Find([NSArray arrayWithObject:@""]);
  EXPECT_EQ(nothing->code, 6017);
  EXPECT_EQ(nothing->text, "message_id_list is empty");
  EXPECT_TRUE(nothing->on_main_queue);

  auto revoked = Await(^(V2KEVSucc succ, V2KEVFail fail) {
    [manager_ revokeMessage:first succ:succ fail:fail];
  });
  ASSERT_EQ(revoked->code, 0) << revoked->text;
  EXPECT_EQ(revokes_->revokes(), 1u);
  // The stored copy turns revoked when the server's notice arrives.
  bool stored_revoked = false;
  for (int round = 0; round < 200 && !stored_revoked; ++round) {
    auto stored = Find([NSArray arrayWithObject:[first msgID]]);
    ASSERT_EQ([stored->list count], 1u);
    stored_revoked = [(V2KEVMessage*)[stored->list objectAtIndex:0] status] == V2KEV_MSG_STATUS_LOCAL_REVOKED;
  }
  EXPECT_TRUE(stored_revoked);

  auto deleted = Await(^(V2KEVSucc succ, V2KEVFail fail) {
    [manager_ deleteMessageFromLocalStorage:second succ:succ fail:fail];
  });
  ASSERT_EQ(deleted->code, 0) << deleted->text;
  auto after_delete = Find([NSArray arrayWithObject:[second msgID]]);
  for (V2KEVMessage* message in after_delete->list) EXPECT_EQ([message status], V2KEV_MSG_STATUS_HAS_DELETED);

  // The cloud: a list longer than the configured maximum is the engine's
  // refusal; one message goes to the server.
  V2KEVMessage* third = SendText(@"third", @"bob", nil);
  NSMutableArray* too_many = [NSMutableArray array];
  for (int i = 0; i < 51; ++i) [too_many addObject:third];
  auto refused = Await(^(V2KEVSucc succ, V2KEVFail fail) {
    [manager_ deleteMessages:too_many succ:succ fail:fail];
  });
  EXPECT_EQ(refused->code, 6017);
  EXPECT_EQ(deletes_->requests(), 0u);
  auto cloud = Await(^(V2KEVSucc succ, V2KEVFail fail) {
    [manager_ deleteMessages:[NSArray arrayWithObject:third] succ:succ fail:fail];
  });
  ASSERT_EQ(cloud->code, 0) << cloud->text;
  EXPECT_EQ(deletes_->requests(), 1u);

  auto cleared = Await(^(V2KEVSucc succ, V2KEVFail fail) {
    [manager_ clearC2CHistoryMessage:@"bob" succ:succ fail:fail];
  });
  ASSERT_EQ(cleared->code, 0) << cleared->text;
  EXPECT_EQ(deletes_->requests(), 2u);
}

TEST_F(V2KEVMessageChangeRoadTest, ModifyAnswersTheMessageAlsoOnAConflict) {
  ASSERT_NO_FATAL_FAILURE(InitAndLogin("alice"));
  struct ModifyCompletionAnswer {
    int calls = 0;
    int code = -1;
    std::string text;
    V2KEVMessage* message = nil;
    bool on_main_queue = false;
  };
  auto answer = std::make_shared<ModifyCompletionAnswer>();
  ModifyCompletionAnswer& result = *answer;
  auto modify = [&](V2KEVMessage* message) {
    result = ModifyCompletionAnswer();
    [manager_ modifyMessage:message
                 completion:^(int code, NSString* desc, V2KEVMessage* msg) {
                   ++answer->calls;
                   answer->code = code;
                   answer->text = desc != nil ? [desc UTF8String] : "";
                   answer->message = [msg retain];
                   answer->on_main_queue = platform::MainQueuePoster::GetInstance()->RunsTasksOnCurrentThread();
                 }];
    EXPECT_TRUE(DrainMainQueueUntil([&] { return result.calls > 0; }));
    return [result.message autorelease];
  };

  V2KEVMessage* sent = SendText(@"before", @"bob", nil);
  // The stored copy, to modify again after the first change.
  auto stored = Find([NSArray arrayWithObject:[sent msgID]]);
  ASSERT_EQ([stored->list count], 1u);
  V2KEVMessage* stale = [stored->list objectAtIndex:0];

  [[sent textElem] setText:@"after"];
  V2KEVMessage* changed = modify(sent);
  ASSERT_EQ(result.code, 0) << result.text;
  EXPECT_TRUE(result.on_main_queue);
  ASSERT_NE(changed, nil);
  EXPECT_NE(changed, sent);  // a new object
  EXPECT_TRUE([[[changed textElem] text] isEqualToString:@"after"]);
  EXPECT_EQ(modifies_->modifies(), 1u);

  // The server holds a newer version now: a conflict (the engine's 8006),
  // answered with the server's version of the message.
  [[stale textElem] setText:@"stale"];
  V2KEVMessage* conflict = modify(stale);
  EXPECT_EQ(result.code, 8006);
  ASSERT_NE(conflict, nil);
  EXPECT_TRUE([[[conflict textElem] text] isEqualToString:@"after"]);

  // An unsent message is refused by the engine, with the message.
  V2KEVMessage* refused = modify([manager_ createTextMessage:@"draft"]);
  EXPECT_EQ(result.code, 6017);
  EXPECT_EQ(result.text, "the message status must be sent successfully");
  EXPECT_NE(refused, nil);
}

TEST_F(V2KEVMessageChangeRoadTest, ReadMarksAndALocalInsert) {
  ASSERT_NO_FATAL_FAILURE(InitAndLogin("alice"));
  pushes_->DeliverC2C(C2CText("bob", "alice", now_, "unread"));
  ASSERT_TRUE(pushes_->WaitForAcks(1, std::chrono::seconds(30)));
  auto c2c = Await(^(V2KEVSucc succ, V2KEVFail fail) {
    [manager_ markC2CMessageAsRead:@"bob" succ:succ fail:fail];
  });
  EXPECT_EQ(c2c->code, 0) << c2c->text;
  EXPECT_TRUE(c2c->on_main_queue);
  EXPECT_EQ(read_states_->requests("im_open_msg.msg_report").size(), 1u);
  pushes_->DeliverGroup(GroupText("bob", now_ + 1, "group unread"), {"alice", "bob"});
  ASSERT_TRUE(pushes_->WaitForAcks(2, std::chrono::seconds(30)));
  auto group = Await(^(V2KEVSucc succ, V2KEVFail fail) {
    [manager_ markGroupMessageAsRead:[NSString stringWithUTF8String:kGroup] succ:succ fail:fail];
  });
  EXPECT_EQ(group->code, 0) << group->text;
  EXPECT_EQ(read_states_->requests("group_open_svc.group_msg_report").size(), 1u);
  auto all = Await(^(V2KEVSucc succ, V2KEVFail fail) {
    [manager_ markAllMessageAsRead:succ fail:fail];
  });
  EXPECT_EQ(all->code, 0) << all->text;
  EXPECT_EQ(read_states_->requests("im_open_msg.read_all_msg").size(), 1u);

  V2KEVMessage* message = [manager_ createTextMessage:@"kept here"];
  auto inserted = std::make_shared<Answer>();
  AnswerBlocks blocks(inserted);
  NSString* message_id = [manager_ insertC2CMessageToLocalStorage:message
                                                               to:@"bob"
                                                           sender:@"alice"
                                                             succ:blocks.succ()
                                                             fail:blocks.fail()];
  // At once: the ID and the key's parts.
  ASSERT_GT([message_id length], 0u);
  EXPECT_TRUE([[message msgID] isEqualToString:message_id]);
  EXPECT_GT([[message getMessage] clientTime], 0u);
  EXPECT_NE([[message getMessage] random], 0u);
  EXPECT_EQ(inserted->calls, 0);
  ASSERT_TRUE(DrainMainQueueUntil([&] { return inserted->calls > 0; }));
  ASSERT_EQ(inserted->code, 0) << inserted->text;
  EXPECT_EQ([message status], V2KEV_MSG_STATUS_LOCAL_IMPORTED);
  auto found = Find([NSArray arrayWithObject:message_id]);
  EXPECT_EQ(TextsOf(found->list), (Texts{"kept here"}));
}

}  // namespace
}  // namespace objc_road
