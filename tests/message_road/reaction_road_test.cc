// Message reactions through the real engine and message center against the
// local test service: add, statistics and the paged user list with the
// stored copy, remove, changes answered together all kept in the stored
// list (also by a first user page answered after an add), the limits refused before any request, and the
// change notifications (merged into the stored list, one that names another
// user's conversation dropped).
#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "core/engine/util/module_util.h"
#include "core/message/reaction/message_reaction.h"
#include "core/message/store/message_storage.h"
#include "core/message/store/message_storage_codec.h"
#include "core/model/element/text_element.h"
#include "core/storage/database/database.h"
#include "testing/server/ext_message_target.h"
#include "testing/server/pb_wire_writer.h"
#include "testing/server/reaction_service.h"
#include "testing/server/sso_responder.h"
#include "testing/support/task_runner_hold.h"
#include "tests/message_road/message_road_fixture.h"

namespace road_test {
namespace {

using nerova::testing::ExtWireKey;
using nerova::testing::PbWireWriter;
using nerova::testing::ReactionService;
using nerova::testing::TestMessage;
using Reactions = std::vector<im::MessageReactionItem>;

// "id:count[users]" per reaction.
std::string ReactionsText(const Reactions& items) {
  // Keeps the order of the list and ends each user with a comma and each reaction with a space, so
  // three reactions by two listed users read "ok:3[alice,bob,] ". An empty list gives an empty
  // string. Expected texts in the tests need the same trailing characters.
  std::string text;
  for (const auto& item : items) {
    text += item.reaction_id + ":" + std::to_string(item.total_user_count) + "[";
    for (const std::string& user : item.user_id_list) text += user + ",";
    text += "] ";
  }
  return text;
}

// Turns each changed message into one event text, the message's unique ID followed by its
// reactions, so that tests can compare whole notifications. The mutex guards the list between the
// notifying thread and the test.
class ReactionRecorder : public AppRecorder {
 public:
  void OnReceiveMessageReactionsChanged(const std::map<im::MessageKey, Reactions>& changes) override {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      for (const auto& [key, items] : changes) events_.push_back(key.GetMessageUniqueID() + " " + ReactionsText(items));
    }
    // Wakes the waiting test after the lock is released, since the wait conditions call events(),
    // which takes the same mutex.
    Waiters().Changed();
  }
  // Returns a copy, so the caller can look through it while further notifications arrive.
  std::vector<std::string> events() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return events_;
  }

 private:
  mutable std::mutex mutex_;
  std::vector<std::string> events_;
};

// Holds the result of one request. A code of -1 means not answered yet; the other fields are plain
// and may be read only once the code has changed. Use a fresh object for each request, because
// Wait returns at once on one that already has a code.
struct ReactionAnswer {
  std::atomic<int> code{-1};
  std::string text;
  std::vector<im::MessageReactionResultItem> results;
  std::vector<std::string> users;
  uint32_t next = 0;
  bool finished = false;
};

class ReactionRoadTest : public MessageRoadTest {
 protected:
  void SetUp() override {
    MessageRoadTest::SetUp();
    // The reaction service works on the base fixture's service, message and push objects, so they
    // must exist before it is built.
    reactions_ = std::make_unique<ReactionService>(service_.get(), messages_.get(), pushes_.get());
    recorder_ = std::make_shared<ReactionRecorder>();
    engine_->SetMessageObserver(recorder_);
  }
  void TearDown() override {
    // The base goes first here too, so reactions_ is still there during the base teardown.
    MessageRoadTest::TearDown();
    reactions_.reset();
  }

  // Sends a one-to-one text from the logged-in user and hands back the message the engine
  // returned, which carries the key fields the reaction calls need. Callers check the result for
  // null before using it.
  std::unique_ptr<im::Message> SendToBob() {
    std::mutex mutex;
    std::unique_ptr<im::Message> sent;
    std::atomic<int> code{-1};
    auto message = std::make_unique<im::Message>();
    message->message_type = 1;
    message->receiver_user_id = "bob";
    auto text = std::make_unique<im::TextElement>();
    text->content = "react to me";
    message->message_elements.push_back(std::move(text));
    engine_->SendMessage(std::move(message), nullptr,
                         [&](int32_t c, const std::string&, std::unique_ptr<im::Message> result) {
                           {
                             std::lock_guard<std::mutex> lock(mutex);
                             sent = std::move(result);
                           }
                           // The code is set after the message has been moved into place, so a
                           // waiter that sees a code other than -1 also finds the message.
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

  // Stores the code last, because Wait looks only at the code. Callbacks that fill further fields
  // do so before calling this.
  static void Done(ReactionAnswer* answer, int32_t code, const std::string& text) {
    answer->text = text;
    answer->code = code;
    Waiters().Changed();
  }
  // A fatal assertion leaves only this helper, not the test that called it. After a timeout the
  // code is still -1, so Change returns -1 and the caller's own comparison fails as well.
  void Wait(const ReactionAnswer& answer) { ASSERT_TRUE(Waiters().WaitUntil([&] { return answer.code.load() != -1; })); }

  // Runs an add or a remove to its answer and returns the code. The engine gets a clone, so the
  // caller's message can be used again for later calls and for its key.
  int32_t Change(bool add, const im::Message& message, const std::string& id, ReactionAnswer* answer) {
    auto done = [answer](int32_t code, const std::string& text) { Done(answer, code, text); };
    if (add) {
      engine_->AddMessageReaction(message.Clone(), id, done);
    } else {
      engine_->RemoveMessageReaction(message.Clone(), id, done);
    }
    Wait(*answer);
    return answer->code.load();
  }
  void Statistics(const std::vector<im::MessageKey>& keys, uint32_t max_users, ReactionAnswer* answer) {
    engine_->GetMessageReactions(keys, max_users,
                                 [answer](int32_t code, const std::string& text,
                                          const std::vector<im::MessageReactionResultItem>& results) {
                                   answer->results = results;
                                   Done(answer, code, text);
                                 });
    Wait(*answer);
  }
  // Runs one page request to its answer. User IDs are appended to the answer, not replaced, which
  // is another reason to give each page its own object.
  void Users(const im::Message& message, const std::string& id, uint32_t next, uint32_t count, ReactionAnswer* answer) {
    engine_->GetMessageReactionUserList(
        message.Clone(), id, next, count,
        [answer](int32_t code, const std::string& text, const std::vector<im::UserInfo>& users, uint32_t next_seq,
                 bool finished) {
          for (const auto& user : users) answer->users.push_back(user.user_id);
          answer->next = next_seq;
          answer->finished = finished;
          Done(answer, code, text);
        });
    Wait(*answer);
  }

  // The stored list; the stored copy is patched after the caller's answer,
  // so a test waits until it reads |expected|.
  bool EventuallyStored(const im::MessageKey& key, const std::string& expected) {
    // Reads the list again and again until it matches or 30 seconds pass. The last text read is
    // kept so that a failure shows what was stored instead.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    std::string last;
    while (std::chrono::steady_clock::now() < deadline) {
      std::atomic<int> code{-1};
      Reactions items;
      // The read is started on the logic thread, and its callback writes to this turn's local
      // variables through raw pointers. The wait below therefore has to finish before the turn
      // ends.
      OnLogicThread([&] {
        center_->storage()->GetMessageReactions(
            key, base::BindOnce(
                     [](std::atomic<int>* code, Reactions* items, int c, const std::string&, Reactions got) {
                       *items = std::move(got);
                       *code = c;
                       Waiters().Changed();
                     },
                     &code, &items));
      });
      EXPECT_TRUE(Waiters().WaitUntil([&] { return code.load() != -1; }));
      last = ReactionsText(items);
      if (last == expected) return true;
    }
    ADD_FAILURE() << "stored: " << last;
    return false;
  }

  // The user must be known to the service, since the lookup result is dereferenced without a
  // check.
  uint64_t TinyID(const std::string& user) const { return service_->users().FindByUserId(user)->tiny_id; }
  // Drops the long connection and keeps it down; true once the engine says so.
  bool GoOffline() {
    // Refusing new connections comes before dropping the present one; otherwise the engine could
    // reconnect between the two calls and stay online.
    service_->SetResetOnAccept(true);
    service_->ResetConnections();
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (std::chrono::steady_clock::now() < deadline) {
      bool connected = true;
      // The connection state is read on the logic thread and polled, because the engine notices
      // the drop some time after the service has made it.
      OnLogicThread([&] { connected = IsNetworkConnected(); });
      if (!connected) return true;
    }
    return false;
  }
  // Builds the service's form of a one-to-one message key: user IDs become tiny IDs and the
  // numbers are narrowed to 32 bits. The group fields keep their defaults, so a group message
  // needs a key filled in by hand, as the last test does.
  ExtWireKey WireKey(const im::Message& message) const {
    ExtWireKey key;
    key.sender_tiny_id = TinyID(message.sender_user_id);
    key.receiver_tiny_id = TinyID(message.receiver_user_id);
    key.sequence = static_cast<uint32_t>(message.sequence);
    key.random = static_cast<uint32_t>(message.random);
    key.server_time = static_cast<uint32_t>(message.server_time);
    key.client_time = static_cast<uint32_t>(message.client_time);
    return key;
  }

  // A reaction notification (sub type 112) for |key| pushed to alice.
  void PushNotify(const ExtWireKey& key, const std::string& id, const std::vector<uint64_t>& users) {
    PbWireWriter entry;
    nerova::testing::ExtMessageTarget::WriteKey(&entry, 1, 2, key);
    PbWireWriter reaction;
    reaction.Bytes(1, id);
    // The count comes from the user list, and each user is a repeated field 3. An empty list thus
    // sends count 0 and no users, which is how a reaction's last user taking it back is expressed.
    reaction.Varint(2, users.size());
    for (uint64_t user : users) reaction.Varint(3, user);
    entry.Message(3, reaction);
    PbWireWriter content;
    content.Message(1, entry);
    PbWireWriter body;
    body.Bytes(2, content.bytes());
    TestMessage notify;
    notify.sub_type = ReactionService::kNotifySubType;
    // The notification itself goes from bob to alice whatever message the key names, so a test can
    // push a key from a conversation that alice has no part in.
    notify.sender_tiny_id = TinyID("bob");
    notify.receiver_tiny_id = TinyID("alice");
    // The counter is raised for each notification and used for both sequence and random, so no two
    // pushes of a test look the same: the first gets 92001, the next 92002.
    notify.sequence = ++notify_counter_;
    notify.random = notify_counter_;
    notify.server_time = now_;
    notify.client_time = now_;
    notify.body = body.Take();
    pushes_->PushNotify("alice", notify);
  }

  std::unique_ptr<ReactionService> reactions_;
  std::shared_ptr<ReactionRecorder> recorder_;
  uint32_t notify_counter_ = 92000;
};

TEST_F(ReactionRoadTest, AddStatisticsUserPagesAndRemoveKeepTheStoredCopy) {
  Login("alice");
  std::unique_ptr<im::Message> sent = SendToBob();
  ASSERT_NE(sent, nullptr);
  const im::MessageKey key = sent->GetMessageKey();

  ReactionAnswer added;
  ASSERT_EQ(Change(true, *sent, "ok", &added), 0) << added.text;
  EXPECT_TRUE(EventuallyStored(key, "ok:1[alice,] "));
  // Adding again changes nothing here.
  ReactionAnswer twice;
  ASSERT_EQ(Change(true, *sent, "ok", &twice), 0);

  // bob and carol reacted too; the statistics show one user of three.
  reactions_->SetReactions(WireKey(*sent).Identity(), {{"ok", {TinyID("alice"), TinyID("bob"), TinyID("carol")}}});
  ReactionAnswer statistics;
  Statistics({key}, 1, &statistics);
  ASSERT_EQ(statistics.code.load(), 0) << statistics.text;
  ASSERT_EQ(statistics.results.size(), 1u);
  EXPECT_EQ(statistics.results[0].message_key, key);
  // The total stays 3 although only one user is listed, because max_users cuts the list and not
  // the count.
  EXPECT_EQ(ReactionsText(statistics.results[0].reaction_item_list), "ok:3[alice,] ");
  EXPECT_TRUE(EventuallyStored(key, "ok:3[alice,] "));

  // Two pages of the users; only the first replaces the stored ones. (The
  // profiles of this build's stand-in relationship module are empty, so the
  // pages' user lists are checked through the stored copy.)
  ReactionAnswer first;
  Users(*sent, "ok", 0, 2, &first);
  EXPECT_EQ(first.code.load(), 0);
  // The first page took two of the three users, so the cursor moves to 2 and the page is not the
  // last.
  EXPECT_EQ(first.next, 2u);
  EXPECT_FALSE(first.finished);
  EXPECT_TRUE(EventuallyStored(key, "ok:3[alice,bob,] "));
  ReactionAnswer second;
  Users(*sent, "ok", first.next, 2, &second);
  // Only carol is left for this page; a cursor of 0 together with the finished flag marks the end.
  EXPECT_EQ(second.next, 0u);
  EXPECT_TRUE(second.finished);
  EXPECT_TRUE(EventuallyStored(key, "ok:3[alice,bob,] "));
  EXPECT_EQ(reactions_->requests(ReactionService::kUsersCommand), 2u);

  ReactionAnswer removed;
  ASSERT_EQ(Change(false, *sent, "ok", &removed), 0);
  // Removing alice takes the total from 3 to 2 and drops her from the stored users. carol is
  // counted but not listed, since the second page was never stored; the service's own list below
  // has both.
  EXPECT_TRUE(EventuallyStored(key, "ok:2[bob,] "));
  EXPECT_EQ(reactions_->Reactions(WireKey(*sent).Identity()).front().second,
            (std::vector<uint64_t>{TinyID("bob"), TinyID("carol")}));
}

TEST_F(ReactionRoadTest, ChangesAnsweredTogetherAreAllKeptInTheStoredCopy) {
  Login("alice");
  std::unique_ptr<im::Message> sent = SendToBob();
  ASSERT_NE(sent, nullptr);
  const im::MessageKey key = sent->GetMessageKey();
  ReactionAnswer first;
  ASSERT_EQ(Change(true, *sent, "ok", &first), 0) << first.text;
  ASSERT_TRUE(EventuallyStored(key, "ok:1[alice,] "));

  // The database waits until every answer is in, so each change reads the
  // stored list before any of them writes it back.
  nerova::testing::TaskRunnerHold hold(Database::GetInstance()->db_task_runner().get());
  ReactionAnswer up, heart, ok;
  auto done = [](ReactionAnswer* answer) {
    return [answer](int32_t code, const std::string& text) { Done(answer, code, text); };
  };
  engine_->AddMessageReaction(sent->Clone(), "up", done(&up));
  engine_->AddMessageReaction(sent->Clone(), "heart", done(&heart));
  // With "ok" held only by alice, this takes its count from 1 to 0, so the entry must vanish while
  // the two adds beside it survive.
  engine_->RemoveMessageReaction(sent->Clone(), "ok", done(&ok));
  const bool answered = Waiters().WaitUntil(
      [&] { return up.code.load() != -1 && heart.code.load() != -1 && ok.code.load() != -1; });
  // The hold ends whether or not the answers came, and before the assertion. EventuallyStored
  // needs the database running again.
  hold.Release();
  ASSERT_TRUE(answered);
  EXPECT_EQ(up.code.load(), 0);
  EXPECT_EQ(heart.code.load(), 0);
  EXPECT_EQ(ok.code.load(), 0);
  // A change written back from its own earlier reading of the list would undo the others; here
  // both adds must be present, in the order they were made, and "ok" must be gone.
  EXPECT_TRUE(EventuallyStored(key, "up:1[alice,] heart:1[alice,] "));
}

TEST_F(ReactionRoadTest, AFirstUserPageAnsweredAfterAnAddKeepsTheAdd) {
  Login("alice");
  std::unique_ptr<im::Message> sent = SendToBob();
  ASSERT_NE(sent, nullptr);
  const im::MessageKey key = sent->GetMessageKey();
  ReactionAnswer first;
  ASSERT_EQ(Change(true, *sent, "ok", &first), 0) << first.text;
  ASSERT_TRUE(EventuallyStored(key, "ok:1[alice,] "));

  // The page's answer waits until "up" is added and stored.
  struct Held {
    std::mutex mutex;
    std::optional<nerova::testing::SsoResponder> responder;
  };
  // Shared between the test and the handler, which stays registered after the test body has
  // returned.
  auto held = std::make_shared<Held>();
  // Takes over the user list command from the reaction service. The handler keeps the responder
  // and returns no answer, so the request stays open until the test answers it.
  service_->RegisterHandler(ReactionService::kUsersCommand, [held](nerova::testing::SsoRequest& request) {
    {
      std::lock_guard<std::mutex> lock(held->mutex);
      held->responder = request.responder;
    }
    Waiters().Changed();
    return std::optional<nerova::testing::SsoAnswer>();
  });
  ReactionAnswer page;
  // Calls the engine directly, because the Users helper would block until the answer that this
  // test is holding back.
  engine_->GetMessageReactionUserList(sent->Clone(), "ok", 0, 10,
                                      [&page](int32_t code, const std::string& text, const std::vector<im::UserInfo>&,
                                              uint32_t, bool) { Done(&page, code, text); });
  // The page request must have reached the service before "up" is added, or the order under test
  // would not be certain.
  ASSERT_TRUE(Waiters().WaitUntil([&] {
    std::lock_guard<std::mutex> lock(held->mutex);
    return held->responder.has_value();
  }));
  ReactionAnswer up;
  ASSERT_EQ(Change(true, *sent, "up", &up), 0) << up.text;
  ASSERT_TRUE(EventuallyStored(key, "ok:1[alice,] up:1[alice,] "));

  PbWireWriter head;
  head.Varint(1, 0);
  head.Bytes(2, "");
  PbWireWriter body;
  body.Message(1, head);
  body.Varint(2, 0);
  // bob is the only user on the page, unlike the stored alice, so the stored text shows whether
  // the page was applied.
  body.Varint(3, TinyID("bob"));
  {
    std::lock_guard<std::mutex> lock(held->mutex);
    held->responder->Answer(nerova::testing::SsoAnswer{0, "", body.Take()});
  }
  Wait(page);
  EXPECT_EQ(page.code.load(), 0);
  // The page replaces the users of "ok" only. If it wrote back the list as it was when the page
  // was requested, "up" would be lost.
  EXPECT_TRUE(EventuallyStored(key, "ok:1[bob,] up:1[alice,] "));
}

TEST_F(ReactionRoadTest, AUserPageWhoseUsersAllFailToConvertStillLeadsToTheNextPage) {
  Login("alice");
  std::unique_ptr<im::Message> sent = SendToBob();
  ASSERT_NE(sent, nullptr);
  // The first two users are unknown to the ID service (accounts gone); bob
  // is on the next page.
  reactions_->SetReactions(WireKey(*sent).Identity(), {{"ok", {4000001, 4000002, TinyID("bob")}}});
  ReactionAnswer first;
  Users(*sent, "ok", 0, 2, &first);
  EXPECT_EQ(first.code.load(), 0) << first.text;
  EXPECT_TRUE(first.users.empty());
  // The cursor moves past both unknown users, so the caller can go on even though the page gave it
  // nobody.
  EXPECT_EQ(first.next, 2u);
  EXPECT_FALSE(first.finished);
  ReactionAnswer second;
  Users(*sent, "ok", first.next, 2, &second);
  EXPECT_EQ(second.code.load(), 0) << second.text;
  EXPECT_EQ(second.next, 0u);
  EXPECT_TRUE(second.finished);
}

TEST_F(ReactionRoadTest, LimitsAreRefusedBeforeAnyRequest) {
  Login("alice");
  std::unique_ptr<im::Message> sent = SendToBob();
  ASSERT_NE(sent, nullptr);
  const im::MessageKey key = sent->GetMessageKey();
  // A copy that differs from the sent message only in its status, so a refusal can come from
  // nothing else.
  std::unique_ptr<im::Message> sending = sent->Clone();
  sending->message_status = 1;
  im::MessageKey group;
  group.message_type = 2;
  group.group_id = "@TGS#r";
  // The refusal texts are compared character by character, including their missing spaces, so a
  // change of wording in the engine has to be made here as well.
  const std::string list_text =
      "invalid message list, the count of message list must be greater than 0and less than or equal to 20";
  struct StatisticsCase {
    std::vector<im::MessageKey> keys;
    uint32_t max_users;
    std::string text;
  };
  // The values lie just outside the limits: 0 and 21 keys against 1 to 20, and 11 users against 0
  // to 10. The last case mixes a one-to-one key with a group key.
  const std::vector<StatisticsCase> statistics = {
      {{}, 1, list_text},
      {std::vector<im::MessageKey>(21, key), 1, list_text},
      {{key}, 11, "invalid max_user_count_per_reaction, the value mustbe between 0 and 10"},
      {{key, group}, 1, "invalid message type, messages must be group messages or C2C messages"},
  };
  for (const StatisticsCase& c : statistics) {
    ReactionAnswer answer;
    Statistics(c.keys, c.max_users, &answer);
    EXPECT_EQ(answer.code.load(), 6017) << c.text;
    EXPECT_EQ(answer.text, c.text);
  }
  struct UsersCase {
    const im::Message* message;
    std::string id;
    uint32_t count;
    std::string text;
  };
  // Counts of 0 and 101 lie on either side of the allowed 1 to 100. The table holds plain
  // pointers, so the two messages must outlive it.
  const std::vector<UsersCase> users = {
      {sent.get(), "", 10, "empty reaction_id"},
      {sent.get(), "ok", 0, "invalid count, the value must be greater than 0 and less than or equal to 100"},
      {sent.get(), "ok", 101, "invalid count, the value must be greater than 0 and less than or equal to 100"},
      {sending.get(), "ok", 10, "invalid message status"},
  };
  for (const UsersCase& c : users) {
    ReactionAnswer answer;
    Users(*c.message, c.id, 0, c.count, &answer);
    EXPECT_EQ(answer.code.load(), 6017) << c.text;
    EXPECT_EQ(answer.text, c.text);
    // A refused request reports itself finished, so a caller that loops over pages stops.
    EXPECT_TRUE(answer.finished);
  }
  ReactionAnswer empty_id;
  EXPECT_EQ(Change(true, *sent, "", &empty_id), 6017);
  EXPECT_EQ(empty_id.text, "empty reaction_id");
  ReactionAnswer not_sent;
  EXPECT_EQ(Change(false, *sending, "ok", &not_sent), 6017);
  EXPECT_EQ(not_sent.text, "invalid message status");
  // A C2C peer without a tiny ID cannot be named to the server.
  std::unique_ptr<im::Message> stranger = sent->Clone();
  stranger->receiver_user_id = "nobody";
  ReactionAnswer unknown;
  // A user that cannot be resolved gives 6011, not the 6017 of the argument checks above.
  EXPECT_EQ(Change(true, *stranger, "ok", &unknown), 6011);
  EXPECT_EQ(unknown.text, "invalid userid");
  ReactionAnswer unknown_users;
  Users(*stranger, "ok", 0, 10, &unknown_users);
  EXPECT_EQ(unknown_users.code.load(), 6011);
  // This check has to stand before the allowed calls below, which do reach the service and raise
  // the counters.
  for (const char* command : {ReactionService::kAddCommand, ReactionService::kRemoveCommand,
                              ReactionService::kStatisticsCommand, ReactionService::kUsersCommand}) {
    EXPECT_EQ(reactions_->requests(command), 0u) << command;
  }
  // The edges that are allowed go out.
  ReactionAnswer twenty;
  // The same key twenty times is still accepted: the limit applies to the length of the list,
  // duplicates included.
  Statistics(std::vector<im::MessageKey>(20, key), 10, &twenty);
  EXPECT_EQ(twenty.code.load(), 0) << twenty.text;
  ReactionAnswer hundred;
  Users(*sent, "ok", 0, 100, &hundred);
  EXPECT_EQ(hundred.code.load(), 0) << hundred.text;
}

TEST_F(ReactionRoadTest, AStatisticsAnswerWritesOnlyTheMessagesAskedFor) {
  Login("alice");
  std::unique_ptr<im::Message> asked = SendToBob();
  std::unique_ptr<im::Message> other = SendToBob();
  ASSERT_NE(asked, nullptr);
  ASSERT_NE(other, nullptr);
  // The answer names the asked message and one that was not asked for.
  const uint64_t bob = TinyID("bob");
  std::vector<ExtWireKey> answered = {WireKey(*asked), WireKey(*other)};
  // Replaces the reaction service's own statistics handler. It captures copies, because it stays
  // registered after the test body's variables are gone.
  service_->RegisterHandler(ReactionService::kStatisticsCommand, [answered, bob](nerova::testing::SsoRequest&) {
    PbWireWriter answer;
    for (const ExtWireKey& key : answered) {
      PbWireWriter entry;
      // Both entries carry the same reaction, so only the message key can decide which of them is
      // kept.
      nerova::testing::ExtMessageTarget::WriteKey(&entry, 2, 3, key);
      PbWireWriter reaction;
      reaction.Bytes(1, "x");
      reaction.Varint(2, 1);
      reaction.Varint(3, bob);
      entry.Message(4, reaction);
      answer.Message(2, entry);
    }
    return std::optional<nerova::testing::SsoAnswer>(nerova::testing::SsoAnswer{0, "", answer.Take()});
  });
  ReactionAnswer statistics;
  Statistics({asked->GetMessageKey()}, 10, &statistics);
  ASSERT_EQ(statistics.code.load(), 0);
  // The entry for the other message is left out of the caller's results as well as out of the
  // database.
  ASSERT_EQ(statistics.results.size(), 1u);
  EXPECT_EQ(statistics.results[0].message_key, asked->GetMessageKey());
  EXPECT_TRUE(EventuallyStored(asked->GetMessageKey(), "x:1[bob,] "));
  // Read after the asked message's list has been stored, so the answer has already been worked on
  // when this list is found empty.
  EXPECT_TRUE(EventuallyStored(other->GetMessageKey(), ""));
}

TEST_F(ReactionRoadTest, WithoutAConnectionChangesAreRefusedAndReadsAnswerTheStoredCopy) {
  Login("alice");
  std::unique_ptr<im::Message> sent = SendToBob();
  ASSERT_NE(sent, nullptr);
  const im::MessageKey key = sent->GetMessageKey();
  reactions_->SetReactions(WireKey(*sent).Identity(), {{"ok", {TinyID("bob"), TinyID("carol")}}});
  ReactionAnswer added;
  ASSERT_EQ(Change(true, *sent, "ok", &added), 0);
  // Here the add knows only the user's own reaction; the statistics bring
  // the others.
  ASSERT_TRUE(EventuallyStored(key, "ok:1[alice,] "));
  ReactionAnswer online;
  Statistics({key}, 10, &online);
  // The service had bob and carol and put alice behind them, so the statistics replace the stored
  // single user with all three in that order.
  ASSERT_TRUE(EventuallyStored(key, "ok:3[bob,carol,alice,] "));
  ASSERT_TRUE(GoOffline());
  // Taken after the connection is down, so the comparison at the end covers just the offline
  // calls.
  const size_t requests = reactions_->requests(ReactionService::kStatisticsCommand);

  ReactionAnswer refused;
  // A change needs the server and is refused with its own code, while the reads below succeed from
  // the database.
  EXPECT_EQ(Change(false, *sent, "ok", &refused), 9508);
  EXPECT_EQ(refused.text, "network is disconnected");
  // The statistics give at most the users asked for; the user list all
  // stored users, finished, whatever the cursor and count.
  ReactionAnswer statistics;
  Statistics({key}, 2, &statistics);
  ASSERT_EQ(statistics.code.load(), 0) << statistics.text;
  ASSERT_EQ(statistics.results.size(), 1u);
  // The stored three users are cut to the two asked for, but the total remains 3.
  EXPECT_EQ(ReactionsText(statistics.results[0].reaction_item_list), "ok:3[bob,carol,] ");
  ReactionAnswer users;
  // A cursor of 7 lies beyond the three stored users and a count of 1 is below them; neither has
  // an effect offline, and the answer is finished with cursor 0.
  Users(*sent, "ok", 7, 1, &users);
  EXPECT_EQ(users.code.load(), 0);
  EXPECT_EQ(users.next, 0u);
  EXPECT_TRUE(users.finished);
  EXPECT_EQ(reactions_->requests(ReactionService::kStatisticsCommand), requests);
  // Undoes what GoOffline set, so the service accepts connections again before the teardown.
  service_->SetResetOnAccept(false);
}

TEST_F(ReactionRoadTest, NotificationsMergeIntoTheStoredListOfTheMessageTheyName) {
  Login("alice");
  std::unique_ptr<im::Message> sent = SendToBob();
  ASSERT_NE(sent, nullptr);
  const im::MessageKey key = sent->GetMessageKey();
  ReactionAnswer added;
  ASSERT_EQ(Change(true, *sent, "a", &added), 0);
  ASSERT_TRUE(EventuallyStored(key, "a:1[alice,] "));

  // bob and carol's conversation is not alice's: dropped.
  ExtWireKey elsewhere = WireKey(*sent);
  elsewhere.sender_tiny_id = TinyID("bob");
  elsewhere.receiver_tiny_id = TinyID("carol");
  PushNotify(elsewhere, "x", {TinyID("bob")});
  // Pushed right after the foreign one, so the wait below has a notification that must arrive. If
  // the foreign one were reported too, the event count at the end would be 3.
  PushNotify(WireKey(*sent), "b", {TinyID("bob")});
  ASSERT_TRUE(Waiters().WaitUntil([&] { return recorder_->events().size() >= 1; }));
  EXPECT_TRUE(EventuallyStored(key, "a:1[alice,] b:1[bob,] "));
  // The last user of a takes it back: reported with count 0, gone here.
  PushNotify(WireKey(*sent), "a", {});
  ASSERT_TRUE(Waiters().WaitUntil([&] { return recorder_->events().size() >= 2; }));
  EXPECT_TRUE(EventuallyStored(key, "b:1[bob,] "));
  const std::vector<std::string> events = recorder_->events();
  ASSERT_EQ(events.size(), 2u);
  // An event carries only the reaction that changed, not the merged list: "a" is stored at this
  // point but does not appear.
  EXPECT_EQ(events[0], sent->GetMessageUniqueID() + " b:1[bob,] ");
  // The app is told of the count of 0, although the stored list no longer has an entry for "a".
  EXPECT_EQ(events[1], sent->GetMessageUniqueID() + " a:0[] ");
}

TEST_F(ReactionRoadTest, AGroupNotificationMergesIntoTheStoredListOfAnotherMembersMessage) {
  Login("alice");
  messages_->groups().AddGroup("@TGS#react", "Public", {"alice", "bob"});
  TestMessage from_bob = GroupText("bob", "@TGS#react", now_ + 5, "react here");
  // The sequence is assigned on delivery and has to be kept, because both the storage key and the
  // wire key below are built from it.
  from_bob.sequence = pushes_->DeliverGroup(from_bob, {"alice", "bob"});
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (StoredGroupCount("@TGS#react") != 1) ASSERT_LT(std::chrono::steady_clock::now(), deadline);
  // The key is put together by hand, since this message came from bob and there is no sent message
  // to take it from. is_message_sender is false for the same reason.
  im::MessageKey key;
  key.message_type = 2;
  key.is_message_sender = false;
  key.sender_user_id = "bob";
  key.group_id = from_bob.group_id;
  key.sequence = from_bob.sequence;
  key.random = from_bob.random;
  key.client_time = from_bob.client_time;
  key.server_time = from_bob.server_time;
  // Stored here already: alice's own reaction.
  std::atomic<int> written{-1};
  OnLogicThread([&] {
    im::MessageReactionItem mine;
    mine.reaction_id = "a";
    mine.user_id_list = {"alice"};
    mine.total_user_count = 1;
    std::vector<uint8_t> content;
    // Seeds the list in its stored encoding, directly in the message's row. This way the test
    // starts with a reaction of alice's without sending any request.
    MessageStorageCodec().EncodeMessageReactions({mine}, &content);
    base::Value values(base::Value::Type::DICTIONARY);
    values.SetKey("reaction_content", base::Value(std::move(content)));
    center_->storage()->UpdateMessage(key, std::move(values),
                                      base::BindOnce([](std::atomic<int>* written, int code, const std::string&) {
                                        *written = code;
                                        Waiters().Changed();
                                      }, &written));
  });
  // The write must be complete before the push, or the merge could read a list without alice's
  // reaction.
  ASSERT_TRUE(Waiters().WaitUntil([&] { return written.load() != -1; }));
  ASSERT_TRUE(EventuallyStored(key, "a:1[alice,] "));

  ExtWireKey wire;
  // The group flag and group ID name the conversation here, so no receiver is set, unlike in
  // WireKey.
  wire.group = true;
  wire.group_id = from_bob.group_id;
  wire.sender_tiny_id = TinyID("bob");
  wire.sequence = static_cast<uint32_t>(from_bob.sequence);
  wire.random = from_bob.random;
  wire.client_time = from_bob.client_time;
  wire.server_time = from_bob.server_time;
  PushNotify(wire, "b", {TinyID("bob")});
  ASSERT_TRUE(Waiters().WaitUntil([&] { return recorder_->events().size() >= 1; }));
  // alice's entry must survive and bob's be added behind it, which shows that the pushed group key
  // found the row of a message somebody else sent.
  EXPECT_TRUE(EventuallyStored(key, "a:1[alice,] b:1[bob,] "));
}

}  // namespace
}  // namespace road_test
