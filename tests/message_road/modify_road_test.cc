// Message modification through the real engine and message center against
// the local test service: the user's own modification (refused statuses,
// success without a report, a conflict that stores and reports the
// server's version, a refusal without one, the row's local data kept), a
// locally imported message changed here only, and modify notifies (applied with their risk type,
// with or without the server's message; ignored for messages not stored,
// deleted or revoked, and for notifies that misname the sender); each
// change answered and told once its row is written, and a failed write
// answered as failed and told to nobody.
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "core/message/modify/message_modify.h"
#include "core/message/store/message_storage.h"
#include "core/model/element/text_element.h"
#include "core/storage/database/database.h"
#include "core/storage/notify/notify_center.h"
#include "testing/server/message_bodies.h"
#include "testing/server/modify_service.h"
#include "testing/server/pb_wire_reader.h"
#include "testing/server/pb_wire_writer.h"
#include "tests/message_road/message_road_fixture.h"

namespace road_test {
namespace {

using nerova::testing::MessageBodies;
using nerova::testing::ModifyService;
using nerova::testing::PbWireReader;
using nerova::testing::PbWireWriter;
using nerova::testing::TestMessage;

constexpr char kModifyRoadGroup[] = "@TGS#modify";

struct Stored {
  std::atomic<int> code{-1};
  int status = 0;
  std::string text;
  uint64_t version = 0;
  uint32_t risk = 0;
  uint32_t element_types = 0;
};

struct Modified {
  std::atomic<int> code{-1};
  std::string text;
  std::string answer;
  std::unique_ptr<im::Message> message;
};

std::string FirstTextOf(const im::Message& m) {
  if (m.message_elements.empty()) return "";
  auto* text = dynamic_cast<const im::TextElement*>(m.message_elements[0].get());
  return text ? text->content : "";
}

void SetText(im::Message* m, const std::string& content) {
  m->message_elements.clear();
  auto text = std::make_unique<im::TextElement>();
  text->content = content;
  m->message_elements.push_back(std::move(text));
}

class ModifyRoadTest : public MessageRoadTest {
 protected:
  void SetUp() override {
    MessageRoadTest::SetUp();
    modifies_ = std::make_unique<ModifyService>(service_.get(), messages_.get(), pushes_.get());
    messages_->groups().AddGroup(kModifyRoadGroup, "Public", {"alice", "bob"});
  }
  void TearDown() override {
    if (listening_) {
      OnLogicThread([this] {
        NotifyCenter::GetInstance()->Unregister(MessageModify::kConversationMessageEvent, this);
        NotifyCenter::GetInstance()->Unregister(MessageModify::kMessageModifiedEvent, this);
        NotifyCenter::GetInstance()->Unregister(MessageModify::kMessageModifiedEvent, &texts_at_events_);
      });
    }
    MessageRoadTest::TearDown();
    modifies_.reset();
  }

  // Stores alice's imported text "imported" to bob (random 778), never on
  // the server; answers a copy of it, or null when it was not stored.
  std::unique_ptr<im::Message> InsertImported() {
    auto imported = std::make_unique<im::Message>();
    imported->message_type = 1;
    imported->message_status = 5;
    imported->sender_user_id = "alice";
    imported->receiver_user_id = "bob";
    imported->client_time = now_ + 5;
    imported->server_time = now_ + 5;
    imported->sequence = 777;
    imported->random = 778;
    SetText(imported.get(), "imported");
    std::unique_ptr<im::Message> copy = imported->Clone();
    if (InsertLocal(std::move(imported)) != 0) return nullptr;
    return copy;
  }

  // Counts events 10004 with reason 12 and events 10033 from now on.
  void CountEvents() {
    listening_ = true;
    OnLogicThread([this] {
      NotifyCenter::GetInstance()->Register(
          MessageModify::kConversationMessageEvent, this,
          base::BindRepeating(
              [](std::atomic<int>* n, const im::ConversationKey&, uint32_t reason, const std::shared_ptr<im::Message>&) {
                if (reason == MessageModify::kModifyReason) ++*n;
              },
              &conversation_events_));
      NotifyCenter::GetInstance()->Register(
          MessageModify::kMessageModifiedEvent, this,
          base::BindRepeating([](std::atomic<int>* n, const std::shared_ptr<im::Message>&) { ++*n; },
                              &signaling_events_));
    });
  }

  // Reads the message's row as each event 10033 is heard from now on: what
  // a listener that looks the message up then finds ("<none>" without a
  // row).
  void ReadRowsAtModifiedEvents() {
    listening_ = true;
    OnLogicThread([this] {
      NotifyCenter::GetInstance()->Register(
          MessageModify::kMessageModifiedEvent, &texts_at_events_,
          base::BindRepeating(
              [](ModifyRoadTest* test, const std::shared_ptr<im::Message>& message) {
                test->center_->storage()->GetMessage(
                    message->GetMessageKey(),
                    base::BindOnce(
                        [](ModifyRoadTest* test, int, const std::string&, std::shared_ptr<im::Message> m) {
                          {
                            std::lock_guard<std::mutex> lock(test->heard_mutex_);
                            test->texts_at_events_.push_back(m ? FirstTextOf(*m) : "<none>");
                          }
                          // Outside the lock: a waiting test holds the
                          // waiter's lock while it takes this one.
                          Waiters().Changed();
                        },
                        test));
              },
              this));
    });
  }

  std::vector<std::string> TextsAtEvents() {
    std::lock_guard<std::mutex> lock(heard_mutex_);
    return texts_at_events_;
  }

  // Until DropFailingWrites, every write to the row of the message with
  // |random| fails as on a full disk.
  void FailWritesOf(uint64_t random) {
    RunStatement("create trigger fail_update before update on message when new.rand = " + std::to_string(random) +
                 " begin select raise(fail, 'database or disk is full'); end");
  }

  void DropFailingWrites() { RunStatement("drop trigger if exists fail_update"); }

  // Runs |sql| on the user's message database and waits for it to succeed.
  void RunStatement(const std::string& sql) {
    std::atomic<int> code{-1};
    OnLogicThread([&] {
      Database::GetInstance()->Execute({sql},
                                       base::BindOnce(
                                           [](std::atomic<int>* code, int c, const std::string&) {
                                             *code = c;
                                             Waiters().Changed();
                                           },
                                           &code),
                                       true);
    });
    ASSERT_TRUE(Waiters().WaitUntil([&] { return code.load() != -1; }));
    ASSERT_EQ(code.load(), 0) << sql;
  }

  // Modifies |message| and reads its row through the app's interface from
  // the answer: what the app finds when it looks on being answered.
  void ModifyThenReadAtTheAnswer(std::unique_ptr<im::Message> message, Modified* out, std::string* read) {
    const im::MessageKey key = message->GetMessageKey();
    std::atomic<bool> looked{false};
    engine_->ModifyMessage(std::move(message), [this, out, read, key, &looked](int32_t code, const std::string& text,
                                                                             std::unique_ptr<im::Message> result) {
      out->answer = text;
      out->text = result ? FirstTextOf(*result) : "<null>";
      out->message = std::move(result);
      out->code = code;
      engine_->QueryLocalMessageByMessageKey(
          {key}, [read, &looked](int32_t, const std::string&, std::vector<std::unique_ptr<im::Message>> found) {
            *read = found.size() == 1 && found[0] ? FirstTextOf(*found[0]) : "<none>";
            looked = true;
            Waiters().Changed();
          });
    });
    ASSERT_TRUE(Waiters().WaitUntil([&] { return looked.load(); }));
  }

  void ReadStored(const im::MessageKey& key, Stored* out) {
    OnLogicThread([&] {
      center_->storage()->GetMessage(
          key, base::BindOnce(
                   [](Stored* out, int code, const std::string&, std::shared_ptr<im::Message> m) {
                     if (m) {
                       out->status = m->message_status;
                       out->text = FirstTextOf(*m);
                       out->version = m->message_version;
                       out->risk = m->risk_type_identified;
                     }
                     out->code = m ? code : MessageStorage::kNotFound;
                     Waiters().Changed();
                   },
                   out));
    });
    ASSERT_TRUE(Waiters().WaitUntil([&] { return out->code.load() != -1; }));
  }

  std::string StoredText(const im::MessageKey& key) {
    Stored stored;
    ReadStored(key, &stored);
    return stored.code.load() == 0 ? stored.text : "<none>";
  }

  void Modify(std::unique_ptr<im::Message> message, Modified* out) {
    engine_->ModifyMessage(std::move(message),
                           [out](int32_t code, const std::string& text, std::unique_ptr<im::Message> result) {
                             out->answer = text;
                             out->text = result ? FirstTextOf(*result) : "<null>";
                             out->message = std::move(result);
                             out->code = code;
                             Waiters().Changed();
                           });
    ASSERT_TRUE(Waiters().WaitUntil([&] { return out->code.load() != -1; }));
  }

  std::unique_ptr<im::Message> SendToBob(const std::string& content) {
    std::mutex mutex;
    std::unique_ptr<im::Message> sent;
    std::atomic<int> code{-1};
    auto message = std::make_unique<im::Message>();
    message->message_type = 1;
    message->receiver_user_id = "bob";
    SetText(message.get(), content);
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
    std::lock_guard<std::mutex> lock(mutex);
    return sent;
  }

  // |notify| with |carried| in place of the modified message it carries
  // (its locator stays).
  static TestMessage CarryingAnother(TestMessage notify, const TestMessage& carried) {
    PbWireReader body;
    EXPECT_TRUE(body.Parse(notify.body));
    std::optional<PbWireReader> content = body.Message(2);
    EXPECT_TRUE(content.has_value());
    PbWireWriter rewritten;
    rewritten.Bytes(1, MessageBodies::WholeMessage(carried));
    rewritten.Bytes(3, content ? content->Text(3) : "");
    rewritten.Varint(5, 0);
    PbWireWriter out;
    out.Bytes(2, rewritten.bytes());
    notify.body = out.Take();
    return notify;
  }

  static im::MessageKey KeyOf(const TestMessage& m) {
    im::MessageKey key;
    key.message_type = m.is_group() ? 2 : 1;
    key.is_message_sender = false;
    key.sender_user_id = m.sender_user_id;
    key.sender_tiny_id = m.sender_tiny_id;
    key.receiver_user_id = m.receiver_user_id;
    key.receiver_tiny_id = m.receiver_tiny_id;
    key.group_id = m.group_id;
    key.client_time = m.client_time;
    key.server_time = m.server_time;
    key.sequence = m.sequence;
    key.random = m.random;
    return key;
  }

  std::unique_ptr<ModifyService> modifies_;
  std::atomic<int> conversation_events_{0};
  std::atomic<int> signaling_events_{0};
  std::mutex heard_mutex_;
  std::vector<std::string> texts_at_events_;
  bool listening_ = false;
};

TEST_F(ModifyRoadTest, OwnModificationStoresTheAnswerAndAConflictTakesTheServersVersion) {
  Login("alice");
  CountEvents();
  std::unique_ptr<im::Message> sent = SendToBob("first");
  ASSERT_NE(sent, nullptr);
  const im::MessageKey key = sent->GetMessageKey();

  // Not sent yet (or failed): refused, the caller's own message back.
  for (int32_t status : {1, 3}) {
    std::unique_ptr<im::Message> pending = sent->Clone();
    pending->message_status = status;
    SetText(pending.get(), "never");
    Modified refused;
    Modify(std::move(pending), &refused);
    EXPECT_EQ(refused.code.load(), MessageModify::kInvalidStatusCode) << status;
    EXPECT_EQ(refused.answer, "the message status must be sent successfully");
    EXPECT_EQ(refused.text, "never");
  }

  std::unique_ptr<im::Message> edit = sent->Clone();
  SetText(edit.get(), "edited");
  Modified done;
  Modify(std::move(edit), &done);
  ASSERT_EQ(done.code.load(), 0) << done.answer;
  EXPECT_EQ(done.text, "edited");
  EXPECT_EQ(done.message->message_version, 1u);
  EXPECT_TRUE(done.message->has_been_modified);
  Stored stored;
  ReadStored(key, &stored);
  EXPECT_EQ(stored.text, "edited");
  EXPECT_EQ(stored.version, 1u);
  // The caller's own change reaches only the caller.
  OnLogicThread([] {});
  EXPECT_TRUE(app_->modified().empty());
  EXPECT_EQ(conversation_events_.load(), 0);
  EXPECT_EQ(modifies_->modifies(), 1u);

  // From the first version again: the server holds a newer one, which
  // replaces what the caller asked for, here and in the answer.
  std::unique_ptr<im::Message> stale = sent->Clone();
  SetText(stale.get(), "stale");
  Modified conflict;
  Modify(std::move(stale), &conflict);
  EXPECT_EQ(conflict.code.load(), MessageModify::kConflictCode);
  EXPECT_EQ(conflict.answer, MessageModify::kConflictText);
  EXPECT_EQ(conflict.text, "edited");
  ASSERT_TRUE(Waiters().WaitUntil([&] { return app_->modified().size() == 1 && signaling_events_.load() == 1; }));
  EXPECT_EQ(app_->modified().front().second, "edited");
  EXPECT_EQ(conversation_events_.load(), 1);
  EXPECT_EQ(StoredText(key), "edited");

  // A message bob sent is not alice's to change: refused without a
  // message, nothing changes.
  TestMessage from_bob = C2CText("bob", "alice", now_ + 20, "bob's");
  pushes_->DeliverC2C(from_bob);
  ASSERT_TRUE(Waiters().WaitUntil([&] { return app_->received_count() >= 1; }));
  Modified not_mine;
  auto theirs = std::make_unique<im::Message>();
  theirs->message_type = 1;
  theirs->message_status = 2;
  theirs->is_message_sender = false;
  theirs->sender_user_id = "bob";
  theirs->receiver_user_id = "alice";
  theirs->sequence = from_bob.sequence;
  theirs->random = from_bob.random;
  theirs->server_time = from_bob.server_time;
  theirs->client_time = from_bob.client_time;
  SetText(theirs.get(), "forged");
  Modify(std::move(theirs), &not_mine);
  EXPECT_EQ(not_mine.code.load(), static_cast<int32_t>(ModifyService::kNotSenderCode));
  EXPECT_EQ(StoredText(KeyOf(from_bob)), "bob's");
  EXPECT_EQ(modifies_->modifies(), 1u);
}

TEST_F(ModifyRoadTest, OwnModificationKeepsTheLocalDataStoredMeanwhile) {
  Login("alice");
  std::unique_ptr<im::Message> sent = SendToBob("first");
  ASSERT_NE(sent, nullptr);
  const im::MessageKey key = sent->GetMessageKey();
  // The app's copy predates the local data stored here afterwards.
  std::unique_ptr<im::Message> edit = sent->Clone();
  SetText(edit.get(), "edited");
  std::unique_ptr<im::Message> local = sent->Clone();
  local->local_custom_string = "mine";
  local->local_custom_number = 7;
  std::atomic<int> updated{-1};
  engine_->UpdateLocalMessageContent(std::move(local), [&updated](int32_t code, const std::string&) {
    updated = code;
    Waiters().Changed();
  });
  ASSERT_TRUE(Waiters().WaitUntil([&] { return updated.load() != -1; }));
  ASSERT_EQ(updated.load(), 0);

  Modified done;
  Modify(std::move(edit), &done);
  ASSERT_EQ(done.code.load(), 0) << done.answer;
  EXPECT_EQ(done.message->local_custom_string, "mine");
  EXPECT_EQ(done.message->local_custom_number, 7);
  std::atomic<int> read{-1};
  std::string text, custom;
  int32_t number = 0;
  OnLogicThread([&] {
    center_->storage()->GetMessage(key, base::BindOnce(
                                            [](std::atomic<int>* read, std::string* text, std::string* custom,
                                               int32_t* number, int code, const std::string&,
                                               std::shared_ptr<im::Message> m) {
                                              if (m) {
                                                *text = FirstTextOf(*m);
                                                *custom = m->local_custom_string;
                                                *number = m->local_custom_number;
                                              }
                                              *read = m ? code : 1;
                                              Waiters().Changed();
                                            },
                                            &read, &text, &custom, &number));
  });
  ASSERT_TRUE(Waiters().WaitUntil([&] { return read.load() != -1; }));
  EXPECT_EQ(text, "edited");
  EXPECT_EQ(custom, "mine");
  EXPECT_EQ(number, 7);
}

TEST_F(ModifyRoadTest, ImportedMessageChangesHereOnlyAndIsReported) {
  Login("alice");
  CountEvents();
  std::unique_ptr<im::Message> copy = InsertImported();
  ASSERT_TRUE(copy);
  const im::MessageKey key = copy->GetMessageKey();

  std::unique_ptr<im::Message> edit = copy->Clone();
  SetText(edit.get(), "changed here");
  Modified done;
  Modify(std::move(edit), &done);
  EXPECT_EQ(done.code.load(), 0);
  EXPECT_EQ(done.text, "changed here");
  ASSERT_TRUE(Waiters().WaitUntil([&] { return app_->modified().size() == 1 && signaling_events_.load() == 1; }));
  EXPECT_EQ(conversation_events_.load(), 1);
  EXPECT_EQ(StoredText(key), "changed here");
  EXPECT_EQ(modifies_->modifies(), 0u);
}

TEST_F(ModifyRoadTest, NotifiesChangeOnlyStoredLiveMessagesOfTheNamedSender) {
  Login("alice");
  CountEvents();
  TestMessage c2c = C2CText("bob", "alice", now_ + 10, "c2c");
  pushes_->DeliverC2C(c2c);
  std::vector<TestMessage> group;
  for (int i = 0; i < 4; ++i) {
    TestMessage m = GroupText("bob", kModifyRoadGroup, now_ + 11 + i, "group " + std::to_string(i));
    m.sequence = pushes_->DeliverGroup(m, {"alice", "bob"});
    group.push_back(m);
  }
  ASSERT_TRUE(Waiters().WaitUntil([&] { return app_->received_count() >= 5; }));
  OnLogicThread([&] {
    center_->storage()->MarkMessageAsDeleted(KeyOf(group[2]));
    base::Value revoked(base::Value::Type::DICTIONARY);
    revoked.SetIntKey("status", 6);
    center_->storage()->UpdateMessage(KeyOf(group[3]), std::move(revoked));
  });
  const uint64_t bob = c2c.sender_tiny_id;
  const uint64_t carol = service_->users().FindByUserId("carol")->tiny_id;
  auto changed = [](TestMessage m, const std::string& text) {
    m.body = ModifyService::WithVersion(MessageBodies::TextBody(text), 1);
    m.modified = true;
    return m;
  };

  // Ignored: a group notify that names carol as the sender of bob's
  // message; a C2C notify whose modified message names carol; deleted,
  // revoked and unknown messages.
  TestMessage misnamed = changed(group[0], "by carol");
  misnamed.sender_tiny_id = carol;
  misnamed.sender_user_id = "carol";
  pushes_->PushNotify("alice", ModifyService::ModifyNotify(misnamed, carol, now_ + 20, 80001));
  TestMessage carols = changed(c2c, "carol's text");
  carols.sender_tiny_id = carol;
  carols.sender_user_id = "carol";
  pushes_->PushNotify("alice", CarryingAnother(ModifyService::ModifyNotify(c2c, bob, now_ + 20, 80002), carols));
  pushes_->PushNotify("alice", ModifyService::ModifyNotify(changed(group[2], "deleted"), bob, now_ + 20, 80003));
  pushes_->PushNotify("alice", ModifyService::ModifyNotify(changed(group[3], "revoked"), bob, now_ + 20, 80004));
  TestMessage unknown = changed(group[0], "unknown");
  unknown.sequence = 999;
  pushes_->PushNotify("alice", ModifyService::ModifyNotify(unknown, bob, now_ + 20, 80005));

  // Applied: bob's C2C message with its new text and risk type, and a
  // group message whose notify carries no message (its content stays).
  pushes_->PushNotify("alice", ModifyService::ModifyNotify(changed(c2c, "c2c edited"), bob, now_ + 21, 80006, 2));
  pushes_->PushNotify("alice", ModifyService::ModifyNotify(group[1], bob, now_ + 22, 80007, 3, false));
  ASSERT_TRUE(Waiters().WaitUntil([&] { return app_->modified().size() >= 2; }));
  OnLogicThread([] {});

  Stored c2c_stored, group_stored;
  ReadStored(KeyOf(c2c), &c2c_stored);
  EXPECT_EQ(c2c_stored.text, "c2c edited");
  EXPECT_EQ(c2c_stored.risk, 2u);
  ReadStored(KeyOf(group[1]), &group_stored);
  EXPECT_EQ(group_stored.text, "group 1");
  EXPECT_EQ(group_stored.risk, 3u);
  EXPECT_EQ(StoredText(KeyOf(group[0])), "group 0");
  EXPECT_EQ(c2c_stored.version, 1u);
  EXPECT_EQ(StoredText(KeyOf(group[2])), "group 2");
  EXPECT_EQ(StoredText(KeyOf(group[3])), "group 3");
  ASSERT_EQ(app_->modified().size(), 2u) << ::testing::PrintToString(app_->modified());
  EXPECT_EQ(app_->modified()[0].second, "c2c edited");
  EXPECT_EQ(app_->modified()[1].second, "group 1");
  EXPECT_EQ(conversation_events_.load(), 2);
  EXPECT_EQ(signaling_events_.load(), 2);
}

// A change is answered and told once its row is written: the app, looking
// the message up on the answer or on hearing of the change, finds the new
// content. A write that fails leaves a row that does not hold the change:
// the caller is answered with the storage's failure (a success would be
// false; the server's content still in the answer, since the server took
// it), or with the conflict it had, and nobody is told of a change.
TEST_F(ModifyRoadTest, AChangeIsAnsweredAndToldOnceWrittenAndAFailedWriteIsNotAnsweredAsDone) {
  Login("alice");
  CountEvents();
  ReadRowsAtModifiedEvents();
  std::unique_ptr<im::Message> sent = SendToBob("first");
  ASSERT_NE(sent, nullptr);
  const im::MessageKey key = sent->GetMessageKey();

  std::unique_ptr<im::Message> edit = sent->Clone();
  SetText(edit.get(), "edited");
  Modified done;
  std::string read;
  ModifyThenReadAtTheAnswer(std::move(edit), &done, &read);
  ASSERT_EQ(done.code.load(), 0) << done.answer;
  EXPECT_EQ(read, "edited");

  FailWritesOf(key.random);
  // The server takes the change; this device cannot keep it.
  std::unique_ptr<im::Message> again = done.message->Clone();
  SetText(again.get(), "not kept");
  Modified failed;
  ModifyThenReadAtTheAnswer(std::move(again), &failed, &read);
  EXPECT_EQ(failed.code.load(), Database::kFailure) << failed.answer;
  EXPECT_EQ(failed.text, "not kept");
  ASSERT_NE(failed.message, nullptr);
  EXPECT_EQ(failed.message->message_version, 2u);
  EXPECT_EQ(read, "edited");
  EXPECT_EQ(modifies_->modifies(), 2u);
  // From the first version: the server's newer one comes back and cannot
  // be stored either.
  std::unique_ptr<im::Message> stale = sent->Clone();
  SetText(stale.get(), "stale");
  Modified conflict;
  ModifyThenReadAtTheAnswer(std::move(stale), &conflict, &read);
  EXPECT_EQ(conflict.code.load(), MessageModify::kConflictCode);
  EXPECT_EQ(conflict.text, "not kept");
  EXPECT_EQ(read, "edited");

  // A change bob makes to his message, told to alice, that her device
  // cannot keep; then one it can.
  TestMessage refused = C2CText("bob", "alice", now_ + 20, "bob's");
  TestMessage kept = C2CText("bob", "alice", now_ + 21, "bob's other");
  pushes_->DeliverC2C(refused);
  pushes_->DeliverC2C(kept);
  ASSERT_TRUE(Waiters().WaitUntil([&] { return app_->received_count() >= 2; }));
  DropFailingWrites();
  FailWritesOf(refused.random);
  const uint64_t bob = refused.sender_tiny_id;
  uint32_t notify_random = 80100;
  for (TestMessage m : {refused, kept}) {
    m.body = ModifyService::WithVersion(MessageBodies::TextBody("changed by bob"), 1);
    m.modified = true;
    pushes_->PushNotify("alice", ModifyService::ModifyNotify(m, bob, now_ + 30, ++notify_random));
  }
  ASSERT_TRUE(Waiters().WaitUntil([&] { return !app_->modified().empty(); }));
  ASSERT_TRUE(Waiters().WaitUntil([&] { return TextsAtEvents().size() >= 1; }));
  OnLogicThread([] {});
  EXPECT_EQ(StoredText(KeyOf(refused)), "bob's");
  EXPECT_EQ(StoredText(KeyOf(kept)), "changed by bob");
  ASSERT_EQ(app_->modified().size(), 1u) << ::testing::PrintToString(app_->modified());
  EXPECT_EQ(app_->modified()[0].second, "changed by bob");
  EXPECT_EQ(TextsAtEvents(), std::vector<std::string>{"changed by bob"});
  EXPECT_EQ(conversation_events_.load(), 1);
  EXPECT_EQ(signaling_events_.load(), 1);
  DropFailingWrites();
}

TEST_F(ModifyRoadTest, AnImportedMessageWhoseWriteFailsIsAnsweredAsFailed) {
  Login("alice");
  CountEvents();
  std::unique_ptr<im::Message> copy = InsertImported();
  ASSERT_TRUE(copy);

  FailWritesOf(778);
  std::unique_ptr<im::Message> edit = copy->Clone();
  SetText(edit.get(), "not kept");
  Modified failed;
  std::string read;
  ModifyThenReadAtTheAnswer(std::move(edit), &failed, &read);
  EXPECT_EQ(failed.code.load(), Database::kFailure) << failed.answer;
  EXPECT_EQ(read, "imported");
  DropFailingWrites();

  edit = copy->Clone();
  SetText(edit.get(), "changed here");
  Modified done;
  ModifyThenReadAtTheAnswer(std::move(edit), &done, &read);
  EXPECT_EQ(done.code.load(), 0) << done.answer;
  EXPECT_EQ(read, "changed here");
  ASSERT_TRUE(Waiters().WaitUntil([&] { return app_->modified().size() == 1 && signaling_events_.load() == 1; }));
  OnLogicThread([] {});
  EXPECT_EQ(app_->modified()[0].second, "changed here");
  EXPECT_EQ(conversation_events_.load(), 1);
  EXPECT_EQ(modifies_->modifies(), 0u);
}

}  // namespace
}  // namespace road_test
