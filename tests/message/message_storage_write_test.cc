// The writes of MessageStorage on a real enciphered message database:
// insert with and without replace, the conversation's last message and its
// revoke, updates, receipts and clearing history.
#include <gtest/gtest.h>

#include <future>
#include <memory>
#include <string>
#include <vector>

#include "core/message/store/message_row_codec.h"
#include "core/message/store/message_storage_codec.h"
#include "core/storage/config/user_config.h"
#include "storage/fault_vfs.h"
#include "tests/message/message_storage_test_support.h"

namespace {

using namespace message_test;

class MessageStorageWriteTest : public MessageStorageTestBase {
 protected:
  // status of the row of |key|, read raw (-1 without a row).
  int64_t RawStatus(const im::Message& message) {
    base::Value rows = Raw("select status from message where rand=" + std::to_string(message.random));
    if (rows.GetList().empty()) return -1;
    return rows.GetList()[0].FindInt64Key("status").value_or(-1);
  }
  size_t RowCount() { return Raw("select id from message").GetList().size(); }
};

TEST_F(MessageStorageWriteTest, ReplaceUpdatesTheMessageAndKeepsItsSideColumnsAndId) {
  auto first = C2C("bob", 2000, 1, 11, true, "one");
  Store(first.get());
  const im::MessageKey key = first->GetMessageKey();

  // The features' side columns of the row.
  MessageStorageCodec codec;
  std::vector<uint8_t> members, extensions, reactions;
  codec.EncodeGroupMessageReadMembers({{10001, "ann"}}, {}, &members);
  im::MessageExtensionItem extension;
  extension.key = "k";
  extension.value = "v";
  codec.EncodeMessageExtensions({extension}, &extensions);
  im::MessageReactionItem reaction;
  reaction.reaction_id = "like";
  reaction.user_id_list = {"ann"};
  reaction.total_user_count = 1;
  codec.EncodeMessageReactions({reaction}, &reactions);
  base::Value side(base::Value::Type::DICTIONARY);
  side.SetKey("read_members", base::Value(members));
  side.SetUint64Key("extension_sequence", 5);
  side.SetKey("extension_content", base::Value(extensions));
  side.SetKey("reaction_content", base::Value(reactions));
  Result updated;
  storage_->UpdateMessage(key, std::move(side), Done(&updated));
  Wait(&updated);
  ASSERT_EQ(updated.code, 0);
  const base::Value before = Raw("select id from message");

  auto ignored = C2C("bob", 2000, 1, 11, true, "two");
  Store(ignored.get(), /*replace=*/false);
  EXPECT_EQ(TextOf(*Get(key)), "one");

  auto replacing = C2C("bob", 2000, 1, 11, true, "three");
  replacing->local_custom_number = 4;
  Store(replacing.get(), /*replace=*/true);
  Reopen();

  auto stored = Get(key);
  ASSERT_TRUE(stored);
  EXPECT_EQ(TextOf(*stored), "three");
  EXPECT_EQ(stored->local_custom_number, 4);
  EXPECT_EQ(Raw("select id from message") == before, true);  // one row, the same id

  Result ext;
  storage_->GetMessageExtensionList(key, base::BindOnce(
                                             [](Result* r, int code, const std::string&, uint32_t sequence,
                                                std::vector<im::MessageExtensionItem> items) {
                                               r->done = true;
                                               r->code = code;
                                               r->count = sequence * 100 + items.size();
                                             },
                                             &ext));
  Wait(&ext);
  EXPECT_EQ(ext.count, 501u);
  Result react;
  storage_->GetMessageReactions(key, base::BindOnce(
                                         [](Result* r, int code, const std::string&,
                                            std::vector<im::MessageReactionItem> items) {
                                           r->done = true;
                                           r->count = items.size() == 1 ? items[0].user_id_list.size() : 0;
                                         },
                                         &react));
  Wait(&react);
  EXPECT_EQ(react.count, 1u);
}

TEST_F(MessageStorageWriteTest, InsertsOfOneTaskAreSeenByTheReadsQueuedAfterThem) {
  // Neither write is awaited: the read queued after them finds both rows.
  auto c2c = C2C("bob", 2000, 1, 11);
  auto group = Group("g1", 5, 2001, 12);
  storage_->InsertMessage(c2c.get(), true);
  storage_->InsertMessage(group.get(), true);
  Result r;
  storage_->GetMessageListByKeys({c2c->GetMessageKey(), group->GetMessageKey()}, List(&r));
  Wait(&r);
  EXPECT_EQ(r.messages.size(), 2u);
  storage_.reset();  // rows still waiting for the end of the task are written
  auto late = C2C("bob", 2002, 2, 13);
  storage_ = std::make_unique<MessageStorage>(db_.get());
  storage_->InsertMessage(late.get(), true);
  storage_.reset();
  Reopen();
  EXPECT_EQ(RowCount(), 3u);
}

// Rows accepted in the task in which the session ends are the session's:
// Uninit queues them as its requests, so they land in the user's own files
// even when another user's open follows in the same task.
TEST_F(MessageStorageWriteTest, RowsWaitingForTheEndOfTheTaskAtLogoutLandInTheUsersOwnFiles) {
  auto row = C2C("bob", 2000, 1, 11);
  Result written;
  storage_->InsertMessage(row.get(), true, Done(&written));
  storage_->Uninit();
  Result opened;
  db_->Init(dir_.path(), 1400000000, "zoe", Done(&opened));
  Wait(&opened);
  ASSERT_EQ(opened.code, 0);
  Wait(&written);
  EXPECT_EQ(written.code, 0);
  EXPECT_EQ(RowCount(), 0u) << "in the next user's files";
  Reopen();
  EXPECT_EQ(RowCount(), 1u);
}

TEST_F(MessageStorageWriteTest, ABurstOfInsertsReachesTheDatabaseInSlicesAndIsStoredWhole) {
  // The database thread is held, so every write of the burst waits in its
  // queue: the burst is queued in slices while it arrives, not as one write
  // at its end, and each row and each completion still arrives once, in
  // order, with C2C and group rows (two column sets) mixed across slices.
  auto entered = std::make_shared<std::promise<void>>();
  auto gate = std::make_shared<std::promise<void>>();
  db_->db_task_runner()->PostTask(
      FROM_HERE, base::BindOnce(
                     [](std::shared_ptr<std::promise<void>> entered, std::shared_future<void> open) {
                       entered->set_value();
                       open.wait();
                     },
                     entered, std::shared_future<void>(gate->get_future())));
  entered->get_future().wait();
  // Already waiting there: the store's delayed commit and the like.
  const size_t queued_before = db_->db_task_runner()->AsIoTaskRunner()->GetPendingTaskCount();

  constexpr size_t kBurst = 2 * MessageStorage::kRowsPerWrite + 10;
  std::vector<std::unique_ptr<im::Message>> messages;
  std::vector<int> answers;
  for (size_t i = 0; i < kBurst; ++i) {
    messages.push_back(i % 3 == 0 ? Group("g1", i + 1, 2000 + i, 100 + i) : C2C("bob", 2000 + i, i + 1, 100 + i));
  }
  for (size_t i = 0; i < kBurst; ++i) {
    task_env_.GetMainThreadTaskRunner()->PostTask(
        FROM_HERE, base::BindOnce(
                       [](MessageStorage* storage, im::Message* message, std::vector<int>* answers, int index) {
                         storage->InsertMessage(message, true,
                                                base::BindOnce(
                                                    [](std::vector<int>* answers, int index, int code,
                                                       const std::string&) {
                                                      answers->push_back(code == 0 ? index : -1);
                                                    },
                                                    answers, index));
                       },
                       storage_.get(), messages[i].get(), &answers, static_cast<int>(i)));
  }
  task_env_.RunUntilIdle();
  EXPECT_EQ(db_->db_task_runner()->AsIoTaskRunner()->GetPendingTaskCount() - queued_before, 3u);
  EXPECT_TRUE(answers.empty());

  gate->set_value();
  ASSERT_TRUE(task_env_.RunUntil([&] { return answers.size() == kBurst; }));
  for (size_t i = 0; i < kBurst; ++i) EXPECT_EQ(answers[i], static_cast<int>(i));
  Reopen();
  EXPECT_EQ(RowCount(), kBurst);
  EXPECT_EQ(Raw("select id from message where type=2").GetList().size(), (kBurst + 2) / 3);
}

// A message stored to be on disk is answered as stored only when its commit
// put it there: a commit that failed once is taken again, one that fails
// for good fails the insert, and no row stays.
TEST_F(MessageStorageWriteTest, AnInsertToBeOnDiskFailsWhenItsCommitLosesIt) {
  FaultVfs& vfs = FaultVfs::Get();
  Reopen();  // the files now go through the fault VFS
  struct Case {
    const char* name;
    int failures;
    int code;
  };
  const Case cases[] = {{"the commit fails once", 1, 0}, {"the commit fails for good", FaultVfs::kForever, 7010}};
  uint64_t seq = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ++seq;
    auto message = C2C("bob", 3000 + seq, seq, 40 + seq);
    vfs.FailWrites("msg_0_pro.db-wal", c.failures);
    Result r;
    storage_->InsertMessage(message.get(), true, Done(&r), MessageStorage::Durability::kOnDisk);
    Wait(&r);
    vfs.Heal();
    EXPECT_EQ(r.code, c.code) << r.message;
    Reopen();
    EXPECT_EQ(Get(message->GetMessageKey()) != nullptr, c.code == 0);
  }
}

TEST(MessageRowCodecTest, RowValuesAreTheRowDictionaryValuesInKeyOrder) {
  // The batched insert binds these values to the columns of RowColumns: they
  // must be what the row dictionary holds, of the same types, in its order.
  auto c2c = C2C("bob", 2000, 7, 11, false, "hi");
  c2c->receipt_peer_read = true;
  c2c->is_self_read = true;
  c2c->message_status = 3;
  auto group = Group("g1", 5, 0, 12);
  group->client_time = 1999;
  group->need_read_receipt = true;
  for (im::Message* message : {c2c.get(), group.get()}) {
    const std::vector<uint8_t> content = {1, 2, 3};
    base::Value row = MessageRowCodec::MessageToRow(*message, content);
    std::vector<std::string> columns;
    base::Value values(base::Value::Type::LIST);
    for (const auto& entry : row.GetDict()) {
      columns.push_back(entry.first);
      values.Append(entry.second->Clone());
    }
    EXPECT_EQ(columns, MessageRowCodec::RowColumns(message->message_type));
    EXPECT_EQ(MessageRowCodec::MessageToRowValues(*message, content), values);
  }
}

TEST_F(MessageStorageWriteTest, AMessageWhoseBlobCannotBeEncodedIsNotStored) {
  auto message = C2C("bob", 2000, 1, 11, true, std::string(MessageStorageCodec::kMaxBlobSize, 'x'));
  Result r;
  storage_->InsertMessage(message.get(), true, Done(&r));
  Wait(&r);
  EXPECT_EQ(r.code, 6017);
  EXPECT_EQ(RowCount(), 0u);
}

TEST_F(MessageStorageWriteTest, ConversationLastMessageIsStoredOnceAndItsRevokeFollowsTheRow) {
  struct Case {
    const char* name;
    int32_t existing;  // status of the row before, 0 for none
    bool no_server_time;
    int64_t after;  // status stored afterwards
  };
  const Case cases[] = {
      {"no row: a revoked last message", 0, false, 8},
      {"received row", 2, false, 6},
      {"sending row", 1, false, 6},
      {"row of an earlier last message", 7, false, 8},
      {"locally deleted row stays deleted", 4, false, 4},
      {"row without server time", 2, true, 6},
  };
  uint64_t rand = 100;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto message = C2C("carl", 3000, 7, ++rand);
    if (c.no_server_time) message->server_time = 0;
    if (c.existing != 0) {
      message->message_status = c.existing;
      Store(message.get());
    }
    auto revoked = C2C("carl", 3000, 7, rand);
    if (c.no_server_time) revoked->server_time = 0;
    revoked->message_status = 6;
    Result r;
    storage_->InsertConvsationLastMessage(revoked.get(), Done(&r));
    Wait(&r);
    EXPECT_EQ(r.code, 0);
    EXPECT_EQ(RawStatus(*revoked), c.after);
  }

  // A last message that is not revoked: stored as 7, read as 2, and not yet
  // "known" to the repeat check, so the message itself is still taken.
  auto last = C2C("dan", 3100, 1, 1);
  Result r;
  storage_->InsertConvsationLastMessage(last.get(), Done(&r));
  Wait(&r);
  EXPECT_EQ(RawStatus(*last), 7);
  EXPECT_EQ(Get(last->GetMessageKey())->message_status, 2);
  Result exists;
  storage_->IsMessageExist(last->GetMessageKey(), Exists(&exists));
  Wait(&exists);
  EXPECT_FALSE(exists.exists);

  // Delivered again, modified, and read by the peer: the row follows.
  auto modified = C2C("dan", 3100, 1, 1, true, "edited");
  modified->message_version = 2;
  modified->message_status = 2;
  modified->receipt_peer_read = true;
  Result again;
  storage_->InsertConvsationLastMessage(modified.get(), Done(&again));
  Wait(&again);
  EXPECT_EQ(again.code, 0);
  auto stored = Get(last->GetMessageKey());
  EXPECT_EQ(TextOf(*stored), "edited");
  EXPECT_TRUE(stored->receipt_peer_read);
  EXPECT_EQ(Raw("select id from message where rand=1").GetList().size(), 1u);
}

// A row whose announcement was cut becomes a row of a message not yet
// announced: the repeat check no longer finds it, reads show it as before,
// and the next copy stored over it takes the row back as delivered.
TEST_F(MessageStorageWriteTest, ARowMarkedNotAnnouncedIsTakenAgainByItsNextCopy) {
  struct Case {
    int32_t stored;
    int64_t marked;  // raw status afterwards
    bool exists;     // found by the repeat check afterwards
  };
  const Case cases[] = {{2, 7, false}, {6, 8, false}, {4, 4, true}, {7, 7, false}};
  uint64_t rand = 200;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.stored);
    auto message = C2C("erin", 3200, 5, ++rand);
    message->message_status = c.stored;
    Store(message.get());
    Result marked;
    storage_->MarkMessagesNotAnnounced({message->GetMessageKey()}, Done(&marked));
    Wait(&marked);
    EXPECT_EQ(marked.code, 0);
    EXPECT_EQ(RawStatus(*message), c.marked);
    Result exists;
    storage_->IsMessageExist(message->GetMessageKey(), Exists(&exists));
    Wait(&exists);
    EXPECT_EQ(exists.exists, c.exists);
  }
  auto again = C2C("erin", 3200, 5, 201);
  Store(again.get());
  EXPECT_EQ(RawStatus(*again), 2);
  EXPECT_EQ(Raw("select id from message where rand=201").GetList().size(), 1u);
}

TEST_F(MessageStorageWriteTest, StatusesAndReceiptsAreRemappedOnRead) {
  struct Case {
    int32_t stored;
    uint64_t client_time;
    int32_t read;
    bool has_server_time;
  };
  const Case cases[] = {
      {1, kLoginTime - 1, 3, false},  // a send the last session never finished
      {1, kLoginTime + 1, 1, false},
      {3, kLoginTime + 1, 3, false},
      {7, kLoginTime + 1, 2, true},
      {8, kLoginTime + 1, 6, true},
      {4, kLoginTime + 1, 4, true},
  };
  uint64_t rand = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.stored);
    auto message = C2C("bob", 5000, 1, ++rand);
    message->client_time = c.client_time;
    message->message_status = c.stored;
    Store(message.get());
    auto read = Get(message->GetMessageKey());
    ASSERT_TRUE(read);
    EXPECT_EQ(read->message_status, c.read);
    EXPECT_EQ(read->server_time != 0, c.has_server_time);
    EXPECT_EQ(read->receiver_user_id, "alice");
  }

  // C2C: peer read only for exactly 1.
  auto c2c = C2C("bob", 5000, 2, 50);
  Store(c2c.get());
  for (uint64_t value : {1u, 2u, 0u}) {
    base::Value fields(base::Value::Type::DICTIONARY);
    fields.SetUint64Key("read_receipt", value);
    storage_->UpdateMessage(c2c->GetMessageKey(), std::move(fields));
    EXPECT_EQ(Get(c2c->GetMessageKey())->receipt_peer_read, value == 1);
  }
}

TEST_F(MessageStorageWriteTest, GroupReceiptCountsKeepTheirSizeAndMatchTheirOwnMessage) {
  // Two unsent messages of one group share sequence 0.
  auto first = Group("g1", 0, 6000, 1, "alice");
  auto second = Group("g1", 0, 6001, 2, "alice");
  auto sent = Group("g1", 9, 6002, 3);
  for (auto* m : {first.get(), second.get(), sent.get()}) Store(m);

  auto receipt = [](const im::Message& m, uint32_t read, uint32_t unread) {
    im::GroupMessageReceiptInfo info;
    info.group_id = m.group_id;
    info.message_sequence = static_cast<uint32_t>(m.sequence);
    info.message_id = "10001-" + std::to_string(m.client_time) + "-" + std::to_string(m.random);
    info.read_count = read;
    info.unread_count = unread;
    return info;
  };
  im::GroupMessageReceiptInfo no_id;
  no_id.group_id = "g1";
  no_id.read_count = 99;  // sequence 0 and no ID: names no message
  Result r;
  storage_->UpdateGroupMessageReadReceipt({receipt(*first, 70000, 3), receipt(*sent, 12, 65535), no_id}, Done(&r));
  Wait(&r);
  EXPECT_EQ(r.code, 0);

  auto a = Get(first->GetMessageKey());
  EXPECT_EQ(a->receipt_read_count, 70000);
  EXPECT_EQ(a->receipt_unread_count, 3);
  auto b = Get(second->GetMessageKey());
  EXPECT_EQ(b->receipt_read_count, 0);
  EXPECT_EQ(b->receipt_unread_count, -1);  // untouched: no count yet
  auto c = Get(sent->GetMessageKey());
  EXPECT_EQ(c->receipt_read_count, 12);
  EXPECT_EQ(c->receipt_unread_count, 65535);
  // Small counts keep the 16-bit pair older readers know.
  EXPECT_EQ(Raw("select read_receipt from message where rand=3").GetList()[0].FindUint64Key("read_receipt"),
            std::optional<uint64_t>((uint64_t{65535} << 16) | 12));
}

TEST_F(MessageStorageWriteTest, SideColumnsReadBackPerMessage) {
  auto read = Group("g1", 9, 6000, 1);
  auto plain = Group("g1", 10, 6001, 2);
  Store(read.get());
  Store(plain.get());
  MessageStorageCodec codec;
  std::vector<uint8_t> members, reactions;
  codec.EncodeGroupMessageReadMembers({{10001, "ann"}}, {{10002, "bo"}, {10003, "cy"}}, &members);
  im::MessageReactionItem reaction;
  reaction.reaction_id = "like";
  reaction.user_id_list = {"ann", "bo", "cy"};
  reaction.total_user_count = 3;
  codec.EncodeMessageReactions({reaction}, &reactions);
  base::Value side(base::Value::Type::DICTIONARY);
  side.SetKey("read_members", base::Value(members));
  side.SetKey("reaction_content", base::Value(reactions));
  storage_->UpdateMessage(read->GetMessageKey(), std::move(side));

  Result r;
  size_t read_count = 0, unread_count = 0;
  storage_->GetGroupMessageReadMembers(
      "g1", 9,
      base::BindOnce(
          [](Result* r, size_t* read, size_t* unread, int code, const std::string&,
             MessageStorageCodec::ReadMemberList a, MessageStorageCodec::ReadMemberList b) {
            r->done = true;
            r->code = code;
            *read = a.size();
            *unread = b.size();
          },
          &r, &read_count, &unread_count));
  Wait(&r);
  EXPECT_EQ(r.code, 0);
  EXPECT_EQ(read_count, 1u);
  EXPECT_EQ(unread_count, 2u);

  Result multi;
  std::vector<im::MessageReactionResultItem> items;
  storage_->GetReactionListForMultipleMessage(
      {read->GetMessageKey(), plain->GetMessageKey()}, 2,
      base::BindOnce(
          [](Result* r, std::vector<im::MessageReactionResultItem>* out, int code, const std::string&,
             std::vector<im::MessageReactionResultItem> items) {
            r->done = true;
            r->code = code;
            *out = std::move(items);
          },
          &multi, &items));
  Wait(&multi);
  EXPECT_EQ(multi.code, 0);
  ASSERT_EQ(items.size(), 2u);
  for (const auto& item : items) {
    if (item.message_key.random == 1) {
      EXPECT_EQ(item.error_code, 0u);
      ASSERT_EQ(item.reaction_item_list.size(), 1u);
      EXPECT_EQ(item.reaction_item_list[0].user_id_list.size(), 2u);  // the caller's limit
      EXPECT_EQ(item.message_key.group_id, "g1");
      EXPECT_EQ(item.message_key.sequence, 9u);
    } else {
      EXPECT_EQ(item.error_code, 7011u);
      EXPECT_EQ(item.error_message, "not found");
    }
  }
}

TEST_F(MessageStorageWriteTest, UpdatesBindTheirValues) {
  auto message = C2C("bob", 7000, 1, 1);
  Store(message.get());
  base::Value values(base::Value::Type::LIST);
  values.Append(uint64_t{8});
  Result r;
  storage_->UpdateMessageList({message->GetMessageKey()}, "flag = flag | ?", std::move(values), Done(&r));
  Wait(&r);
  EXPECT_EQ(r.code, 0);
  EXPECT_TRUE(Get(message->GetMessageKey())->has_sent_receipt);

  // A text value with SQL in it is a value.
  base::Value fields(base::Value::Type::DICTIONARY);
  fields.SetStringKey("element_descriptions", "x'); drop table message; --");
  storage_->UpdateMessage(message->GetMessageKey(), std::move(fields));
  Result marked;
  storage_->MarkMessageAsDeleted(message->GetMessageKey(), Done(&marked));
  Wait(&marked);
  EXPECT_EQ(Get(message->GetMessageKey())->message_status, 4);

  Result deleted;
  storage_->DeleteMessage(message->GetMessageKey(), Done(&deleted));
  Wait(&deleted);
  EXPECT_EQ(RowCount(), 0u);
}

TEST_F(MessageStorageWriteTest, ClearingHistoryNeedsAConversationAndKeepsItsRange) {
  for (uint64_t t : {100u, 200u, 300u, 400u}) {
    Store(C2C("bob", t, 1, t).get());
    Store(C2C("carl", t, 1, t).get());
  }
  struct Refused {
    int32_t type;
    const char* id;
  };
  for (const Refused& bad : {Refused{1, ""}, Refused{3, "bob"}, Refused{0, ""}}) {
    Result r;
    storage_->ClearLocalHistoryMessage(im::ConversationKey(bad.type, bad.id), 0, 0, false, Done(&r));
    Wait(&r);
    EXPECT_EQ(r.code, 6017);
  }
  EXPECT_EQ(RowCount(), 8u);

  Result r;
  storage_->ClearLocalHistoryMessage(im::ConversationKey(1, "bob"), 200, 300, true, Done(&r));
  Wait(&r);
  EXPECT_EQ(r.code, 0);
  EXPECT_EQ(Raw("select time from message where sid='bob' order by time").GetList().size(), 2u);
  EXPECT_EQ(Raw("select time from message where sid='bob' and time in (100, 400)").GetList().size(), 2u);
  EXPECT_EQ(Raw("select time from message where sid='carl'").GetList().size(), 4u);
}

TEST_F(MessageStorageWriteTest, DisabledStorageWritesNothingAndReadsAnswerEmpty) {
  im::UserPreference preference;
  preference.disable_storage = true;
  UserConfig::GetInstance()->SetUserPreference(preference);
  auto message = C2C("bob", 7000, 1, 1);
  storage_->InsertMessage(message.get(), true);
  Result read;
  storage_->GetC2CLastMessage("bob", One(&read));
  EXPECT_TRUE(read.done);  // at once
  EXPECT_EQ(read.code, 0);
  EXPECT_EQ(read.one, nullptr);
  Result list;
  storage_->GetMessageListByKeys({}, List(&list));
  EXPECT_TRUE(list.done);
  EXPECT_EQ(list.code, 0);
  // Writes of several rows answer too, at once, with storage off or with
  // no key to write.
  for (bool disabled : {true, false}) {
    SCOPED_TRACE(disabled);
    preference.disable_storage = disabled;
    UserConfig::GetInstance()->SetUserPreference(preference);
    const std::vector<im::MessageKey> keys =
        disabled ? std::vector<im::MessageKey>{message->GetMessageKey()} : std::vector<im::MessageKey>{};
    Result flagged;
    storage_->UpdateMessageList(keys, "flag = flag | 8", base::Value(), Done(&flagged));
    EXPECT_TRUE(flagged.done);
    EXPECT_EQ(flagged.code, 0);
    Result receipt;
    storage_->UpdateMessageReadReceipt(keys, true, Done(&receipt));
    EXPECT_TRUE(receipt.done);
    EXPECT_EQ(receipt.code, 0);
  }
  UserConfig::GetInstance()->ResetUserPreference();
  EXPECT_EQ(RowCount(), 0u);
}

// A message the user sent is one row whatever way its server copy comes
// back: the row the send wrote (client time in "time", status sending or
// failed, a group's guessed sequence) takes the copy's key and status.
TEST_F(MessageStorageWriteTest, AServerCopyOfASentMessageSettlesTheSendersRowInsteadOfAddingOne) {
  enum class Way { kInsert, kInsertKeep, kLastMessage, kSettle };
  struct Case {
    const char* name;
    bool group;
    int32_t row_status;
    Way way;
    bool twin_present;  // a row under the server key exists already
  };
  const Case cases[] = {
      {"c2c sending, synchronised copy", false, 1, Way::kInsert, false},
      {"c2c failed, copy kept as is", false, 3, Way::kInsertKeep, false},
      {"c2c sending, last message", false, 1, Way::kLastMessage, false},
      {"c2c sending, settled by the cloud", false, 1, Way::kSettle, false},
      {"group sending, synchronised copy", true, 1, Way::kInsert, false},
      {"group sending, last message", true, 1, Way::kLastMessage, false},
      {"group failed, settled by the cloud", true, 3, Way::kSettle, false},
      {"c2c sending beside its stored copy", false, 1, Way::kSettle, true},
      {"group sending beside its stored copy", true, 1, Way::kInsert, true},
  };
  uint64_t rand = 500;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ++rand;
    // The sender's row: no server time yet; a group row's sequence a guess.
    auto sending = c.group ? Group("team", 4, 0, rand, "alice") : C2C("bob", 0, 7, rand, false);
    sending->client_time = 2000;
    sending->message_status = c.row_status;
    auto copy = c.group ? Group("team", 9, 2003, rand, "alice") : C2C("bob", 2003, 7, rand, false);
    copy->client_time = 2000;
    // A database that already holds both rows (written before rows were
    // settled) keeps the one under the server key.
    if (c.twin_present) Store(copy.get());
    Store(sending.get());
    Result r;
    switch (c.way) {
      case Way::kInsert:
      case Way::kInsertKeep:
        storage_->InsertMessage(copy.get(), c.way == Way::kInsert, Done(&r));
        break;
      case Way::kLastMessage:
        storage_->InsertConvsationLastMessage(copy.get(), Done(&r));
        break;
      case Way::kSettle:
        storage_->SettleSentMessage(*copy, Done(&r));
        break;
    }
    Wait(&r);
    ASSERT_EQ(r.code, 0) << r.message;
    const base::Value rows = Raw("select time, seq, status from message where rand=" + std::to_string(rand));
    ASSERT_EQ(rows.GetList().size(), 1u);
    const base::Value& row = rows.GetList()[0];
    EXPECT_EQ(row.FindInt64Key("time").value_or(0), 2003);
    EXPECT_EQ(row.FindInt64Key("seq").value_or(0), c.group ? 9 : 7);
    EXPECT_EQ(row.FindInt64Key("status").value_or(0), 2);
  }

  // Not the user's own row, or not the same send: nothing moves.
  auto sending = C2C("bob", 0, 7, 900, false);
  sending->client_time = 2000;
  sending->message_status = 1;
  Store(sending.get());
  auto received = C2C("bob", 2003, 7, 900, true);
  received->client_time = 2000;
  Store(received.get());
  auto other_send = C2C("bob", 2003, 8, 900, false);
  other_send->client_time = 2001;
  Store(other_send.get());
  EXPECT_EQ(Raw("select id from message where rand=900 and status=1").GetList().size(), 1u);
  EXPECT_EQ(Raw("select id from message where rand=900").GetList().size(), 3u);

  // A received C2C message stored again under another server time (a
  // server that kept a retried send twice) stays one row.
  for (uint64_t time : {2003, 2008}) {
    auto copy = C2C("bob", time, 3, 901, true);
    copy->client_time = 2000;
    Store(copy.get());
  }
  const base::Value rows = Raw("select time from message where rand=901");
  ASSERT_EQ(rows.GetList().size(), 1u);
  EXPECT_EQ(rows.GetList()[0].FindInt64Key("time").value_or(0), 2008);
}

}  // namespace
