// Message extensions through the real engine and message center against the
// local test service: set, read and delete with the stored copy, a set that
// conflicts with the server's version, sets answered together all kept,
// the limits refused before any
// request, paged and shared reads, and the change notifications (applied
// once, deletes and clears, a notification for a message that is not
// stored, and one that names another user's conversation).
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "core/engine/util/module_util.h"
#include "core/message/extension/message_extension.h"
#include "core/message/store/message_storage.h"
#include "core/message/store/message_storage_codec.h"
#include "core/message/store/message_table.h"
#include "core/model/element/text_element.h"
#include "testing/server/extension_service.h"
#include "testing/server/pb_wire_writer.h"
#include "tests/message_road/message_road_fixture.h"

namespace road_test {
namespace {

using nerova::testing::ExtensionService;
using nerova::testing::PbWireWriter;
using nerova::testing::TestMessage;
using Items = std::vector<im::MessageExtensionItem>;
using Results = std::vector<im::MessageExtensionResultItem>;

im::MessageExtensionItem Item(const std::string& key, const std::string& value, uint32_t sequence = 0) {
  im::MessageExtensionItem item;
  item.key = key;
  item.value = value;
  item.sequence = sequence;
  return item;
}

// "key=value@sequence" per item, in order.
std::string ExtensionsText(const Items& items) {
  std::string text;
  for (const auto& item : items) text += item.key + "=" + item.value + "@" + std::to_string(item.sequence) + " ";
  return text;
}

// The app's observer, recording the extension events as well.
class ExtensionRecorder : public AppRecorder {
 public:
  struct Event {
    std::string message_id;
    bool deleted = false;
    std::vector<std::string> keys;
  };
  void OnReceiveMessageExtensionsChanged(const im::MessageKey& key, const Items& items) override {
    Event event{key.GetMessageUniqueID(), false, {}};
    for (const auto& item : items) event.keys.push_back(item.key + "=" + item.value);
    Add(std::move(event));
  }
  void OnReceiveMessageExtensionsDeleted(const im::MessageKey& key, const std::vector<std::string>& keys) override {
    Add(Event{key.GetMessageUniqueID(), true, keys});
  }
  std::vector<Event> events() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return events_;
  }

 private:
  void Add(Event event) {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      events_.push_back(std::move(event));
    }
    Waiters().Changed();
  }
  mutable std::mutex mutex_;
  std::vector<Event> events_;
};

struct Answer {
  std::atomic<int> code{-1};
  std::string text;
  Items items;
  Results results;
};

class ExtensionRoadTest : public MessageRoadTest {
 protected:
  void SetUp() override {
    MessageRoadTest::SetUp();
    extensions_ = std::make_unique<ExtensionService>(service_.get(), messages_.get(), pushes_.get());
    recorder_ = std::make_shared<ExtensionRecorder>();
    engine_->SetMessageObserver(recorder_);
  }
  void TearDown() override {
    MessageRoadTest::TearDown();
    extensions_.reset();
  }

  // A text from the logged-in alice to bob, sent with extension support.
  std::unique_ptr<im::Message> SendToBob() {
    std::mutex mutex;
    std::unique_ptr<im::Message> sent;
    std::atomic<int> code{-1};
    auto message = std::make_unique<im::Message>();
    message->message_type = 1;
    message->receiver_user_id = "bob";
    message->support_message_extension = true;
    auto text = std::make_unique<im::TextElement>();
    text->content = "extend me";
    message->message_elements.push_back(std::move(text));
    engine_->SendMessage(std::move(message), nullptr,
                         [&](int32_t c, const std::string&, std::unique_ptr<im::Message> result) {
                           {
                             std::lock_guard<std::mutex> lock(mutex);
                             sent = std::move(result);
                           }
                           code = c;
                           Waiters().Changed();
                         });
    EXPECT_TRUE(Waiters().WaitUntil([&] { return code.load() != -1; }));
    EXPECT_EQ(code.load(), 0);
    std::unique_ptr<im::Message> out;
    {
      std::lock_guard<std::mutex> lock(mutex);
      out = std::move(sent);
    }
    return out;
  }

  static void Done(Answer* answer, int32_t code, const std::string& text) {
    answer->text = text;
    answer->code = code;
    Waiters().Changed();
  }
  void Wait(const Answer& answer) { ASSERT_TRUE(Waiters().WaitUntil([&] { return answer.code.load() != -1; })); }

  void Set(const im::Message& message, const Items& items, Answer* answer) {
    engine_->SetMessageExtensions(message.Clone(), items, [answer](int32_t code, const std::string& text,
                                                                   const Results& results) {
      answer->results = results;
      Done(answer, code, text);
    });
    Wait(*answer);
  }
  void Delete(const im::Message& message, const std::vector<std::string>& keys, Answer* answer) {
    engine_->DeleteMessageExtensions(message.Clone(), keys, [answer](int32_t code, const std::string& text,
                                                                     const Results& results) {
      answer->results = results;
      Done(answer, code, text);
    });
    Wait(*answer);
  }
  void StartGet(const im::Message& message, Answer* answer) {
    engine_->GetMessageExtensions(message.Clone(), [answer](int32_t code, const std::string& text, const Items& items) {
      answer->items = items;
      Done(answer, code, text);
    });
  }
  std::string Get(const im::Message& message) {
    Answer answer;
    StartGet(message, &answer);
    Wait(answer);
    EXPECT_EQ(answer.code.load(), 0) << answer.text;
    return ExtensionsText(answer.items);
  }

  // The stored sequence and list (removed keys included).
  std::pair<uint32_t, std::string> Stored(const im::MessageKey& key) {
    std::atomic<int> code{-1};
    uint32_t sequence = 0;
    Items items;
    OnLogicThread([&] {
      center_->storage()->GetMessageExtensionList(
          key, base::BindOnce(
                   [](std::atomic<int>* code, uint32_t* sequence, Items* items, int c, const std::string&,
                      uint32_t s, Items got) {
                     *sequence = s;
                     *items = std::move(got);
                     *code = c;
                     Waiters().Changed();
                   },
                   &code, &sequence, &items));
    });
    EXPECT_TRUE(Waiters().WaitUntil([&] { return code.load() != -1; }));
    return {sequence, ExtensionsText(items)};
  }
  void WriteStored(const im::MessageKey& key, uint32_t sequence, const Items& items) {
    std::atomic<int> code{-1};
    OnLogicThread([&] {
      std::vector<uint8_t> content;
      if (!items.empty()) MessageStorageCodec().EncodeMessageExtensions(items, &content);
      base::Value values(base::Value::Type::DICTIONARY);
      values.SetKey(message_table::kExtensionSequence, base::Value(sequence));
      values.SetKey(message_table::kExtensionContent, base::Value(std::move(content)));
      center_->storage()->UpdateMessage(key, std::move(values),
                                        base::BindOnce([](std::atomic<int>* code, int c, const std::string&) {
                                          *code = c;
                                          Waiters().Changed();
                                        }, &code));
    });
    ASSERT_TRUE(Waiters().WaitUntil([&] { return code.load() != -1; }));
  }

  // A notification of sub type 104 for the C2C message of |sender| to
  // |receiver| (tiny IDs) named by |message|'s stamps, pushed to alice.
  void PushNotify(const im::Message& message, uint64_t sender, uint64_t receiver, uint32_t type,
                  const std::vector<PbWireWriter>& entries, uint32_t random_offset = 0) {
    PbWireWriter key;
    key.Varint(1, sender);
    key.Varint(2, receiver);
    key.Varint(3, message.sequence);
    key.Varint(4, message.random + random_offset);
    key.Varint(5, message.server_time);
    key.Varint(6, message.client_time);
    PbWireWriter content;
    content.Message(1, key);
    content.Varint(4, type);
    for (const PbWireWriter& entry : entries) content.Message(type + 4, entry);
    PbWireWriter body;
    body.Bytes(2, content.bytes());
    TestMessage notify;
    notify.sub_type = ExtensionService::kNotifySubType;
    notify.sender_tiny_id = TinyID("bob");
    notify.receiver_tiny_id = TinyID("alice");
    notify.sequence = ++notify_counter_;
    notify.random = notify_counter_;
    notify.server_time = now_;
    notify.client_time = now_;
    notify.body = body.Take();
    pushes_->PushNotify("alice", notify);
  }
  static PbWireWriter Entry(uint32_t global, const Items& items, bool fetch = false) {
    PbWireWriter entry;
    entry.Varint(1, global);
    if (fetch) entry.Varint(3, 1);
    for (const auto& item : items) {
      PbWireWriter out;
      out.Bytes(1, item.key);
      out.Bytes(2, item.value);
      out.Varint(3, item.sequence);
      entry.Message(4, out);
    }
    return entry;
  }
  static PbWireWriter DeleteEntry(uint32_t global, const Items& items) {
    PbWireWriter entry;
    entry.Varint(1, global);
    for (const auto& item : items) {
      PbWireWriter out;
      out.Bytes(1, item.key);
      out.Varint(3, item.sequence);
      entry.Message(3, out);
    }
    return entry;
  }
  uint64_t TinyID(const std::string& user) const { return service_->users().FindByUserId(user)->tiny_id; }
  // Drops the long connection and keeps it down; true once the engine says so.
  bool GoOffline() {
    service_->SetResetOnAccept(true);
    service_->ResetConnections();
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (std::chrono::steady_clock::now() < deadline) {
      bool connected = true;
      OnLogicThread([&] { connected = IsNetworkConnected(); });
      if (!connected) return true;
    }
    return false;
  }
  bool WaitForEvents(size_t count) {
    return Waiters().WaitUntil([&] { return recorder_->events().size() >= count; });
  }

  std::unique_ptr<ExtensionService> extensions_;
  std::shared_ptr<ExtensionRecorder> recorder_;
  uint32_t notify_counter_ = 91000;
};

TEST_F(ExtensionRoadTest, SetReadDeleteAndClearKeepTheStoredCopyAndAConflictTakesTheServersVersion) {
  Login("alice");
  std::unique_ptr<im::Message> sent = SendToBob();
  ASSERT_NE(sent, nullptr);
  const im::MessageKey key = sent->GetMessageKey();

  Answer set;
  Set(*sent, {Item("a", "1"), Item("b", "2")}, &set);
  ASSERT_EQ(set.code.load(), 0) << set.text;
  ASSERT_EQ(set.results.size(), 2u);
  EXPECT_EQ(set.results[0].error_code, 0u);
  EXPECT_EQ(Stored(key), std::make_pair(1u, std::string("a=1@1 b=2@1 ")));
  EXPECT_EQ(Get(*sent), "a=1@1 b=2@1 ");

  // The stored copy forgot b: the set names it at sequence 0, which the
  // server refuses with its own version; that version is taken here, so the
  // next set goes through.
  WriteStored(key, 1, {Item("a", "1", 1)});
  Answer conflict;
  Set(*sent, {Item("b", "3")}, &conflict);
  ASSERT_EQ(conflict.code.load(), 0);
  ASSERT_EQ(conflict.results.size(), 1u);
  EXPECT_EQ(conflict.results[0].error_code, MessageExtension::kResultKeyOutdated);
  EXPECT_EQ(conflict.results[0].extension.value, "2");
  EXPECT_EQ(Stored(key).second, "a=1@1 b=2@1 ");
  Answer again;
  Set(*sent, {Item("b", "3")}, &again);
  ASSERT_EQ(again.results.size(), 1u);
  EXPECT_EQ(again.results[0].error_code, 0u);
  EXPECT_EQ(Stored(key), std::make_pair(2u, std::string("a=1@1 b=3@2 ")));

  Answer removed;
  Delete(*sent, {"a"}, &removed);
  ASSERT_EQ(removed.code.load(), 0);
  // A removed key stays stored with its empty value and is not answered.
  EXPECT_EQ(Stored(key), std::make_pair(3u, std::string("a=@3 b=3@2 ")));
  EXPECT_EQ(Get(*sent), "b=3@2 ");

  Answer cleared;
  Delete(*sent, {}, &cleared);
  ASSERT_EQ(cleared.code.load(), 0);
  EXPECT_EQ(Stored(key), std::make_pair(4u, std::string()));
  EXPECT_EQ(Get(*sent), "");
  EXPECT_EQ(extensions_->requests(ExtensionService::kSetCommand), 5u);
}

TEST_F(ExtensionRoadTest, SetsAnsweredTogetherAreAllKeptInTheStoredCopy) {
  Login("alice");
  std::unique_ptr<im::Message> sent = SendToBob();
  ASSERT_NE(sent, nullptr);
  const im::MessageKey key = sent->GetMessageKey();
  Answer first;
  Set(*sent, {Item("a", "1")}, &first);
  ASSERT_EQ(first.code.load(), 0) << first.text;

  // Both read the stored list before either is answered; each answer is
  // applied to the list as the other left it.
  Answer second, third;
  auto done = [](Answer* answer) {
    return [answer](int32_t code, const std::string& text, const Results& results) {
      answer->results = results;
      Done(answer, code, text);
    };
  };
  engine_->SetMessageExtensions(sent->Clone(), {Item("b", "2")}, done(&second));
  engine_->SetMessageExtensions(sent->Clone(), {Item("c", "3")}, done(&third));
  Wait(second);
  Wait(third);
  EXPECT_EQ(second.code.load(), 0);
  EXPECT_EQ(third.code.load(), 0);
  EXPECT_EQ(Stored(key), std::make_pair(3u, std::string("a=1@1 b=2@2 c=3@3 ")));
}

TEST_F(ExtensionRoadTest, LimitsAndStatesAreRefusedBeforeAnyRequest) {
  Login("alice");
  std::unique_ptr<im::Message> sent = SendToBob();
  ASSERT_NE(sent, nullptr);
  Items twenty_one;
  std::vector<std::string> keys;
  for (int i = 0; i < 21; ++i) {
    twenty_one.push_back(Item("k" + std::to_string(i), "v"));
    keys.push_back("k" + std::to_string(i));
  }
  std::unique_ptr<im::Message> sending = sent->Clone();
  sending->message_status = 1;
  std::unique_ptr<im::Message> plain = sent->Clone();
  plain->support_message_extension = false;
  struct Case {
    const char* name;
    const im::Message* message;
    int operation;  // 0 set, 1 delete, 2 read
    Items items;
    std::vector<std::string> keys;
    std::string text;
  };
  const std::vector<Case> cases = {
      {"empty set", sent.get(), 0, {}, {}, "empty extension list"},
      {"21 items", sent.get(), 0, twenty_one, {}, "extension count exceed max limit(20)"},
      {"21 keys", sent.get(), 1, {}, keys, "extension count exceed max limit(20)"},
      {"sending", sending.get(), 0, {Item("a", "1")}, {}, "invalid message status"},
      {"sending read", sending.get(), 2, {}, {}, "invalid message status"},
      {"no support set", plain.get(), 0, {Item("a", "1")}, {}, "this message does not support setting extensions"},
      {"no support delete", plain.get(), 1, {}, {"a"}, "the message does not support removing extensions"},
      {"no support read", plain.get(), 2, {}, {}, "this message does not support message extensions"},
  };
  for (const Case& c : cases) {
    Answer answer;
    if (c.operation == 0) Set(*c.message, c.items, &answer);
    if (c.operation == 1) Delete(*c.message, c.keys, &answer);
    if (c.operation == 2) {
      StartGet(*c.message, &answer);
      Wait(answer);
    }
    EXPECT_EQ(answer.code.load(), 6017) << c.name;
    EXPECT_EQ(answer.text, c.text) << c.name;
  }
  EXPECT_EQ(extensions_->requests(ExtensionService::kSetCommand), 0u);
  EXPECT_EQ(extensions_->requests(ExtensionService::kGetCommand), 0u);

  twenty_one.pop_back();
  Answer twenty;
  Set(*sent, twenty_one, &twenty);
  EXPECT_EQ(twenty.code.load(), 0) << twenty.text;
  EXPECT_EQ(twenty.results.size(), 20u);
}

TEST_F(ExtensionRoadTest, ReadsOfOneMessageShareTheirPagesAndMergeThemOverTheStoredCopy) {
  Login("alice");
  std::unique_ptr<im::Message> sent = SendToBob();
  ASSERT_NE(sent, nullptr);
  for (const char* name : {"x", "y", "z"}) {
    Answer set;
    Set(*sent, {Item(name, name)}, &set);
    ASSERT_EQ(set.code.load(), 0);
  }
  // Forget everything here; the server answers one change per page.
  WriteStored(sent->GetMessageKey(), 0, {Item("old", "gone", 9)});
  extensions_->SetPageSize(1);
  Answer first;
  Answer second;
  // Both reads start in one turn of the logic thread, so the second always
  // finds the first still reading.
  OnLogicThread([&] {
    StartGet(*sent, &first);
    StartGet(*sent, &second);
  });
  Wait(first);
  Wait(second);
  EXPECT_EQ(ExtensionsText(first.items), "old=gone@9 x=x@1 y=y@2 z=z@3 ");
  EXPECT_EQ(ExtensionsText(second.items), ExtensionsText(first.items));
  // Three pages for both callers.
  EXPECT_EQ(extensions_->requests(ExtensionService::kGetCommand), 3u);
  EXPECT_EQ(Stored(sent->GetMessageKey()).first, 3u);
}

TEST_F(ExtensionRoadTest, NotificationsApplyOnceToTheMessageTheyNameAndReachTheObserver) {
  Login("alice");
  std::unique_ptr<im::Message> sent = SendToBob();
  ASSERT_NE(sent, nullptr);
  const im::MessageKey key = sent->GetMessageKey();
  Answer set;
  Set(*sent, {Item("k", "v")}, &set);
  ASSERT_EQ(Stored(key).first, 1u);
  const uint64_t alice = TinyID("alice");
  const uint64_t bob = TinyID("bob");
  const uint64_t carol = TinyID("carol");

  // A notification about bob's conversation with carol is not alice's.
  PushNotify(*sent, bob, carol, 1, {Entry(2, {Item("evil", "x", 2)})});
  // Entries 2, 3 and 5: the stored sequence follows the run to 3; all
  // items are applied and reported once.
  const std::vector<PbWireWriter> update = {Entry(2, {Item("k2", "a", 2)}), Entry(3, {Item("k3", "b", 3)}),
                                            Entry(5, {Item("k5", "c", 5)})};
  PushNotify(*sent, alice, bob, 1, update);
  ASSERT_TRUE(WaitForEvents(1));
  EXPECT_EQ(Stored(key), std::make_pair(3u, std::string("k=v@1 k2=a@2 k3=b@3 k5=c@5 ")));
  PushNotify(*sent, alice, bob, 1, update);
  // A delete of k2 and of a key not held here; then a notify for a message
  // that is not stored, reported from its own items.
  PushNotify(*sent, alice, bob, 2, {DeleteEntry(4, {Item("k2", "", 4), Item("nothere", "", 4)})});
  ASSERT_TRUE(WaitForEvents(2));
  PushNotify(*sent, alice, bob, 1, {Entry(9, {Item("elsewhere", "e", 9)})}, 1);
  ASSERT_TRUE(WaitForEvents(3));
  // A clear at 5 removes what is at 5 or below.
  PushNotify(*sent, alice, bob, 3, {Entry(5, {})});
  ASSERT_TRUE(WaitForEvents(4));

  const std::vector<ExtensionRecorder::Event> events = recorder_->events();
  ASSERT_EQ(events.size(), 4u);
  EXPECT_EQ(events[0].message_id, sent->GetMessageUniqueID());
  EXPECT_FALSE(events[0].deleted);
  EXPECT_EQ(events[0].keys, (std::vector<std::string>{"k2=a", "k3=b", "k5=c"}));
  EXPECT_TRUE(events[1].deleted);
  EXPECT_EQ(events[1].keys, (std::vector<std::string>{"k2"}));
  EXPECT_NE(events[2].message_id, sent->GetMessageUniqueID());
  EXPECT_EQ(events[2].keys, (std::vector<std::string>{"elsewhere=e"}));
  EXPECT_TRUE(events[3].deleted);
  EXPECT_EQ(events[3].keys, (std::vector<std::string>{"k", "k2", "k3", "k5"}));
  EXPECT_EQ(Stored(key), std::make_pair(5u, std::string()));
}

TEST_F(ExtensionRoadTest, WithoutAConnectionASetIsRefusedAndAReadAnswersTheStoredList) {
  Login("alice");
  std::unique_ptr<im::Message> sent = SendToBob();
  ASSERT_NE(sent, nullptr);
  Answer set;
  Set(*sent, {Item("a", "1"), Item("b", "2")}, &set);
  Answer removed;
  Delete(*sent, {"a"}, &removed);
  ASSERT_EQ(removed.code.load(), 0);
  ASSERT_TRUE(GoOffline());

  Answer refused;
  Set(*sent, {Item("c", "3")}, &refused);
  EXPECT_EQ(refused.code.load(), 9508);
  EXPECT_EQ(refused.text, "network is disconnected");
  // The stored list as it is, the removed key included.
  Answer read;
  StartGet(*sent, &read);
  Wait(read);
  EXPECT_EQ(read.code.load(), 0);
  EXPECT_EQ(ExtensionsText(read.items), "a=@2 b=2@1 ");
  EXPECT_EQ(extensions_->requests(ExtensionService::kGetCommand), 0u);
  service_->SetResetOnAccept(false);
}

TEST_F(ExtensionRoadTest, ALogoutAnswersAWaitingReadOnce) {
  Login("alice");
  std::unique_ptr<im::Message> sent = SendToBob();
  ASSERT_NE(sent, nullptr);
  // The server takes the read and never answers it.
  std::atomic<int> held{0};
  service_->RegisterHandler(ExtensionService::kGetCommand, [&](nerova::testing::SsoRequest&) {
    ++held;
    Waiters().Changed();
    return std::optional<nerova::testing::SsoAnswer>();
  });
  std::atomic<int> answers{0};
  Answer read;
  engine_->GetMessageExtensions(sent->Clone(), [&](int32_t code, const std::string& text, const Items&) {
    ++answers;
    Done(&read, code, text);
  });
  ASSERT_TRUE(Waiters().WaitUntil([&] { return held.load() == 1; }));
  Logout();
  Wait(read);
  // Interrupted, by the connection's logout or by the component's Uninit,
  // whichever ends it first.
  EXPECT_EQ(read.code.load(), 7009) << read.text;
  OnLogicThread([] {});
  EXPECT_EQ(answers.load(), 1);
}

TEST_F(ExtensionRoadTest, AnUpdateWithoutItsItemsIsFetchedBySequenceAndKeepsWhatWasAppliedAtOnce) {
  Login("alice");
  std::unique_ptr<im::Message> sent = SendToBob();
  ASSERT_NE(sent, nullptr);
  const im::MessageKey key = sent->GetMessageKey();
  for (const char* name : {"k", "f"}) {
    Answer set;
    Set(*sent, {Item(name, name)}, &set);
    ASSERT_EQ(set.code.load(), 0);
  }
  // Here only change 1 is known; the server holds change 2 (f).
  WriteStored(key, 1, {Item("k", "k", 1)});
  PushNotify(*sent, TinyID("alice"), TinyID("bob"), 1, {Entry(2, {}, true), Entry(3, {Item("k3", "c", 3)})});
  ASSERT_TRUE(WaitForEvents(2));
  const std::vector<ExtensionRecorder::Event> events = recorder_->events();
  EXPECT_EQ(events[0].keys, (std::vector<std::string>{"k3=c"}));
  EXPECT_EQ(events[1].keys, (std::vector<std::string>{"f=f"}));
  EXPECT_EQ(extensions_->requests(ExtensionService::kGetBySequenceCommand), 1u);
  // The fetched change moves the stored sequence to 2 and the item applied
  // at once stays.
  EXPECT_EQ(Stored(key), std::make_pair(2u, std::string("f=f@2 k=k@1 k3=c@3 ")));
}

// A fetched change can arrive after a later one was applied at once (a
// second notification carried it): the later value stays and is not
// reported again as a change.
TEST_F(ExtensionRoadTest, AFetchedChangeDoesNotOverwriteALaterOne) {
  Login("alice");
  std::unique_ptr<im::Message> sent = SendToBob();
  ASSERT_NE(sent, nullptr);
  const im::MessageKey key = sent->GetMessageKey();
  Answer first;
  Set(*sent, {Item("k", "k")}, &first);
  ASSERT_EQ(first.code.load(), 0);
  Answer second;
  Set(*sent, {Item("f", "f"), Item("g", "g")}, &second);
  ASSERT_EQ(second.code.load(), 0);
  // Change 3 (f) is already here; change 2 (f and g) is not.
  WriteStored(key, 1, {Item("k", "k", 1), Item("f", "newer", 3)});
  PushNotify(*sent, TinyID("alice"), TinyID("bob"), 1, {Entry(2, {}, true)});
  ASSERT_TRUE(WaitForEvents(1));
  EXPECT_EQ(recorder_->events()[0].keys, (std::vector<std::string>{"g=g"}));
  EXPECT_EQ(Stored(key), std::make_pair(2u, std::string("f=newer@3 g=g@2 k=k@1 ")));
}

}  // namespace
}  // namespace road_test
