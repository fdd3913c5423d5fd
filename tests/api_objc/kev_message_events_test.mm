// KEVEngineObserver's message and conversation events, fed directly with
// engine records: the order of the simple and advanced calls, group senders,
// revocations, a listener freed while registered, listeners implementing
// only some selectors, deleted conversation IDs, unread totals by filter,
// the synchronisation and the conversation-group order data.
#import <Foundation/Foundation.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "api/objc/KEVEngineObserver.h"
#include "api/objc/V2KEVSDKListener.h"
#include "api/objc/listener/V2KEVAdvancedMsgListener.h"
#include "api/objc/listener/V2KEVConversationListener.h"
#include "api/objc/listener/V2KEVSimpleMsgListener.h"
#include "api/objc/value/V2KEVConversation.h"
#include "api/objc/value/V2KEVConversationListFilter.h"
#include "api/objc/value/V2KEVGroupMemberInfo.h"
#include "api/objc/value/V2KEVMessage.h"
#include "api/objc/value/V2KEVMessageExtension.h"
#include "api/objc/value/V2KEVMessageReaction.h"
#include "api/objc/value/V2KEVMessageReactionChangeInfo.h"
#include "api/objc/value/V2KEVMessageReceipt.h"
#include "api/objc/value/V2KEVTextElem.h"
#include "api/objc/value/V2KEVUserFullInfo.h"
#include "api/objc/value/V2KEVUserInfo.h"
#include "core/model/element/custom_element.h"
#include "core/model/element/text_element.h"
#include "core/model/media_element/image_element.h"
#include "platform/system/main_queue_poster.h"
#include "tests/api_objc/main_queue_drain.h"

// Writes one line per call into a shared log, so the order across listeners
// shows.
@interface EventLog : NSObject <V2KEVSimpleMsgListener, V2KEVAdvancedMsgListener, V2KEVConversationListener,
                                V2KEVSDKListener> {
 @public
  std::vector<std::string>* lines;
  bool off_main_queue;
  NSMutableArray* arrays;  // the conversation arrays received
}
@end

@implementation EventLog
- (instancetype)init {
  self = [super init];
  if (self != nil) arrays = [[NSMutableArray alloc] init];
  return self;
}
- (void)dealloc {
  [arrays release];
  [super dealloc];
}
- (void)add:(NSString*)line {
  if (!platform::MainQueuePoster::GetInstance()->RunsTasksOnCurrentThread()) off_main_queue = true;
  lines->push_back([line UTF8String]);
}
- (void)onRecvC2CTextMessage:(NSString*)msgID sender:(V2KEVUserInfo*)info text:(NSString*)text {
  [self add:[NSString stringWithFormat:@"c2c text %@ from %@ (%@)", text, [info userID], [info nickName]]];
}
- (void)onRecvC2CCustomMessage:(NSString*)msgID sender:(V2KEVUserInfo*)info customData:(NSData*)data {
  [self add:[NSString stringWithFormat:@"c2c custom %lu bytes", (unsigned long)[data length]]];
}
- (void)onRecvGroupTextMessage:(NSString*)msgID
                       groupID:(NSString*)groupID
                        sender:(V2KEVGroupMemberInfo*)info
                          text:(NSString*)text {
  [self add:[NSString stringWithFormat:@"group text %@ in %@ from %@", text, groupID, [info nameCard]]];
}
- (void)onRecvNewMessage:(V2KEVMessage*)msg {
  [self add:[NSString stringWithFormat:@"new %@ first %@", [msg sender], [[msg textElem] text]]];
}
- (void)onRecvMessageRevoked:(NSString*)msgID {
  [self add:@"revoked"];
}
- (void)onRecvMessageRevoked:(NSString*)msgID operateUser:(V2KEVUserFullInfo*)operateUser reason:(NSString*)reason {
  [self add:[NSString stringWithFormat:@"revoked by %@ for %@", [operateUser userID], reason]];
}
- (void)onRecvMessageReadReceipts:(NSArray*)receiptList {
  NSMutableArray* parts = [NSMutableArray array];
  for (V2KEVMessageReceipt* receipt in receiptList) {
    [parts addObject:[NSString stringWithFormat:@"%@/%@/%d", [receipt msgID], [receipt groupID] ?: [receipt userID],
                                                [receipt readCount]]];
  }
  [self add:[NSString stringWithFormat:@"receipts [%@]", [parts componentsJoinedByString:@","]]];
}
- (void)onRecvC2CReadReceipt:(NSArray*)receiptList {
  V2KEVMessageReceipt* first = [receiptList objectAtIndex:0];
  [self add:[NSString stringWithFormat:@"c2c read %lu by %@ at %ld", (unsigned long)[receiptList count],
                                       [first userID], (long)[first timestamp]]];
}
- (void)onRecvMessageExtensionsChanged:(NSString*)msgID extensions:(NSArray*)extensions {
  NSMutableArray* parts = [NSMutableArray array];
  for (V2KEVMessageExtension* extension in extensions) {
    [parts addObject:[NSString stringWithFormat:@"%@=%@", [extension extensionKey], [extension extensionValue]]];
  }
  [self add:[NSString stringWithFormat:@"extensions %@", [parts componentsJoinedByString:@","]]];
}
- (void)onRecvMessageReactionsChanged:(NSArray*)changeInfos {
  for (V2KEVMessageReactionChangeInfo* change in changeInfos) {
    V2KEVMessageReaction* reaction = [[change reactionList] objectAtIndex:0];
    [self add:[NSString stringWithFormat:@"reaction %@ total %u users %lu", [reaction reactionID],
                                         [reaction totalUserCount], (unsigned long)[[reaction partialUserList] count]]];
  }
}
- (void)onConversationDeleted:(NSArray*)conversationIDList {
  [self add:[conversationIDList componentsJoinedByString:@","]];
}
- (void)onNewConversation:(NSArray*)conversationList {
  [arrays addObject:conversationList];
  [self add:[NSString stringWithFormat:@"new conversation %@", [[conversationList objectAtIndex:0] conversationID]]];
}
- (void)onTotalUnreadMessageCountChanged:(uint64_t)totalUnreadCount {
  [self add:[NSString stringWithFormat:@"total %llu", (unsigned long long)totalUnreadCount]];
}
- (void)onUnreadMessageCountChangedByFilter:(V2KEVConversationListFilter*)filter
                           totalUnreadCount:(uint64_t)totalUnreadCount {
  [self add:[NSString stringWithFormat:@"type %ld total %llu", (long)[filter type],
                                       (unsigned long long)totalUnreadCount]];
}
- (void)onSyncServerFinish {
  [self add:@"sync finished"];
}
- (void)onSyncServerFailed {
  [self add:@"sync failed"];
}
- (void)onExperimentalNotify:(NSString*)key param:(NSString*)param {
  [self add:[NSString stringWithFormat:@"%@ %@", key, param]];
}
@end

// Implements only the text call of the simple listener.
@interface TextOnly : NSObject <V2KEVSimpleMsgListener> {
 @public
  int texts;
}
@end

@implementation TextOnly
- (void)onRecvC2CTextMessage:(NSString*)msgID sender:(V2KEVUserInfo*)info text:(NSString*)text {
  ++texts;
}
@end

namespace {

using nerova::testing::DrainMainQueue;

std::shared_ptr<im::Message> C2C(const std::string& sender, std::vector<std::unique_ptr<im::MessageBaseElement>> e) {
  auto message = std::make_shared<im::Message>();
  message->message_type = 1;
  message->sender_user_id = sender;
  message->receiver_user_id = "alice";
  message->sender_user_info.user_id = sender;
  message->sender_user_info.nick_name = sender + "-nick";
  message->is_message_sender = false;
  message->message_elements = std::move(e);
  return message;
}

std::unique_ptr<im::MessageBaseElement> TextElementOf(const std::string& text) {
  auto element = std::make_unique<im::TextElement>();
  element->content = text;
  return element;
}

std::unique_ptr<im::MessageBaseElement> Custom(size_t size) {
  auto element = std::make_unique<im::CustomElement>();
  element->data = std::string(size, 'x');
  return element;
}

class KEVMessageEventsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    observer_ = std::make_shared<KEVEngineObserver>();
    log_ = [[EventLog alloc] init];
    log_->lines = &lines_;
  }
  void TearDown() override {
    DrainMainQueue();
    [log_ release];
  }

  std::shared_ptr<KEVEngineObserver> observer_;
  EventLog* log_ = nil;
  std::vector<std::string> lines_;
};

TEST_F(KEVMessageEventsTest, SimpleCallsPerElementThenTheAdvancedCallPerMessage) {
  observer_->AddSimpleMsgListener(log_);
  observer_->AddAdvancedMsgListener(log_);
  TextOnly* text_only = [[[TextOnly alloc] init] autorelease];
  observer_->AddSimpleMsgListener(text_only);
  EventLog* freed = [[EventLog alloc] init];
  freed->lines = &lines_;
  observer_->AddSimpleMsgListener(freed);
  observer_->AddAdvancedMsgListener(freed);
  DrainMainQueue();
  [freed release];  // freed while registered: never called

  std::vector<std::unique_ptr<im::MessageBaseElement>> first;
  first.push_back(TextElementOf("hi"));
  first.push_back(std::make_unique<im::ImageElement>());
  first.push_back(Custom(3));
  std::vector<std::unique_ptr<im::MessageBaseElement>> second;
  second.push_back(TextElementOf("again"));
  observer_->OnReceiveNewMessages({C2C("bob", std::move(first)), C2C("carol", std::move(second))});
  EXPECT_TRUE(lines_.empty());  // nothing before the main queue runs
  DrainMainQueue();
  EXPECT_EQ(lines_, (std::vector<std::string>{"c2c text hi from bob (bob-nick)", "c2c custom 3 bytes",
                                              "new bob first hi", "c2c text again from carol (carol-nick)",
                                              "new carol first again"}));
  EXPECT_FALSE(log_->off_main_queue);
  EXPECT_EQ(text_only->texts, 2);

  // A group message: its group ID and the sender's member record.
  lines_.clear();
  std::vector<std::unique_ptr<im::MessageBaseElement>> group;
  group.push_back(TextElementOf("to all"));
  auto message = C2C("bob", std::move(group));
  message->message_type = 2;
  message->group_id = "g1";
  message->sender_group_member_info.name_card = "Bob in g1";
  observer_->OnReceiveNewMessages({message});
  DrainMainQueue();
  EXPECT_EQ(lines_, (std::vector<std::string>{"group text to all in g1 from Bob in g1", "new bob first to all"}));
}

// Events that arrive while their block waits join it, until something else
// is posted: that comes between them, in the order reported. Within one
// block the senders' IDs and names are shared strings: each message keeps
// its own, also when two differ only in case and when more names pass than
// are kept at once.
TEST_F(KEVMessageEventsTest, EventsJoinTheWaitingBlockAndKeepTheirOrderAndNames) {
  observer_->AddSimpleMsgListener(log_);
  observer_->AddConversationListener(log_);
  DrainMainQueue();
  auto from = [](const std::string& sender, const std::string& nick, const std::string& text) {
    std::vector<std::unique_ptr<im::MessageBaseElement>> elements;
    elements.push_back(TextElementOf(text));
    auto message = C2C(sender, std::move(elements));
    message->sender_user_info.nick_name = nick;
    return message;
  };
  std::vector<std::string> expected;
  // Twelve senders, twice over, in events of three; "bob" and "Bob" swap
  // their names.
  std::vector<std::pair<std::string, std::string>> senders = {{"bob", "Bob"}, {"Bob", "bob"}};
  for (int i = 0; i < 10; ++i) senders.emplace_back("u" + std::to_string(i), "nick " + std::to_string(i));
  im::IMMessageObserver::MessageList event;
  for (int round = 0; round < 2; ++round) {
    for (const auto& [id, nick] : senders) {
      const std::string text = "r" + std::to_string(round) + id;
      event.push_back(from(id, nick, text));
      expected.push_back("c2c text " + text + " from " + id + " (" + nick + ")");
      if (event.size() == 3) {
        observer_->OnReceiveNewMessages(event);
        event.clear();
      }
    }
  }
  observer_->OnConversationDeleted({im::ConversationKey(1, "1001")});
  expected.push_back("c2c_1001");
  observer_->OnReceiveNewMessages({from("carol", "Carol", "after")});
  expected.push_back("c2c text after from carol (Carol)");
  EXPECT_TRUE(lines_.empty());
  DrainMainQueue();
  EXPECT_EQ(lines_, expected);
}

TEST_F(KEVMessageEventsTest, RevocationsGiveOneBlockEachAndBothSelectors) {
  observer_->AddAdvancedMsgListener(log_);
  std::map<im::MessageKey, MessageRevokerInfo> revoked;
  for (uint64_t sequence : {1, 2, 3}) {
    im::MessageKey key;
    key.message_type = 1;
    key.sender_user_id = "bob";
    key.sequence = sequence;
    key.random = sequence;
    MessageRevokerInfo info;
    info.revoker.user_id = "bob";
    info.reason = "typo";
    revoked[key] = info;
  }
  observer_->OnReceiveMessageRevoked(revoked);
  DrainMainQueue();
  ASSERT_EQ(lines_.size(), 6u);
  for (size_t i = 0; i < 6; i += 2) {
    EXPECT_EQ(lines_[i], "revoked");
    EXPECT_EQ(lines_[i + 1], "revoked by bob for typo");
  }
}

TEST_F(KEVMessageEventsTest, ReceiptsExtensionsAndReactions) {
  observer_->AddAdvancedMsgListener(log_);
  // C2C: the first receipt decides the kind for the whole list.
  im::C2CMessageReceiptInfo whole;
  whole.user_id = "bob";
  whole.receipt_timestamp = 1700000000;
  im::C2CMessageReceiptInfo single = whole;
  single.message_id = "m1";
  observer_->OnReceiveC2CReadReceipts({whole, single});
  observer_->OnReceiveC2CReadReceipts({single});
  observer_->OnReceiveC2CReadReceipts({});  // nothing at all
  im::GroupMessageReceiptInfo group;
  group.group_id = "g1";
  group.message_id = "m2";
  group.read_count = 4;
  observer_->OnReceiveGroupMessageReceipts({group});
  observer_->OnReceiveGroupMessageReceipts({});  // an empty array still goes out
  im::MessageKey key;
  key.message_type = 1;
  key.sender_user_id = "bob";
  im::MessageExtensionItem a, b;
  a.key = "k1";
  a.value = "v1";
  b.key = "k2";
  b.value = "v2";
  observer_->OnReceiveMessageExtensionsChanged(key, {a, b});
  im::MessageReactionItem reaction;
  reaction.reaction_id = "like";
  reaction.total_user_count = 10;
  reaction.user_info_list.resize(3);
  observer_->OnReceiveMessageReactionsChanged({{key, {reaction}}});
  DrainMainQueue();
  EXPECT_EQ(lines_, (std::vector<std::string>{"c2c read 2 by bob at 1700000000", "receipts [m1/bob/0]",
                                              "receipts [m2/g1/4]", "receipts []", "extensions k1=v1,k2=v2",
                                              "reaction like total 10 users 3"}));
}

TEST_F(KEVMessageEventsTest, ConversationEvents) {
  observer_->SetConversationListener(log_);
  EventLog* second = [[[EventLog alloc] init] autorelease];
  std::vector<std::string> second_lines;
  second->lines = &second_lines;
  observer_->AddConversationListener(second);
  EventLog* sdk_only = [[[EventLog alloc] init] autorelease];
  std::vector<std::string> sdk_lines;
  sdk_only->lines = &sdk_lines;
  observer_->AddSDKListener(sdk_only);
  DrainMainQueue();
  EXPECT_EQ(observer_->ConversationListenerCount(), 2u);

  observer_->OnConversationDeleted({im::ConversationKey(1, "1001"), im::ConversationKey(2, "g1")});
  im::ConversationListFilter null_filter;
  observer_->OnTotalUnreadMessageCountChanged(&null_filter, 12);
  im::ConversationListFilter groups;
  groups.conversation_type = 2;
  observer_->OnTotalUnreadMessageCountChanged(&groups, 3);
  int32_t ok = 0;
  int32_t failed = 6014;
  observer_->OnSyncServerFinish(ok, "");
  observer_->OnSyncServerFinish(failed, "not login");
  auto conversation = std::make_shared<im::Conversation>();
  conversation->conversation_type = 1;
  conversation->user_id = "bob";
  observer_->OnNewConversation({conversation});
  observer_->OnExperimentalNotify("order-data");
  DrainMainQueue();
  EXPECT_EQ(lines_, (std::vector<std::string>{"c2c_1001,group_g1", "total 12", "type 2 total 3", "sync finished",
                                              "sync failed", "new conversation c2c_bob"}));
  EXPECT_EQ(second_lines, lines_);
  // Each listener got an array of its own.
  ASSERT_EQ([log_->arrays count], 1u);
  EXPECT_NE([log_->arrays objectAtIndex:0], [second->arrays objectAtIndex:0]);
  // The order data goes to the SDK listeners only.
  EXPECT_EQ(sdk_lines, (std::vector<std::string>{"OnConversationGroupOrderDataChanged order-data"}));

  // Replacing the set-style listener keeps the added one.
  observer_->SetConversationListener(nil);
  DrainMainQueue();
  EXPECT_EQ(observer_->ConversationListenerCount(), 1u);
}

}  // namespace
