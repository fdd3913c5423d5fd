// The message and group events of the engine observer on their own: each
// engine event converted once, delivered on a main queue the test drains by
// hand, with the mappings where the engine's and the interface's numbers or
// shapes differ.
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "api/cpp/convert/message_convert.h"
#include "api/cpp/observer/v2kev_engine_observer.h"
#include "core/model/element/custom_element.h"
#include "core/model/element/text_element.h"
#include "core/model/media_element/image_element.h"
#include "platform/system/main_queue_poster.h"

namespace {

// Builds the string from pointer and size, not from a terminator, so text holding a zero byte
// keeps its full length.
std::string Str(const V2KEVString& text) { return std::string(text.CString(), text.Size()); }

// Flattens each overridden callback into one string, appended in call order, so a test can compare
// a whole run of deliveries with a single expected list. Topics and info changes go to lists of
// their own, which means their order relative to the other events is not recorded.
class GroupRecorder : public V2KEVGroupListener {
 public:
  void OnMemberEnter(const V2KEVString& group, const NQV2KEVGroupMemberInfoVector& list) override {
    events.push_back("enter:" + Str(group) + ":" + std::to_string(list.Size()));
  }
  void OnMemberLeave(const V2KEVString&, const V2KEVGroupMemberInfo& member) override {
    events.push_back("leave:" + Str(member.userID));
  }
  // Writes each change as type:value:bool:int. std::to_string prints the bool as 0 or 1, so a
  // change of type 8 with an empty value and true reads "8::1:0".
  void OnGroupInfoChanged(const V2KEVString&, const NQV2KEVGroupChangeInfoVector& list) override {
    for (size_t i = 0; i < list.Size(); ++i) {
      changes.push_back(std::to_string(list[i].type) + ":" + Str(list[i].value) + ":" +
                        std::to_string(list[i].boolValue) + ":" + std::to_string(list[i].intValue));
    }
  }
  // Records the size and the value under "k" only, which keeps the expectation independent of the
  // map's iteration order.
  void OnGroupAttributeChanged(const V2KEVString&, const NQV2KEVStringToV2KEVStringMap& map) override {
    events.push_back("attributes:" + std::to_string(map.Size()) + ":" + Str(map.Get("k")));
  }
  void OnGroupCounterChanged(const V2KEVString&, const V2KEVString& key, int64_t value) override {
    events.push_back("counter:" + Str(key) + "=" + std::to_string(value));
  }
  void OnReceiveJoinApplication(const V2KEVString&, const V2KEVGroupMemberInfo& member,
                                const V2KEVString& reason) override {
    events.push_back("apply:" + Str(member.userID) + ":" + Str(reason));
  }
  void OnApplicationProcessed(const V2KEVString&, const V2KEVGroupMemberInfo& op, bool agreed,
                              const V2KEVString&) override {
    events.push_back(std::string("processed:") + Str(op.userID) + ":" + (agreed ? "agreed" : "refused"));
  }
  void OnReceiveRESTCustomData(const V2KEVString&, const V2KEVBuffer& data) override {
    events.push_back("rest:" + std::string(reinterpret_cast<const char*>(data.Data()), data.Size()));
  }
  // Records the event before running the hook, so the entry is in place whatever the hook does to
  // the listeners. An empty std::function tests false, which lets tests without a hook leave it
  // unset; calling it empty would throw.
  void OnGroupCreated(const V2KEVString& group) override {
    events.push_back("created:" + Str(group));
    if (on_created) on_created();
  }
  void OnQuitFromGroup(const V2KEVString& group) override { events.push_back("quit:" + Str(group)); }
  // Keeps a copy, since the topics are examined after the callback has returned.
  void OnTopicChanged(const V2KEVString&, const V2KEVTopicInfo& topic) override { topics.push_back(topic); }
  std::vector<V2KEVTopicInfo> topics;
  std::vector<std::string> events;
  std::vector<std::string> changes;
  std::function<void()> on_created;
};

// Implements both message listener interfaces over one event list, which makes the order between
// simple and advanced callbacks visible. The two roles are registered separately, so a test that
// adds only one of them hears only that half.
class MessageRecorder : public V2KEVSimpleMsgListener, public V2KEVAdvancedMsgListener {
 public:
  void OnRecvC2CTextMessage(const V2KEVString&, const V2KEVUserFullInfo& sender, const V2KEVString& text) override {
    events.push_back("c2c-text:" + Str(sender.userID) + ":" + Str(text));
  }
  void OnRecvGroupTextMessage(const V2KEVString&, const V2KEVString& group, const V2KEVGroupMemberFullInfo& sender,
                              const V2KEVString& text) override {
    events.push_back("group-text:" + Str(group) + ":" + Str(sender.nameCard) + ":" + Str(text));
  }
  void OnRecvGroupCustomMessage(const V2KEVString&, const V2KEVString& group, const V2KEVGroupMemberFullInfo&,
                                const V2KEVBuffer& data) override {
    events.push_back("group-custom:" + Str(group) + ":" +
                     std::string(reinterpret_cast<const char*>(data.Data()), data.Size()));
  }
  // Notes just the number of elements; "new:3" stands for a message that arrived with three.
  void OnRecvNewMessage(const V2KEVMessage& message) override {
    events.push_back("new:" + std::to_string(message.elemList.Size()));
  }
  void OnRecvC2CReadReceipt(const NQV2KEVMessageReceiptVector& list) override { Receipts("conversation", list); }
  void OnRecvMessageReadReceipts(const NQV2KEVMessageReceiptVector& list) override { Receipts("messages", list); }
  void OnRecvMessageRevoked(const V2KEVString& id) override { events.push_back("revoked:" + Str(id)); }
  // The second overload of the revoke callback. Both write to the same list, and the longer entry
  // shows that this one ran with the revoker and the reason.
  void OnRecvMessageRevoked(const V2KEVString& id, const V2KEVUserFullInfo& by, const V2KEVString& reason) override {
    events.push_back("revoked:" + Str(id) + ":" + Str(by.userID) + ":" + Str(reason));
  }
  void OnRecvMessageModified(const V2KEVMessage& message) override {
    events.push_back("modified:" + Str(message.msgID));
  }
  // Looks at the first extension only, so a test has to report at least one.
  void OnRecvMessageExtensionsChanged(const V2KEVString&, const NQV2KEVMessageExtensionVector& list) override {
    events.push_back("extensions:" + Str(list[0].extensionKey) + "=" + Str(list[0].extensionValue));
  }
  void OnRecvMessageExtensionsDeleted(const V2KEVString&, const NQV2KEVStringVector& keys) override {
    events.push_back("extensions deleted:" + std::to_string(keys.Size()));
  }
  // Reaches through three levels: the first message's change, its first reaction and that
  // reaction's first listed user. None of the three lists may be empty in a test that triggers
  // this callback.
  void OnRecvMessageReactionsChanged(const NQV2KEVMessageReactionChangeInfoVector& list) override {
    const V2KEVMessageReaction& reaction = list[0].reactionList[0];
    events.push_back("reactions:" + Str(reaction.reactionID) + ":" + std::to_string(reaction.totalUserCount) + ":" +
                     Str(reaction.partialUserList[0].userID));
  }
  // Joins message ID and group ID without a separator, which stays readable because the receipts
  // in these tests fill at most one of them. A receipt with neither leaves a bare comma, as in
  // "conversation:,", while an empty list leaves only the prefix, as in "messages:".
  void Receipts(const std::string& kind, const NQV2KEVMessageReceiptVector& list) {
    std::string text = kind + ":";
    for (size_t i = 0; i < list.Size(); ++i) text += Str(list[i].msgID) + Str(list[i].groupID) + ",";
    events.push_back(text);
  }
  std::vector<std::string> events;
};

// The name card differs from the user ID, so an expectation shows which of the two fields was
// delivered.
im::GroupMemberInfo GroupEventsMember(const std::string& user_id) {
  im::GroupMemberInfo member;
  member.user_id = user_id;
  member.name_card = user_id + "'s card";
  return member;
}

// Puts the shared main queue into manual mode, so that posted events wait until the test calls
// RunUntilIdle. Listeners are locals of the test bodies and are already destroyed when TearDown
// runs; each test therefore has to drain its own events before it ends.
class MessageGroupEventsTest : public ::testing::Test {
 protected:
  void SetUp() override { queue_->SetManualMode(true); }
  void TearDown() override {
    // Drains before leaving manual mode, so nothing queued by this test is left for the next one,
    // which uses the same queue instance.
    queue_->RunUntilIdle();
    queue_->SetManualMode(false);
  }

  platform::MainQueuePoster* queue_ = platform::MainQueuePoster::GetInstance();
  // googletest creates a new fixture object for each test, so each test starts with an observer
  // that has none of the previous test's listeners.
  std::shared_ptr<V2KEVEngineObserver> observer_ = std::make_shared<V2KEVEngineObserver>();
};

TEST_F(MessageGroupEventsTest, GroupChangesKeepTheirOwnKindsAndOptionsAreRenumbered) {
  GroupRecorder listener;
  observer_->AddGroupListener(&listener);
  // Each row gives an engine change and the text GroupRecorder makes of it. For kind 8, an engine
  // value of 1 becomes true and 2 becomes false. For kinds 10, 11 and 12 the number drops by one:
  // 3 arrives as 2, and 1 as 0. Kind 42 has no counterpart and arrives as type 1 with its value
  // kept.
  struct Case {
    int32_t kind;
    std::string value;
    uint32_t int_value;
    std::string expected;
  } cases[] = {
      {1, "new name", 0, "1:new name:0:0"},
      // An attribute change and an empty change are not a name change.
      {7, "attr", 0, "7:attr:0:0"},
      {9, "", 0, "9::0:0"},
      {5, "ignored", 0, "5:carol:0:0"},  // the new owner's ID
      {8, "", 1, "8::1:0"},
      {8, "", 2, "8::0:0"},
      {10, "", 3, "10::0:2"},
      {11, "", 1, "11::0:0"},
      {12, "", 3, "12::0:2"},
      {42, "odd", 0, "1:odd:0:0"},
  };
  std::vector<im::GroupInfoChangeItem> changes;
  std::vector<std::string> expected;
  for (const Case& c : cases) {
    im::GroupInfoChangeItem item;
    item.change_type = c.kind;
    item.value = c.value;
    item.int_value = c.int_value;
    // Set on every item, though only kind 5 may use it. The other rows would fail if the owner's
    // ID replaced their own value.
    item.owner_user_id = "carol";
    changes.push_back(item);
    expected.push_back(c.expected);
  }
  // All changes travel in one event, so comparing the lists also checks that their order is kept.
  observer_->OnGroupInfoChanged("g1", changes);
  queue_->RunUntilIdle();
  EXPECT_EQ(listener.changes, expected);
}

TEST_F(MessageGroupEventsTest, GroupEventsReachTheGroupListenersInTheirShapes) {
  GroupRecorder listener;
  observer_->AddGroupListener(&listener);
  // An empty member list is still delivered, as "enter:g1:0".
  observer_->OnMemberEnter("g1", {});
  observer_->OnMemberLeave("g1", GroupEventsMember("bob"));
  observer_->OnMemberLeave("g1", GroupEventsMember("carol"));
  // The engine reports the outcome as a number: 1 arrives as agreed and 2 as refused.
  uint32_t agreed = 1;
  uint32_t refused = 2;
  observer_->OnApplicationProcessed("g1", GroupEventsMember("admin"), agreed, "");
  observer_->OnApplicationProcessed("g1", GroupEventsMember("admin"), refused, "");
  // Only an invitation waiting for an administrator asks the app; each
  // invited user once, by user ID, with the invitation's reason.
  observer_->OnReceiveGroupApplication(1, "g1", GroupEventsMember("inviter"), {GroupEventsMember("zed")}, "join");
  // The members dan, bea, dan give two callbacks, bea and then dan. The member passed to the app
  // is the invited user, not the inviter.
  observer_->OnReceiveGroupApplication(3, "g1", GroupEventsMember("inviter"), {GroupEventsMember("dan"), GroupEventsMember("bea"), GroupEventsMember("dan")},
                                       "invited");
  // Each counter gets its own callback, in key order: likes comes before views although it is
  // listed second. The value -1 checks that the sign survives. The empty map on the next line
  // produces no callback.
  observer_->OnGroupCounterChanged("g1", {{"views", 9}, {"likes", -1}});
  observer_->OnGroupCounterChanged("g1", {});
  // The listener receives the full map of two attributes, hence "attributes:2:v". The lists of
  // changed and deleted keys do not show up in the callback.
  observer_->OnGroupAttributeChanged("g1", {{"k", "v"}, {"other", ""}}, {"k"}, {"gone"});
  // The explicit length 3 is needed because a plain literal would end at the zero byte. The
  // expected entry is then 8 bytes: five for "rest:" and three of data.
  observer_->OnReceiveRESTCustomData("g1", std::string("a\0b", 3));
  EXPECT_TRUE(listener.events.empty());  // nothing runs inline
  queue_->RunUntilIdle();
  EXPECT_EQ(listener.events, (std::vector<std::string>{
                                 "enter:g1:0",
                                 "leave:bob",
                                 "leave:carol",
                                 "processed:admin:agreed",
                                 "processed:admin:refused",
                                 "apply:bea:invited",
                                 "apply:dan:invited",
                                 "counter:likes=-1",
                                 "counter:views=9",
                                 "attributes:2:v",
                                 std::string("rest:a\0b", 8),
                             }));
}

TEST_F(MessageGroupEventsTest, TopicChangesCarryTheTopicAndItsConversation) {
  GroupRecorder listener;
  observer_->AddGroupListener(&listener);
  im::GroupTopicInfo bare;
  bare.topic_info.group_id = "@QRV#_c@TOPIC#_1";
  bare.topic_info.group_name = "news";
  bare.topic_info.is_all_shutup = true;
  bare.topic_info.self_member_info.message_receive_option = 3;
  // Copied before a conversation is attached, so bare keeps a null conversation and covers the
  // case of a topic with no last message and an unread count of 0.
  im::GroupTopicInfo with_conversation = bare;
  with_conversation.conversation = std::make_shared<im::Conversation>();
  with_conversation.conversation->unread_message_count = 7;
  auto last = std::make_shared<im::Message>();
  last->sender_user_id = "bob";
  last->client_time = 3;
  last->random = 4;
  with_conversation.conversation->last_message = last;
  observer_->OnTopicChanged("@QRV#_c", bare);
  observer_->OnTopicChanged("@QRV#_c", with_conversation);
  queue_->RunUntilIdle();
  // Stops the test here on a wrong count, since the lines below index both entries.
  ASSERT_EQ(listener.topics.size(), 2u);
  const V2KEVTopicInfo& first = listener.topics[0];
  EXPECT_EQ(Str(first.topicID), "@QRV#_c@TOPIC#_1");
  EXPECT_EQ(Str(first.topicName), "news");
  EXPECT_TRUE(first.isAllMuted);
  EXPECT_EQ(first.recvOpt, V2KEV_RECEIVE_NOT_NOTIFY_MESSAGE);
  EXPECT_EQ(first.lastMessage, nullptr);
  EXPECT_EQ(first.unreadCount, 0u);
  const V2KEVTopicInfo& second = listener.topics[1];
  EXPECT_EQ(second.unreadCount, 7u);
  ASSERT_NE(second.lastMessage, nullptr);
  // The message ID is built from sender, client time and random, joined by dashes: bob, 3 and 4
  // give "bob-3-4".
  EXPECT_EQ(Str(second.lastMessage->msgID), "bob-3-4");

  // Copies own their message; the modify flag is not part of the value.
  V2KEVTopicInfo copy(second);
  copy.modifyFlag = 0x8;
  V2KEVTopicInfo flagged;
  flagged.modifyFlag = 0x101;
  // Assignment replaces the message but leaves the target's flag alone: copy stays at 0x8 rather
  // than taking 0x101, and its last message becomes null because flagged has none.
  copy = flagged;
  EXPECT_EQ(copy.modifyFlag, 0x8u);
  EXPECT_EQ(copy.lastMessage, nullptr);
  V2KEVTopicInfo again(listener.topics[1]);
  EXPECT_EQ(again.modifyFlag, 0u);
  ASSERT_NE(again.lastMessage, nullptr);
  // Different pointers show that the copy constructor duplicates the message instead of sharing
  // it.
  EXPECT_NE(again.lastMessage, second.lastMessage);
}

TEST_F(MessageGroupEventsTest, NewMessagesGoToSimpleListenersPerElementThenToAdvancedOnes) {
  MessageRecorder listener;
  observer_->AddSimpleMsgListener(&listener);
  observer_->AddAdvancedMsgListener(&listener);
  auto message = std::make_shared<im::Message>();
  message->message_type = 3;  // anything but one-to-one counts as a group
  message->group_id = "g1";
  message->sender_user_id = "bob";
  message->sender_group_member_info = GroupEventsMember("bob");
  auto text = std::make_unique<im::TextElement>();
  text->content = "hi";
  message->message_elements.push_back(std::move(text));
  // The image has no simple callback, so it appears only in the advanced listener's count of three
  // elements.
  message->message_elements.push_back(std::make_unique<im::ImageElement>());
  auto custom = std::make_unique<im::CustomElement>();
  custom->data = std::string("x\0y", 3);
  message->message_elements.push_back(std::move(custom));
  // A message with nothing for simple listeners still reaches the advanced ones, as "new:1".
  auto images_only = std::make_shared<im::Message>();
  images_only->message_type = 1;
  images_only->message_elements.push_back(std::make_unique<im::ImageElement>());
  observer_->OnReceiveNewMessages({message, images_only});
  queue_->RunUntilIdle();
  // The custom entry is 19 bytes long: 16 for "group-custom:g1:" and three of data, including the
  // zero byte.
  EXPECT_EQ(listener.events, (std::vector<std::string>{"group-text:g1:bob's card:hi",
                                                       std::string("group-custom:g1:x\0y", 19), "new:3", "new:1"}));
}

// A simple listener added after the report but before the delivery still
// hears the message, its sender named by the message when the profile has
// no ID.
TEST_F(MessageGroupEventsTest, ASimpleListenerAddedBeforeTheDeliveryGetsTheSender) {
  MessageRecorder listener;
  auto message = std::make_shared<im::Message>();
  message->message_type = 1;
  message->sender_user_id = "bob";
  message->sender_user_info.nick_name = "Bob";
  auto text = std::make_unique<im::TextElement>();
  text->content = "hi";
  message->message_elements.push_back(std::move(text));
  // Reported while no listener is registered. The test holds only if the listeners are looked up
  // when the queue is drained, not when the event is posted.
  observer_->OnReceiveNewMessages({message});
  observer_->AddSimpleMsgListener(&listener);
  observer_->AddAdvancedMsgListener(&listener);
  queue_->RunUntilIdle();
  EXPECT_EQ(listener.events, (std::vector<std::string>{"c2c-text:bob:hi", "new:1"}));
}

// The value keeps the engine's copy of the message as its record, shared
// with its own copies: what has no public field survives the engine letting
// go, and turning the value back into an engine message never writes the
// record the other copies share.
TEST_F(MessageGroupEventsTest, AReceivedMessageKeepsItsEngineRecordReadOnly) {
  // Stores a copy of the value, so the message can be examined after the callback has returned.
  struct Keeper : V2KEVAdvancedMsgListener {
    void OnRecvNewMessage(const V2KEVMessage& message) override { kept.push_back(message); }
    std::vector<V2KEVMessage> kept;
  } listener;
  observer_->AddAdvancedMsgListener(&listener);
  auto message = std::make_shared<im::Message>();
  message->message_type = 1;
  message->sender_user_id = "bob";
  message->sender_tiny_id = 10002;
  auto text = std::make_unique<im::TextElement>();
  text->content = "hi";
  message->message_elements.push_back(std::move(text));
  observer_->OnReceiveNewMessages({message});
  // Drops the test's own reference before delivery, so the queued event has to keep the message
  // alive by itself.
  message.reset();
  queue_->RunUntilIdle();
  ASSERT_EQ(listener.kept.size(), 1u);
  const V2KEVMessage copy = listener.kept[0];
  // Destroys the delivered value, leaving copy as the only holder of the shared record.
  listener.kept.clear();
  std::unique_ptr<im::Message> back = ConvertToIMMessage(copy);
  EXPECT_EQ(back->sender_tiny_id, 10002u);
  ASSERT_EQ(back->message_elements.size(), 1u);
  EXPECT_EQ(static_cast<const im::TextElement&>(*back->message_elements[0]).content, "hi");
  // Changes the converted message only. If the conversion had handed out the shared record, the
  // check below would read 1 instead of 10002.
  back->sender_tiny_id = 1;
  V2KEVMessage assigned;
  // Covers copy assignment, where the line that made copy covered copy construction.
  assigned = copy;
  EXPECT_EQ(ConvertToIMMessage(assigned)->sender_tiny_id, 10002u);
}

TEST_F(MessageGroupEventsTest, ReceiptsRevokesAndChangesReachTheAdvancedListeners) {
  MessageRecorder listener;
  observer_->AddAdvancedMsgListener(&listener);
  // A list mixing conversation and message receipts: each kind goes to its
  // own method, whatever the first receipt is.
  im::C2CMessageReceiptInfo whole;
  whole.user_id = "bob";
  im::C2CMessageReceiptInfo one = whole;
  one.message_id = "m1";
  im::C2CMessageReceiptInfo two = whole;
  two.message_id = "m2";
  // The receipt without a message ID goes to the conversation callback, and the two with IDs go to
  // the message callback, which runs first even though the conversation receipt leads the list.
  observer_->OnReceiveC2CReadReceipts({whole, one, two});
  observer_->OnReceiveC2CReadReceipts({});
  im::GroupMessageReceiptInfo group_receipt;
  group_receipt.group_id = "g1";
  observer_->OnReceiveGroupMessageReceipts({group_receipt});
  // The two empty lists behave differently: an empty one-to-one list causes no callback, while an
  // empty group list is still delivered and leaves the entry "messages:".
  observer_->OnReceiveGroupMessageReceipts({});

  im::MessageKey first;
  first.sender_user_id = "bob";
  first.client_time = 1;
  first.random = 1;
  im::MessageKey second = first;
  second.random = 2;
  MessageRevokerInfo by_bob{im::UserInfo(), "oops"};
  by_bob.revoker.user_id = "bob";
  // The key with random 2 is listed first, yet bob-1-1 is delivered before bob-1-2: the revokes
  // arrive in key order, with random deciding when sender and client time are equal. Each revoke
  // calls the short overload and then the one naming the revoker.
  observer_->OnReceiveMessageRevoked({{second, by_bob}, {first, by_bob}});

  im::Message modified;
  modified.sender_user_id = "bob";
  modified.client_time = 5;
  modified.random = 6;
  observer_->OnReceiveMessageModified(modified);
  im::MessageExtensionItem extension;
  extension.key = "k";
  extension.value = "v";
  observer_->OnReceiveMessageExtensionsChanged(first, {extension});
  observer_->OnReceiveMessageExtensionsDeleted(first, {"k", "l"});
  im::MessageReactionItem reaction;
  reaction.reaction_id = "smile";
  // The total exceeds the single user listed below, so an expectation of 4 shows that the count is
  // not derived from the partial list.
  reaction.total_user_count = 4;
  im::UserInfo reactor;
  reactor.user_id = "carol";
  reaction.user_info_list = {reactor};
  observer_->OnReceiveMessageReactionsChanged({{first, {reaction}}});
  queue_->RunUntilIdle();

  EXPECT_EQ(listener.events, (std::vector<std::string>{
                                 "messages:m1,m2,",
                                 "conversation:,",
                                 "messages:g1,",
                                 "messages:",
                                 "revoked:bob-1-1",
                                 "revoked:bob-1-1:bob:oops",
                                 "revoked:bob-1-2",
                                 "revoked:bob-1-2:bob:oops",
                                 "modified:bob-5-6",
                                 "extensions:k=v",
                                 "extensions deleted:2",
                                 "reactions:smile:4:carol",
                             }));
}

TEST_F(MessageGroupEventsTest, AListenerRemovedByAnotherDuringADeliveryStillHearsIt) {
  GroupRecorder a;
  GroupRecorder b;
  GroupRecorder* early = &a < &b ? &a : &b;  // called first: lower address
  GroupRecorder* late = early == &a ? &b : &a;
  // The listener at the higher address is added first, to show that the order of registration does
  // not set the order of calls.
  observer_->AddGroupListener(late);
  observer_->AddGroupListener(early);
  // The first to hear removes the other, which is in this delivery's
  // snapshot: it still hears this event, and no later one.
  early->on_created = [&] { observer_->RemoveGroupListener(late); };
  // Both events are queued before either is delivered. The removal happens during the first
  // delivery, so the second one takes its listeners afresh and no longer finds late.
  observer_->OnGroupCreated("g1");
  observer_->OnQuitFromGroup("g1");
  queue_->RunUntilIdle();
  EXPECT_EQ(early->events, (std::vector<std::string>{"created:g1", "quit:g1"}));
  EXPECT_EQ(late->events, (std::vector<std::string>{"created:g1"}));
}

}  // namespace
