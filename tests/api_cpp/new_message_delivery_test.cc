// New messages through the engine observer: a burst shares one main-queue
// closure yet keeps the queue's order with every other event, each message
// sees the listener sets as they stand when its calls start, and the texts a
// received value reads from its engine record stay valid in every copy, move
// and write that leaves the value.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "api/cpp/convert/message_convert.h"
#include "api/cpp/observer/v2kev_engine_observer.h"
#include "core/model/element/text_element.h"
#include "platform/system/main_queue_poster.h"

namespace {

std::string NewMessageDeliveryStr(const V2KEVString& text) { return std::string(text.CString(), text.Size()); }

std::shared_ptr<im::Message> TextMessage(const std::string& sender, uint64_t random, const std::string& text) {
  auto message = std::make_shared<im::Message>();
  message->message_type = 1;
  message->sender_user_id = sender;
  message->sender_user_info.nick_name = sender + " the sender, with a name longer than a short string";
  message->client_time = 1800000000;
  message->random = random;
  auto element = std::make_unique<im::TextElement>();
  element->content = text;
  message->message_elements.push_back(std::move(element));
  return message;
}

class Recorder : public V2KEVAdvancedMsgListener {
 public:
  explicit Recorder(std::vector<std::string>* events, std::string name) : events_(events), name_(std::move(name)) {}
  void OnRecvNewMessage(const V2KEVMessage& message) override {
    const auto* text = static_cast<const V2KEVTextElem*>(message.elemList[0]);
    events_->push_back(name_ + ":" + NewMessageDeliveryStr(text->text));
    if (on_message) on_message();
  }
  void OnRecvMessageReadReceipts(const NQV2KEVMessageReceiptVector& list) override {
    events_->push_back(name_ + ":receipt " + NewMessageDeliveryStr(list[0].msgID));
  }
  std::function<void()> on_message;

 private:
  std::vector<std::string>* events_;
  std::string name_;
};

class NewMessageDeliveryTest : public ::testing::Test {
 protected:
  void SetUp() override { queue_->SetManualMode(true); }
  void TearDown() override {
    queue_->RunUntilIdle();
    observer_->ClearListeners();
    queue_->SetManualMode(false);
  }

  platform::MainQueuePoster* queue_ = platform::MainQueuePoster::GetInstance();
  std::shared_ptr<V2KEVEngineObserver> observer_ = std::make_shared<V2KEVEngineObserver>();
};

// Messages reported back to back share a closure; any task posted in between
// (here a receipt, and the test's own marker) closes it, so nothing is heard
// ahead of what was posted before it.
TEST_F(NewMessageDeliveryTest, ABurstKeepsTheMainQueueOrder) {
  std::vector<std::string> events;
  Recorder listener(&events, "a");
  observer_->AddAdvancedMsgListener(&listener);
  observer_->OnReceiveNewMessages({TextMessage("bob", 1, "one"), TextMessage("bob", 2, "two")});
  im::GroupMessageReceiptInfo receipt;
  receipt.message_id = "m1";
  observer_->OnReceiveGroupMessageReceipts({receipt});
  observer_->OnReceiveNewMessages({TextMessage("bob", 3, "three")});
  queue_->PostTask([&] { events.push_back("marker"); });
  observer_->OnReceiveNewMessages({TextMessage("bob", 4, "four")});
  observer_->OnReceiveNewMessages({TextMessage("bob", 5, "five")});
  EXPECT_TRUE(events.empty());
  EXPECT_EQ(queue_->RunUntilIdle(), 5u);
  EXPECT_EQ(events, (std::vector<std::string>{"a:one", "a:two", "a:receipt m1", "a:three", "marker", "a:four",
                                              "a:five"}));
}

// Within one burst each message sees the sets as its calls start: a listener
// that leaves during the first message misses the second, one that joins
// during it hears the second, and one destroyed in between is never called.
TEST_F(NewMessageDeliveryTest, EachMessageOfABurstSeesTheListenersOfItsTurn) {
  std::vector<std::string> events;
  Recorder leaving(&events, "leaving");
  Recorder joining(&events, "joining");
  auto destroyed = std::make_unique<Recorder>(&events, "destroyed");
  Recorder* destroyed_address = destroyed.get();
  Recorder host(&events, "host");
  observer_->AddAdvancedMsgListener(&leaving);
  observer_->AddAdvancedMsgListener(&host);
  observer_->AddAdvancedMsgListener(destroyed_address);
  bool first = true;
  host.on_message = [&] {
    if (!first) return;
    first = false;
    observer_->RemoveAdvancedMsgListener(&leaving);
    observer_->AddAdvancedMsgListener(&joining);
    destroyed.reset();
  };
  observer_->OnReceiveNewMessages({TextMessage("bob", 1, "one"), TextMessage("bob", 2, "two")});
  EXPECT_EQ(queue_->RunUntilIdle(), 1u);
  auto heard = [&](const std::string& name) {
    std::vector<std::string> out;
    for (const auto& event : events) {
      if (event.rfind(name + ":", 0) == 0) out.push_back(event.substr(name.size() + 1));
    }
    return out;
  };
  EXPECT_EQ(heard("host"), (std::vector<std::string>{"one", "two"}));
  EXPECT_EQ(heard("joining"), (std::vector<std::string>{"two"}));
  // Address order decides whether the leaving listener came before the host
  // in the first message's walk; it never hears the second.
  EXPECT_LE(heard("leaving").size(), 1u);
  for (const auto& text : heard("leaving")) EXPECT_EQ(text, "one");
  for (const auto& text : heard("destroyed")) EXPECT_EQ(text, "one");
}

// The strings of a received value read its engine record's bytes; whatever
// leaves the value (a copied message, a copied element, a moved string, a
// string written through operator[]) owns or shares them safely after the
// delivered value and the engine's copy are gone.
TEST_F(NewMessageDeliveryTest, ReceivedTextsOutliveTheirValue) {
  struct Keeper : V2KEVAdvancedMsgListener {
    void OnRecvNewMessage(const V2KEVMessage& message) override {
      copy = std::make_unique<V2KEVMessage>(message);
      element.reset(new V2KEVTextElem(*static_cast<const V2KEVTextElem*>(message.elemList[0])));
      msg_id = message.msgID;
      nick = message.nickName;
    }
    std::unique_ptr<V2KEVMessage> copy;
    std::unique_ptr<V2KEVTextElem> element;
    V2KEVString msg_id;
    V2KEVString nick;
  } keeper;
  observer_->AddAdvancedMsgListener(&keeper);
  auto message = TextMessage("a-sender-id-longer-than-a-short-string", 18446744073709551615u, "hello there, world");
  message->sender_tiny_id = 18446744073709551615u;
  const std::string expected_id = message->GetMessageUniqueID();
  observer_->OnReceiveNewMessages({message});
  message.reset();
  queue_->RunUntilIdle();
  ASSERT_NE(keeper.copy, nullptr);
  auto second = std::make_unique<V2KEVMessage>(*keeper.copy);
  auto* text = static_cast<V2KEVTextElem*>(keeper.copy->elemList[0]);
  V2KEVString moved = std::move(text->text);
  EXPECT_TRUE(text->text.Empty());
  V2KEVString sender = keeper.copy->sender;
  sender[0] = 'X';
  keeper.copy->nickName[0] = 'Y';
  keeper.copy.reset();
  // The writes reached neither the other copy nor the record it shares.
  EXPECT_EQ(NewMessageDeliveryStr(second->msgID), expected_id);
  EXPECT_EQ(NewMessageDeliveryStr(second->sender), "a-sender-id-longer-than-a-short-string");
  EXPECT_EQ(NewMessageDeliveryStr(second->nickName).front(), 'a');
  EXPECT_EQ(ConvertToIMMessage(*second)->sender_user_info.nick_name.front(), 'a');
  EXPECT_EQ(NewMessageDeliveryStr(static_cast<const V2KEVTextElem*>(second->elemList[0])->text), "hello there, world");
  second.reset();
  EXPECT_EQ(NewMessageDeliveryStr(keeper.element->text), "hello there, world");
  // With the last holder of the record gone, what left the value still reads.
  keeper.element.reset();
  EXPECT_EQ(NewMessageDeliveryStr(moved), "hello there, world");
  EXPECT_EQ(NewMessageDeliveryStr(sender), "X-sender-id-longer-than-a-short-string");
  EXPECT_EQ(NewMessageDeliveryStr(keeper.msg_id), expected_id);
  EXPECT_EQ(NewMessageDeliveryStr(keeper.nick), "a-sender-id-longer-than-a-short-string the sender, with a name longer than a short string");
}

}  // namespace
