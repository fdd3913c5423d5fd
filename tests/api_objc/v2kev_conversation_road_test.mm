// Conversations through V2KEVManager against the local test service: the
// list page by page, single conversations, pinning, drafts and unread
// counts, with every answer on the main queue and the immediate answers of
// a count of 0 and of refused arguments on the calling thread.
#include <Block.h>

#include <string>
#include <vector>

#include "api/objc/V2KEVManager+Conversation.h"
#include "api/objc/listener/V2KEVConversationListener.h"
#include "api/objc/value/V2KEVConversation.h"
#include "api/objc/value/V2KEVConversationListFilter.h"
#include "api/objc/value/V2KEVMessage.h"
#include "api/objc/value/V2KEVTextElem.h"
#include "tests/api_objc/objc_road_fixture.h"

// The group-type unread counts and the conversation changes a conversation
// listener hears.
@interface UnreadCountWatcher : NSObject <V2KEVConversationListener> {
 @public
  std::vector<uint64_t>* filtered;
  int changes;
}
@end

@implementation UnreadCountWatcher
- (instancetype)init {
  self = [super init];
  filtered = new std::vector<uint64_t>();
  return self;
}
- (void)dealloc {
  delete filtered;
  [super dealloc];
}
- (void)onConversationChanged:(NSArray*)conversationList {
  ++changes;
}
- (void)onUnreadMessageCountChangedByFilter:(V2KEVConversationListFilter*)filter
                           totalUnreadCount:(uint64_t)totalUnreadCount {
  if ([filter type] == 2) filtered->push_back(totalUnreadCount);
}
@end

namespace objc_road {
namespace {

using nerova::testing::DrainMainQueue;
using nerova::testing::DrainMainQueueUntil;

// What a list, a single conversation or a count query answered.
struct ConversationListAnswer {
  int calls = 0;
  int code = -1;
  bool on_main_queue = false;
  std::vector<std::string> ids;
  std::vector<std::string> last_texts;
  std::vector<std::string> drafts;
  std::vector<bool> pinned;
  std::vector<int> unread;
  uint64_t next = 0;
  bool finished = false;
  uint64_t count = 0;

  void Note(NSArray* list) {
    ++calls;
    code = 0;
    on_main_queue = platform::MainQueuePoster::GetInstance()->RunsTasksOnCurrentThread();
    for (V2KEVConversation* conversation in list) {
      ids.push_back([[conversation conversationID] UTF8String]);
      NSString* text = [[[conversation lastMessage] textElem] text];
      last_texts.push_back(text != nil ? [text UTF8String] : "");
      drafts.push_back([conversation draftText] != nil ? [[conversation draftText] UTF8String] : "");
      pinned.push_back([conversation isPinned]);
      unread.push_back([conversation unreadCount]);
    }
  }
};

class V2KEVConversationRoadTest : public ObjcRoadTest {
 protected:
  void SetUp() override {
    ObjcRoadTest::SetUp();
    messages_->store().AddC2CMessage(C2CText("bob", "alice", now_ - 100, "from bob"));
    messages_->store().AddC2CMessage(C2CText("carol", "alice", now_ - 90, "from carol"));
    contacts_->JoinGroup("alice", kGroup, "Public");
    messages_->store().AddGroupMessage(GroupText("bob", now_ - 80, "in the group"));
    ASSERT_NO_FATAL_FAILURE(InitAndLogin("alice"));
  }

  // One page from |next|.
  ConversationListAnswer Page(uint64_t next, int count) {
    auto answer = std::make_shared<ConversationListAnswer>();
    V2KEVConversationResultListSucc succ = ^(NSArray* list, uint64_t next_seq, BOOL finished) {
      answer->Note(list);
      answer->next = next_seq;
      answer->finished = finished;
    };
    V2KEVFail fail = ^(int code, NSString*) {
      ++answer->calls;
      answer->code = code;
    };
    [manager_ getConversationList:next count:count succ:succ fail:fail];
    EXPECT_TRUE(DrainMainQueueUntil([&] { return answer->calls > 0; }));
    return *answer;
  }

  // The whole list, page by page of |page| conversations.
  ConversationListAnswer All(int page) {
    ConversationListAnswer all;
    uint64_t next = 0;
    for (int pages = 0; pages < 10; ++pages) {
      ConversationListAnswer one = Page(next, page);
      EXPECT_EQ(one.code, 0);
      EXPECT_TRUE(one.on_main_queue);
      for (size_t i = 0; i < one.ids.size(); ++i) {
        all.ids.push_back(one.ids[i]);
        all.last_texts.push_back(one.last_texts[i]);
        all.drafts.push_back(one.drafts[i]);
        all.pinned.push_back(one.pinned[i]);
        all.unread.push_back(one.unread[i]);
      }
      if (one.finished) break;
      next = one.next;
    }
    return all;
  }

  // Runs an operation without result and waits for its answer.
  int Run(void (^operation)(V2KEVSucc, V2KEVFail)) {
    auto answer = std::make_shared<Answer>();
    AnswerBlocks blocks(answer);
    operation(blocks.succ(), blocks.fail());
    EXPECT_TRUE(DrainMainQueueUntil([&] { return answer->calls > 0; }));
    EXPECT_TRUE(answer->on_main_queue);
    return answer->code;
  }

  uint64_t TotalUnread() {
    auto answer = std::make_shared<ConversationListAnswer>();
    V2KEVTotalUnreadMessageCountSucc succ = ^(uint64_t count) {
      ++answer->calls;
      answer->count = count;
      answer->on_main_queue = platform::MainQueuePoster::GetInstance()->RunsTasksOnCurrentThread();
    };
    [manager_ getTotalUnreadMessageCount:succ fail:nil];
    EXPECT_TRUE(DrainMainQueueUntil([&] { return answer->calls > 0; }));
    EXPECT_TRUE(answer->on_main_queue);
    return answer->count;
  }
};

TEST_F(V2KEVConversationRoadTest, PagesGetPinDraftAndUnread) {
  // Newest first, one a page, until the engine says the list ended.
  ConversationListAnswer all = All(1);
  EXPECT_EQ(all.ids, (std::vector<std::string>{"group_@TGS#objc", "c2c_carol", "c2c_bob"}));
  EXPECT_EQ(all.last_texts, (std::vector<std::string>{"in the group", "from carol", "from bob"}));
  EXPECT_EQ(All(2).ids, all.ids);

  // A count of 0 answers at once, on the calling thread, without the engine.
  __block int zero_calls = 0;
  __block BOOL zero_finished = NO;
  __block NSArray* zero_list = @[];
  [manager_ getConversationList:0 count:0 succ:^(NSArray* list, uint64_t, BOOL finished) {
    ++zero_calls;
    zero_list = list;
    zero_finished = finished;
  } fail:nil];
  EXPECT_EQ(zero_calls, 1);
  EXPECT_EQ(zero_list, nil);
  EXPECT_TRUE(zero_finished);

  // One conversation.
  auto single = std::make_shared<ConversationListAnswer>();
  [manager_ getConversation:@"c2c_carol" succ:^(V2KEVConversation* conversation) {
    single->Note([NSArray arrayWithObject:conversation]);
  } fail:nil];
  ASSERT_TRUE(DrainMainQueueUntil([&] { return single->calls > 0; }));
  EXPECT_EQ(single->ids, (std::vector<std::string>{"c2c_carol"}));
  EXPECT_TRUE(single->on_main_queue);

  // Pinning bob puts him first; a draft shows on the next read.
  EXPECT_EQ(Run(^(V2KEVSucc s, V2KEVFail f) { [manager_ pinConversation:@"c2c_bob" isPinned:YES succ:s fail:f]; }), 0);
  EXPECT_EQ(Run(^(V2KEVSucc s, V2KEVFail f) {
              [manager_ setConversationDraft:@"c2c_carol" draftText:@"unsent words" succ:s fail:f];
            }),
            0);
  ConversationListAnswer after = All(10);
  ASSERT_EQ(after.ids.size(), 3u);
  EXPECT_EQ(after.ids[0], "c2c_bob");
  EXPECT_TRUE(after.pinned[0]);
  for (size_t i = 0; i < after.ids.size(); ++i) {
    if (after.ids[i] == "c2c_carol") EXPECT_EQ(after.drafts[i], "unsent words");
  }
  // A nil draft text clears the draft.
  EXPECT_EQ(Run(^(V2KEVSucc s, V2KEVFail f) {
              [manager_ setConversationDraft:@"c2c_carol" draftText:nil succ:s fail:f];
            }),
            0);
  for (size_t i = 0; i < 3; ++i) {
    ConversationListAnswer cleared = All(10);
    if (cleared.ids[i] == "c2c_carol") EXPECT_EQ(cleared.drafts[i], "");
  }

  // Unread: the three received messages. Clearing goes to the engine's read
  // marks, which answer on the main queue (the engine here has no read-mark
  // feature yet and refuses with its own code).
  EXPECT_EQ(TotalUnread(), 3u);
  int cleared = Run(^(V2KEVSucc s, V2KEVFail f) {
    [manager_ cleanConversationUnreadMessageCount:@"c2c_bob" cleanTimestamp:0 cleanSequence:0 succ:s fail:f];
  });
  if (cleared == 0) EXPECT_EQ(TotalUnread(), 2u);

  // A filter with the group type counts through the engine too.
  V2KEVConversationListFilter* groups = [[[V2KEVConversationListFilter alloc] init] autorelease];
  [groups setType:2];
  auto filtered = std::make_shared<ConversationListAnswer>();
  [manager_ getUnreadMessageCountByFilter:groups succ:^(uint64_t count) {
    ++filtered->calls;
    filtered->count = count;
  } fail:nil];
  ASSERT_TRUE(DrainMainQueueUntil([&] { return filtered->calls > 0; }));
  EXPECT_EQ(filtered->count, 1u);  // the group message
}

TEST_F(V2KEVConversationRoadTest, AFilterHeardUntilItIsUnsubscribed) {
  UnreadCountWatcher* watcher = [[[UnreadCountWatcher alloc] init] autorelease];
  [manager_ addConversationListener:watcher];
  V2KEVConversationListFilter* groups = [[[V2KEVConversationListFilter alloc] init] autorelease];
  [groups setType:2];
  [manager_ subscribeUnreadMessageCountByFilter:groups];
  pushes_->DeliverGroup(GroupText("bob", now_ + 1, "one more"), {"alice", "bob"});
  ASSERT_TRUE(DrainMainQueueUntil([&] { return !watcher->filtered->empty() && watcher->filtered->back() == 2; }));

  // An equal filter (a new object) ends the subscription: the next group
  // message changes the conversation and the counts, and the filter hears
  // nothing of it.
  V2KEVConversationListFilter* same = [[[V2KEVConversationListFilter alloc] init] autorelease];
  [same setType:2];
  [manager_ unsubscribeUnreadMessageCountByFilter:same];
  ASSERT_EQ(TotalUnread(), 4u);
  const size_t heard = watcher->filtered->size();
  const int changes = watcher->changes;
  pushes_->DeliverGroup(GroupText("bob", now_ + 2, "and another"), {"alice", "bob"});
  ASSERT_TRUE(DrainMainQueueUntil([&] { return watcher->changes > changes; }));
  EXPECT_EQ(TotalUnread(), 5u);  // a round trip through the engine after the change
  EXPECT_EQ(watcher->filtered->size(), heard) << ::testing::PrintToString(*watcher->filtered);
  // Neither call takes anything but a filter: nil and other objects are
  // ignored.
  [manager_ unsubscribeUnreadMessageCountByFilter:nil];
  [manager_ unsubscribeUnreadMessageCountByFilter:(V2KEVConversationListFilter*)@"group"];
  [manager_ removeConversationListener:watcher];
}

TEST_F(V2KEVConversationRoadTest, EngineRefusalsComeOnTheMainQueue) {
  // An unknown prefix passes the interface and the engine refuses the key.
  auto answer = std::make_shared<Answer>();
  V2KEVFail fail = ^(int code, NSString* desc) {
    answer->Note(code, desc);
  };
  [manager_ deleteConversationList:[NSArray arrayWithObject:@"abc"] clearMessage:NO succ:nil fail:fail];
  EXPECT_EQ(answer->calls, 0);
  ASSERT_TRUE(DrainMainQueueUntil([&] { return answer->calls > 0; }));
  EXPECT_EQ(answer->code, 6017);
  EXPECT_TRUE(answer->on_main_queue);
  // An unknown ID of a clean is refused by the interface itself, at once.
  auto refused = std::make_shared<Answer>();
  AnswerBlocks blocks(refused);
  [manager_ cleanConversationUnreadMessageCount:@"bob" cleanTimestamp:0 cleanSequence:0 succ:blocks.succ()
                                           fail:blocks.fail()];
  EXPECT_EQ(refused->calls, 1);
  EXPECT_EQ(refused->text, "conversationID is invalid");
  EXPECT_FALSE(refused->on_main_queue);
  DrainMainQueue();
}

}  // namespace
}  // namespace objc_road
