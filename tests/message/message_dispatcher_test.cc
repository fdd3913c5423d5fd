// The dispatcher on a real message table: which messages are stored, which
// events follow and what reaches the app's observer, by source, type and
// sub-type; a repeated message is dropped; a pushed tip about a group the
// user is not in is not stored unless it is about the user (joined, removed).
#include "core/message/road/message_dispatcher.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "core/engine/provider/brief_group_info_provider.h"
#include "core/message/road/repeat_message_checker.h"
#include "core/model/group_element/group_tips_element.h"
#include "core/storage/notify/notify_center.h"
#include "tests/message/message_storage_test_support.h"

namespace {

using namespace message_test;

constexpr uint64_t kDispatchBaseTime = 1700000000;

class Observer : public im::IMMessageObserver {
 public:
  void OnReceiveNewMessages(const MessageList& messages) override {
    received += messages.size();
    for (const auto& message : messages) ++reports[message->GetMessageUniqueID()];
  }
  void OnReceiveC2CReadReceipts(const std::vector<im::C2CMessageReceiptInfo>&) override {}
  void OnReceiveGroupMessageReceipts(const std::vector<im::GroupMessageReceiptInfo>&) override {}
  void OnReceiveMessageRevoked(const std::map<im::MessageKey, MessageRevokerInfo>&) override {}
  void OnReceiveMessageModified(const im::Message& message) override {
    modified.push_back(TextOf(message));
    if (on_modified) on_modified(message);
  }
  void OnReceiveMessageExtensionsChanged(const im::MessageKey&, const std::vector<im::MessageExtensionItem>&) override {}
  void OnReceiveMessageExtensionsDeleted(const im::MessageKey&, const std::vector<std::string>&) override {}
  void OnReceiveMessageReactionsChanged(const std::map<im::MessageKey, std::vector<im::MessageReactionItem>>&) override {}
  size_t received = 0;
  // Reports per message unique ID.
  std::map<std::string, int> reports;
  // The text of each modified message reported, and what runs at each.
  std::vector<std::string> modified;
  std::function<void(const im::Message&)> on_modified;
};

struct Seen {
  int notices = 0;        // 10003
  int conversation = 0;   // 10004
  int excluded = 0;       // 10016
  int fresh = 0;          // 10032
  size_t observed = 0;
  bool stored = false;
  // What the settled callback said.
  bool settled_stored = false;
};

class MessageDispatcherTest : public MessageStorageTestBase {
 protected:
  MessageDispatcherTest()
      : shared_storage_(std::make_shared<MessageStorage>(db_.get())),
        checker_(std::make_shared<RepeatMessageChecker>()),
        observer_(std::make_shared<Observer>()) {
    shared_storage_->SetSelfUserIDSource(+[] { return std::string("alice"); });
    checker_->SetMessageStorage(shared_storage_);
    checker_->Init(kDispatchBaseTime);
    dispatcher_.SetMessageStorage(shared_storage_);
    dispatcher_.SetRepeatMessageChecker(checker_);
    dispatcher_.SetMessageObserver(observer_);
    dispatcher_.Init();
    NotifyCenter* center = NotifyCenter::GetInstance();
    center->Register(10003, this, base::BindRepeating([](int* n, uint32_t, const std::shared_ptr<im::Message>&) { ++*n; },
                                                      &seen_.notices));
    center->Register(10004, this,
                     base::BindRepeating([](int* n, const im::ConversationKey&, uint32_t,
                                            const std::shared_ptr<im::Message>&) { ++*n; },
                                         &seen_.conversation));
    center->Register(10016, this,
                     base::BindRepeating([](int* n, const std::string&, const std::set<uint64_t>&) { ++*n; },
                                         &seen_.excluded));
    center->Register(10032, this,
                     base::BindRepeating([](int* n, const std::shared_ptr<im::Message>&) { ++*n; }, &seen_.fresh));
  }
  ~MessageDispatcherTest() override {
    for (int event : {10003, 10004, 10016, 10032}) NotifyCenter::GetInstance()->Unregister(event, this);
    dispatcher_.Uninit();
    checker_->Uninit();
  }

  // Dispatches |message| and waits until it is through.
  Seen Dispatch(std::shared_ptr<im::Message> message, MessageSource source) {
    seen_ = Seen{};
    observer_->received = 0;
    bool settled = false;
    bool settled_stored = false;
    dispatcher_.Dispatch(message, source, base::BindOnce(
                                              [](bool* s, bool* written, bool stored) {
                                                *s = true;
                                                *written = stored;
                                              },
                                              &settled, &settled_stored));
    EXPECT_TRUE(task_env_.RunUntil([&] { return settled; }));
    Seen seen = seen_;
    seen.settled_stored = settled_stored;
    seen.observed = observer_->received;
    // The key after dispatch: a multiple-synchronize message takes its type.
    seen.stored = Get(message->GetMessageKey()) != nullptr;
    return seen;
  }

  // The next |times| row writes of messages with random |rand| fail inside
  // SQLite, as on a full disk; the rows of other messages are written.
  void FailRowWrites(uint64_t rand, int times) {
    std::vector<DatabaseStatement> statements = {
        "create table if not exists failing_rows (rand integer)",
        "create trigger if not exists fail_row before insert on message "
        "when exists (select 1 from failing_rows where rand = new.rand) begin "
        "delete from failing_rows where rowid = (select min(rowid) from failing_rows where rand = new.rand); "
        "select raise(fail, 'database or disk is full'); end"};
    for (int i = 0; i < times; ++i) {
      statements.emplace_back("insert into failing_rows values (" + std::to_string(rand) + ")");
    }
    Result r;
    db_->Execute(std::move(statements), Done(&r), true);
    Wait(&r);
    ASSERT_EQ(r.code, 0);
  }

  std::shared_ptr<MessageStorage> shared_storage_;
  std::shared_ptr<RepeatMessageChecker> checker_;
  std::shared_ptr<Observer> observer_;
  MessageDispatcher dispatcher_;
  Seen seen_;
};

std::shared_ptr<im::Message> Shared(std::unique_ptr<im::Message> message, uint32_t sub_type) {
  message->message_sub_type = sub_type;
  return std::shared_ptr<im::Message>(std::move(message));
}

TEST_F(MessageDispatcherTest, RoutesEachKindOfMessage) {
  struct Case {
    const char* name;
    std::shared_ptr<im::Message> message;
    MessageSource source;
    bool stored;
    int conversation;
    size_t observed;
    int notices;
    int excluded;
  };
  auto chat_room = Shared(Group("av", 1, kDispatchBaseTime + 7, 7), 6);
  chat_room->group_type = "AVChatRoom";
  auto not_mine = Shared(Group("g", 2, kDispatchBaseTime + 8, 8), 6);
  not_mine->is_target_receiver = false;
  auto deleted = Shared(C2C("bob", kDispatchBaseTime + 9, 9, 9), 6);
  deleted->message_status = 4;
  auto multi = Shared(C2C("bob", kDispatchBaseTime + 10, 10, 10), 6);
  multi->message_type = 3;  // no group ID: a C2C message
  auto tips = Shared(Group("g", 3, kDispatchBaseTime + 11, 11), 20);
  tips->group_type = "Public";
  std::vector<Case> cases = {
      {"pushed C2C", Shared(C2C("bob", kDispatchBaseTime + 1, 1, 1), 6), kMessageSourcePush, true, 1, 1, 0, 0},
      {"C2C notice", Shared(C2C("bob", kDispatchBaseTime + 2, 2, 2), 32), kMessageSourcePush, false, 0, 0, 1, 0},
      {"C2C history", Shared(C2C("bob", kDispatchBaseTime + 3, 3, 3), 6), kMessageSourceC2CCloud, true, 1, 0, 0, 0},
      {"log upload", Shared(C2C("bob", kDispatchBaseTime + 4, 4, 4), 34), kMessageSourcePush, false, 0, 0, 0, 0},
      {"chat room", chat_room, kMessageSourcePush, false, 0, 1, 0, 0},
      {"for other members", not_mine, kMessageSourcePush, false, 0, 0, 0, 1},
      {"deleted", deleted, kMessageSourceC2CSync, true, 0, 1, 0, 0},
      {"multiple synchronize", multi, kMessageSourcePush, true, 1, 1, 0, 0},
      {"group tips", tips, kMessageSourcePush, true, 1, 1, 1, 0},
  };
  for (Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Seen seen = Dispatch(c.message, c.source);
    EXPECT_EQ(seen.stored, c.stored);
    EXPECT_EQ(seen.conversation, c.conversation);
    EXPECT_EQ(seen.observed, c.observed);
    EXPECT_EQ(seen.fresh, static_cast<int>(c.observed));
    EXPECT_EQ(seen.notices, c.notices);
    EXPECT_EQ(seen.excluded, c.excluded);
  }
}

// The groups the user is in, as the group module counts them.
class DispatchJoinedGroups : public BriefGroupInfoProvider {
 public:
  explicit DispatchJoinedGroups(std::set<std::string> joined) : joined_(std::move(joined)) {}
  void GetBriefGroupInfo(const std::vector<std::string>&, BriefGroupInfoCallback callback) override {
    std::move(callback).Run(0, "OK", {});
  }
  bool IsJoinedGroup(const std::string& group_id) override { return joined_.count(group_id) != 0; }
  void Join(const std::string& group_id) { joined_.insert(group_id); }

 private:
  std::set<std::string> joined_;
};

constexpr uint64_t kDispatchSelfTinyID = 4242;

// A tips message of |type| in |group| whose targets are |targets|.
std::shared_ptr<im::Message> DispatchTips(const std::string& group, uint64_t n, uint32_t type,
                                  std::vector<uint64_t> targets) {
  auto message = Group(group, n, kDispatchBaseTime + n, n);
  message->group_type = "Public";
  message->message_elements.clear();
  auto tips = std::make_unique<im::GroupTipsElement>();
  tips->group_id = group;
  tips->group_tips_type = static_cast<int32_t>(type);
  tips->target_tiny_id_list = std::move(targets);
  message->message_elements.push_back(std::move(tips));
  return Shared(std::move(message), 20);
}

TEST_F(MessageDispatcherTest, APushedTipAboutAGroupNotJoinedIsNotStoredUnlessItIsAboutTheUser) {
  DispatchJoinedGroups groups({"joined"});
  dispatcher_.SetBriefGroupInfoProvider(&groups);
  dispatcher_.SetSelfTinyIDSource(+[] { return kDispatchSelfTinyID; });
  struct Case {
    const char* name;
    std::shared_ptr<im::Message> message;
    MessageSource source;
    bool stored;
    int notices;
  };
  std::vector<Case> cases = {
      {"joined group", DispatchTips("joined", 1, 6, {}), kMessageSourcePush, true, 1},
      {"group not joined", DispatchTips("other", 2, 6, {}), kMessageSourcePush, false, 1},
      {"another member joined", DispatchTips("other", 3, 1, {kDispatchSelfTinyID + 1}), kMessageSourcePush, false, 1},
      // The removal's tip comes after its notice let the group go.
      {"the user was kicked", DispatchTips("other", 4, 3, {kDispatchSelfTinyID}), kMessageSourcePush, true, 1},
      {"the user joined", DispatchTips("new", 5, 1, {kDispatchSelfTinyID + 1, kDispatchSelfTinyID}), kMessageSourcePush,
       true, 1},
      // History the app asked for is its own to keep.
      {"fetched history", DispatchTips("other", 6, 6, {}), kMessageSourceGroupCloud, true, 0},
  };
  for (Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Seen seen = Dispatch(c.message, c.source);
    EXPECT_EQ(seen.stored, c.stored);
    EXPECT_EQ(seen.conversation, c.stored ? 1 : 0);
    EXPECT_EQ(seen.observed, c.stored && c.source == kMessageSourcePush ? 1u : 0u);
    EXPECT_EQ(seen.notices, c.notices);
  }
  dispatcher_.SetBriefGroupInfoProvider(nullptr);
}

// A pushed tip dropped because the user is not in its group leaves nothing
// behind that names it as known: once the user turns out to be in the group
// (a joined list read again, no join notice), the same tip fetched with the
// group's messages is stored and reported.
TEST_F(MessageDispatcherTest, ATipDroppedForAGroupNotJoinedIsStoredWhenFetchedLater) {
  DispatchJoinedGroups groups({});
  dispatcher_.SetBriefGroupInfoProvider(&groups);
  dispatcher_.SetSelfTinyIDSource(+[] { return kDispatchSelfTinyID; });
  const Seen pushed = Dispatch(DispatchTips("late", 7, 6, {}), kMessageSourcePush);
  EXPECT_FALSE(pushed.stored);
  // Dropped on purpose, not lost: no fetch is started for it.
  EXPECT_TRUE(pushed.settled_stored);
  EXPECT_EQ(pushed.notices, 1);
  // A second push of it is dropped again.
  EXPECT_FALSE(Dispatch(DispatchTips("late", 7, 6, {}), kMessageSourcePush).stored);

  groups.Join("late");
  const Seen fetched = Dispatch(DispatchTips("late", 7, 6, {}), kMessageSourceGroupSync);
  EXPECT_TRUE(fetched.stored);
  EXPECT_EQ(fetched.conversation, 1);
  EXPECT_EQ(fetched.observed, 1u);
  // Stored now: a later copy is known.
  const Seen again = Dispatch(DispatchTips("late", 7, 6, {}), kMessageSourcePush);
  EXPECT_EQ(again.observed, 0u);
  EXPECT_EQ(again.conversation, 0);
  dispatcher_.SetBriefGroupInfoProvider(nullptr);
}

// The C2C synchronisation moves its cookie only past messages whose rows
// were written: a known message counts as written, one that found no
// storage does not.
TEST_F(MessageDispatcherTest, SettledTellsWhetherTheRowIsWritten) {
  EXPECT_TRUE(Dispatch(Shared(C2C("bob", kDispatchBaseTime + 1, 1, 1), 6), kMessageSourceC2CSync).settled_stored);
  EXPECT_TRUE(Dispatch(Shared(C2C("bob", kDispatchBaseTime + 1, 1, 1), 6), kMessageSourceC2CSync).settled_stored);
  dispatcher_.SetMessageStorage(std::weak_ptr<MessageStorage>());
  const Seen lost = Dispatch(Shared(C2C("bob", kDispatchBaseTime + 2, 2, 2), 6), kMessageSourceC2CSync);
  EXPECT_FALSE(lost.stored);
  EXPECT_FALSE(lost.settled_stored);
}

// A message whose row could not be written is neither reported nor known:
// the synchronisation that brings it again stores and reports it, once.
// A group tip's notification (10003, which the group module turns into the
// app's group events) follows its row as the app's other news does: after
// the conversation took it, and not at all while its row could not be
// written; it follows when the tip comes again and is stored.
TEST_F(MessageDispatcherTest, AGroupTipIsNotifiedOnceItsRowIsWritten) {
  std::vector<int> order;
  int owner = 0;
  NotifyCenter* center = NotifyCenter::GetInstance();
  center->Register(10003, &owner,
                   base::BindRepeating([](std::vector<int>* o, uint32_t, const std::shared_ptr<im::Message>&) {
                     o->push_back(10003);
                   }, &order));
  center->Register(10004, &owner,
                   base::BindRepeating([](std::vector<int>* o, const im::ConversationKey&, uint32_t,
                                          const std::shared_ptr<im::Message>&) { o->push_back(10004); },
                                       &order));
  auto tip = [] {
    auto message = Shared(Group("g", 20, kDispatchBaseTime + 20, 77), 20);
    message->group_type = "Public";
    return message;
  };
  FailRowWrites(77, 1);
  const Seen failed = Dispatch(tip(), kMessageSourcePush);
  EXPECT_FALSE(failed.stored);
  EXPECT_EQ(failed.notices, 0);
  EXPECT_TRUE(order.empty());
  const Seen stored = Dispatch(tip(), kMessageSourceGroupSync);
  EXPECT_TRUE(stored.stored);
  EXPECT_EQ(stored.notices, 1);
  EXPECT_EQ(order, (std::vector<int>{10004, 10003}));
  for (int event : {10003, 10004}) center->Unregister(event, &owner);
}

TEST_F(MessageDispatcherTest, AMessageWhoseRowFailedIsStoredWhenItComesAgain) {
  FailRowWrites(99, 1);
  const Seen pushed = Dispatch(Shared(C2C("bob", kDispatchBaseTime + 1, 1, 99), 6), kMessageSourcePush);
  EXPECT_FALSE(pushed.stored);
  EXPECT_FALSE(pushed.settled_stored);
  EXPECT_EQ(pushed.observed, 0u);
  EXPECT_EQ(pushed.fresh, 0);
  const Seen synced = Dispatch(Shared(C2C("bob", kDispatchBaseTime + 1, 1, 99), 6), kMessageSourceC2CSync);
  EXPECT_TRUE(synced.stored);
  EXPECT_TRUE(synced.settled_stored);
  EXPECT_EQ(synced.observed, 1u);
  const Seen again = Dispatch(Shared(C2C("bob", kDispatchBaseTime + 1, 1, 99), 6), kMessageSourcePush);
  EXPECT_TRUE(again.settled_stored);
  EXPECT_EQ(again.observed, 0u);
}

// A copy that arrives while the first copy's row is being written waits for
// that write: known when it was written, stored in its place when it failed.
TEST_F(MessageDispatcherTest, ACopyArrivingDuringTheWriteWaitsForItsOutcome) {
  for (bool fails : {false, true}) {
    SCOPED_TRACE(fails ? "first write fails" : "first write succeeds");
    const uint64_t rand = fails ? 98 : 97;
    if (fails) FailRowWrites(rand, 1);
    observer_->received = 0;
    int settled = 0;
    bool first_written = false;
    bool second_written = false;
    auto settle = [](int* count, bool* written, bool stored) {
      ++*count;
      *written = stored;
    };
    {
      auto gate = BlockDatabaseThread();
      dispatcher_.Dispatch(Shared(C2C("bob", kDispatchBaseTime + 2, rand, rand), 6), kMessageSourcePush,
                           base::BindOnce(settle, &settled, &first_written));
      dispatcher_.Dispatch(Shared(C2C("bob", kDispatchBaseTime + 2, rand, rand), 6), kMessageSourceC2CSync,
                           base::BindOnce(settle, &settled, &second_written));
      task_env_.RunUntilIdle();
      EXPECT_EQ(settled, 0);  // the copy does not pass for known before the row is written
    }
    ASSERT_TRUE(task_env_.RunUntil([&] { return settled == 2; }));
    EXPECT_EQ(first_written, !fails);
    EXPECT_TRUE(second_written);
    EXPECT_NE(Get(C2C("bob", kDispatchBaseTime + 2, rand, rand)->GetMessageKey()), nullptr);
    EXPECT_EQ(observer_->received, 1u);
  }
}

// Rows written together each have an outcome of their own: the one that
// fails leaves the others written, and they are reported then; the failed
// one is taken when it comes again. Every message is reported once and has
// one row.
TEST_F(MessageDispatcherTest, ARowThatFailsAmongOthersWrittenTogetherFailsOnlyItsOwnMessage) {
  FailRowWrites(42, 1);
  auto batch = [] {
    return std::vector<std::shared_ptr<im::Message>>{Shared(C2C("bob", kDispatchBaseTime + 1, 41, 41), 6),
                                                     Shared(C2C("bob", kDispatchBaseTime + 2, 42, 42), 6),
                                                     Shared(Group("g", 43, kDispatchBaseTime + 3, 43), 6)};
  };
  std::vector<int> settled;
  auto dispatch_all = [&](MessageSource c2c, MessageSource group) {
    settled.clear();
    std::vector<std::shared_ptr<im::Message>> messages = batch();
    // The checks answer from memory: the three rows reach the database in
    // one write.
    auto gate = BlockDatabaseThread();
    for (const auto& message : messages) {
      dispatcher_.Dispatch(message, message->message_type == 1 ? c2c : group,
                           base::BindOnce([](std::vector<int>* out, bool stored) { out->push_back(stored); },
                                          &settled));
    }
    task_env_.RunUntilIdle();
    gate->Release();
    EXPECT_TRUE(task_env_.RunUntil([&] { return settled.size() == messages.size(); }));
    return messages;
  };
  dispatch_all(kMessageSourcePush, kMessageSourcePush);
  EXPECT_EQ(settled, (std::vector<int>{1, 0, 1}));
  const std::vector<std::shared_ptr<im::Message>> messages =
      dispatch_all(kMessageSourceC2CSync, kMessageSourceGroupSync);
  EXPECT_EQ(settled, (std::vector<int>{1, 1, 1}));
  for (const auto& message : messages) {
    SCOPED_TRACE(message->GetMessageUniqueID());
    EXPECT_EQ(observer_->reports[message->GetMessageUniqueID()], 1);
    EXPECT_EQ(Raw("select id from message where rand=" + std::to_string(message->random)).GetList().size(), 1u);
  }
}

TEST_F(MessageDispatcherTest, AKnownMessageIsNeitherStoredNorAnnouncedAgain) {
  // Older than the login: the check reads the table.
  auto stored = C2C("bob", kDispatchBaseTime - 50, 1, 1);
  Store(stored.get());
  for (MessageSource source : {kMessageSourcePush, kMessageSourceC2CSync}) {
    const Seen seen = Dispatch(Shared(C2C("bob", kDispatchBaseTime - 50, 1, 1), 6), source);
    EXPECT_EQ(seen.conversation, 0);
    EXPECT_EQ(seen.observed, 0u);
    EXPECT_EQ(seen.fresh, 0);
  }
  // New, then the same again from the key set.
  EXPECT_EQ(Dispatch(Shared(C2C("bob", kDispatchBaseTime + 1, 2, 2), 6), kMessageSourcePush).observed, 1u);
  EXPECT_EQ(Dispatch(Shared(C2C("bob", kDispatchBaseTime + 1, 2, 2), 6), kMessageSourceC2CSync).observed, 0u);
}

// The server changed a message the user sent and pushes it back. The app
// hears of the change (10004, OnReceiveMessageModified) only once the row's
// write has answered, so a read it makes on that news finds the new content.
// A write that fails is still reported after it: the change is the server's
// and nothing brings it again, so the app keeps it although the row could
// not.
TEST_F(MessageDispatcherTest, AServerModifiedOwnMessageReachesTheAppOnlyOnceItsRowIsWritten) {
  for (bool fails : {false, true}) {
    SCOPED_TRACE(fails ? "the write fails" : "the write succeeds");
    const uint64_t rand = fails ? 62 : 61;
    auto sent = C2C("bob", kDispatchBaseTime - 50, rand, rand, false, "as sent");
    Store(sent.get());
    // Known from memory: the check reads nothing, so only the write waits
    // for the database.
    checker_->AddMessageKey(sent->GetMessageKey());
    if (fails) {
      Result r;
      db_->Execute({"create trigger fail_update before update on message when new.rand = " + std::to_string(rand) +
                    " begin select raise(fail, 'database or disk is full'); end"},
                   Done(&r), true);
      Wait(&r);
      ASSERT_EQ(r.code, 0);
    }
    auto echo = Shared(C2C("bob", kDispatchBaseTime - 50, rand, rand, false, "as changed"), 6);
    echo->has_been_modified = true;
    // The row as the app would read it on the news.
    Result at_news;
    observer_->on_modified = [&](const im::Message& message) {
      shared_storage_->GetMessage(message.GetMessageKey(), One(&at_news));
    };
    observer_->modified.clear();
    seen_ = Seen{};
    {
      auto gate = BlockDatabaseThread();
      dispatcher_.Dispatch(echo, kMessageSourcePush);
      task_env_.RunUntilIdle();
      // The write has not run: the app has heard nothing yet.
      EXPECT_TRUE(observer_->modified.empty());
      EXPECT_EQ(seen_.conversation, 0);
    }
    ASSERT_TRUE(task_env_.RunUntil([&] { return at_news.done; }));
    EXPECT_EQ(observer_->modified, std::vector<std::string>{"as changed"});
    EXPECT_EQ(seen_.conversation, 1);
    ASSERT_NE(at_news.one, nullptr);
    EXPECT_EQ(TextOf(*at_news.one), fails ? "as sent" : "as changed");
    observer_->on_modified = nullptr;
  }
}

// A message the user sent elsewhere comes as a push: the group's read
// position moves to it (10017) once its row's write has answered, never
// before; a write that fails still moves it, since the user did send it (the
// message itself is fetched again).
TEST_F(MessageDispatcherTest, AnOwnGroupMessageMovesTheReadPositionOnlyOnceItsRowIsWritten) {
  for (bool fails : {false, true}) {
    SCOPED_TRACE(fails ? "the write fails" : "the write succeeds");
    const uint64_t seq = fails ? 72 : 71;
    if (fails) FailRowWrites(seq, 1);
    int moved = 0;
    Result at_move;
    NotifyCenter::GetInstance()->Register(
        10017, &moved,
        base::BindRepeating(
            [](int* moved, MessageStorage* storage, Result* at_move, const std::string&, uint64_t sequence) {
              ++*moved;
              storage->GetMessage(Group("g", sequence, kDispatchBaseTime + sequence, sequence, "alice")
                                      ->GetMessageKey(),
                                  base::BindOnce(
                                      [](Result* r, int code, const std::string&, std::shared_ptr<im::Message> one) {
                                        r->done = true;
                                        r->code = code;
                                        r->one = std::move(one);
                                      },
                                      at_move));
            },
            &moved, shared_storage_.get(), &at_move));
    {
      auto gate = BlockDatabaseThread();
      dispatcher_.Dispatch(Shared(Group("g", seq, kDispatchBaseTime + seq, seq, "alice"), 6), kMessageSourcePush);
      task_env_.RunUntilIdle();
      EXPECT_EQ(moved, 0);
    }
    EXPECT_TRUE(task_env_.RunUntil([&] { return at_move.done; }));
    NotifyCenter::GetInstance()->Unregister(10017, &moved);
    EXPECT_EQ(moved, 1);
    EXPECT_EQ(at_move.one != nullptr, !fails);
  }
}

TEST_F(MessageDispatcherTest, AGroupMessageFetchedAgainFillsAStoredRowThatLacksItsSender) {
  // Rows older than the login, one stored without its sender.
  Store(Group("g", 5, kDispatchBaseTime - 50, 5, "").get());
  Store(Group("g", 6, kDispatchBaseTime - 50, 6, "carol").get());
  for (MessageSource source : {kMessageSourceGroupCloud, kMessageSourceGroupSync}) {
    SCOPED_TRACE(MessageSourceText(source));
    for (uint64_t seq : {5u, 6u}) {
      const Seen seen = Dispatch(Shared(Group("g", seq, kDispatchBaseTime - 50, seq, "dave"), 6), source);
      EXPECT_EQ(seen.observed, 0u);  // known: not announced again
    }
    EXPECT_EQ(Get(Group("g", 5, kDispatchBaseTime - 50, 5)->GetMessageKey())->sender_user_id, "dave");
    EXPECT_EQ(Get(Group("g", 6, kDispatchBaseTime - 50, 6)->GetMessageKey())->sender_user_id, "carol");  // never replaced
  }
}

// A process ended between a missed group message's row and its
// conversation's write: the next login's synchronisation fetches the
// message again and finds it known. The conversation still takes it (its
// row is on disk); a history page that reads it again moves nothing.
TEST_F(MessageDispatcherTest, AKnownGroupMessageFetchedByTheSynchronisationStillReachesItsConversation) {
  Store(Group("g", 7, kDispatchBaseTime - 50, 7, "carol").get());
  const Seen synchronised =
      Dispatch(Shared(Group("g", 7, kDispatchBaseTime - 50, 7, "carol"), 6), kMessageSourceGroupSync);
  EXPECT_EQ(synchronised.conversation, 1);
  EXPECT_EQ(synchronised.observed, 0u);  // not announced again
  EXPECT_EQ(synchronised.fresh, 0);
  const Seen paged = Dispatch(Shared(Group("g", 7, kDispatchBaseTime - 50, 7, "carol"), 6), kMessageSourceGroupCloud);
  EXPECT_EQ(paged.conversation, 0);
  EXPECT_EQ(paged.observed, 0u);
}

TEST_F(MessageDispatcherTest, UninitDropsMessagesWhoseCheckIsStillReadingTheTable) {
  auto gate = BlockDatabaseThread();
  bool settled = false;
  dispatcher_.Dispatch(Shared(C2C("bob", kDispatchBaseTime - 50, 1, 1), 6), kMessageSourcePush,
                       base::BindOnce([](bool* s, bool) { *s = true; }, &settled));
  dispatcher_.Uninit();
  gate->Release();
  task_env_.RunUntilIdle();
  Result r;
  shared_storage_->IsMessageExist(C2C("bob", kDispatchBaseTime - 50, 1, 1)->GetMessageKey(), Exists(&r));
  Wait(&r);
  EXPECT_FALSE(r.exists);
  EXPECT_EQ(observer_->received, 0u);
}

}  // namespace
