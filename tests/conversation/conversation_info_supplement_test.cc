/*
 * Checks how conversations are filled in place from user, group and message providers before a
 * single callback reports the result. The fixture plugs one fake in as all three providers, next
 * to the test storage. A test loads the fake with answers, calls SupplyConversationInfo with flags
 * for the wanted parts, then reads the captured Answer and the conversations it passed in. With
 * hold set, the fake queues its replies until Release, which lets a test look at the state between
 * replies; otherwise the answer is expected by the time the call returns.
 */
#include "core/conversation/query/conversation_info_supplement.h"

#include <gtest/gtest.h>

#include "conversation/conversation_test_env.h"
#include "conversation/fake_providers.h"
#include "core/storage/notify/notify_center.h"

namespace conversation_test {
namespace {

using List = std::vector<std::shared_ptr<im::Conversation>>;

// The message is incoming, so the peer is its sender and the receiver is always alice. One value
// serves as both client and server time, so two messages from one peer differ just in their times.
std::shared_ptr<im::Message> PeerMessage(const std::string& peer, uint64_t server_time) {
  auto m = std::make_shared<im::Message>();
  m->message_type = 1;
  m->is_message_sender = false;
  m->sender_user_id = peer;
  m->receiver_user_id = "alice";
  m->client_time = server_time;
  m->server_time = server_time;
  m->random = 1;
  return m;
}

// The client time is derived from the sequence, so both rise together: sequence 100 gives 1100.
// The server time is left at its default.
std::shared_ptr<im::Message> GroupMessage(const std::string& group, const std::string& sender, uint64_t sequence) {
  auto m = std::make_shared<im::Message>();
  m->message_type = 2;
  m->is_message_sender = false;
  m->sender_user_id = sender;
  m->group_id = group;
  m->client_time = 1000 + sequence;
  m->sequence = sequence;
  m->random = 2;
  return m;
}

class SupplementTest : public StorageTest {
 protected:
  SupplementTest() {
    supplement_.SetBriefUserInfoProvider(&providers_);
    supplement_.SetBriefGroupInfoProvider(&providers_);
    supplement_.SetMessageProvider(&providers_);
    supplement_.SetConversationStorage(storage_);
  }

  // The start values tell "not answered" from "answered with 0", and a count instead of a flag
  // shows a callback that ran twice.
  struct Answer {
    int calls = 0;
    int32_t code = -1;
    std::string message;
    List list;
  };
  // The callback keeps a raw pointer, so the Answer has to outlive the request.
  ConversationInfoSupplement::SupplyCallback Capture(Answer* out) {
    return base::BindOnce(
        [](Answer* out, int32_t code, const std::string& message, List list) {
          ++out->calls;
          out->code = code;
          out->message = message;
          out->list = std::move(list);
        },
        out);
  }

  FakeProviders providers_;
  NotifyCenter bus_;
  // Declared after the bus because its initializer takes the bus's address, and after the
  // providers so that it is destroyed before the objects it points to.
  ConversationInfoSupplement supplement_{&bus_};
};

TEST_F(SupplementTest, EverythingArrivesBeforeTheOneAnswer) {
  BriefUserInfo bob;
  bob.tiny_id = 10002;
  bob.nick_name = "Bob";
  bob.friend_remark = "B";
  bob.face_url = "bob.png";
  providers_.users["bob"] = bob;
  // Carol has no conversation in the request; she matters just as the sender of the group's last
  // message.
  BriefUserInfo carol;
  carol.nick_name = "Carol";
  providers_.users["carol"] = carol;
  providers_.options["bob"] = im::kMessageReceiveOptionNotReceive;
  BriefGroupInfo team;
  team.group_name = "Team";
  team.group_type = "Public";
  team.next_message_sequence = 101;
  team.message_read_sequence = 90;
  team.ignored_unread_sequence_count = 5;
  providers_.groups["g"] = team;
  providers_.messages = {PeerMessage("bob", 1700000000), GroupMessage("g", "carol", 100)};
  providers_.hold = true;

  auto c2c = C2C("bob", 0);
  auto group = Group("g", 0);  // not stored locally
  Answer answer;
  supplement_.SupplyConversationInfo({c2c, group}, ConversationInfoSupplement::kSupplyAll, Capture(&answer));
  // The queue is tested again on each turn because a reply can lead to a further question: the
  // sender of the group message is known once that message has arrived. No answer may come while a
  // reply is still held.
  while (!providers_.held.empty()) {
    EXPECT_EQ(answer.calls, 0);
    providers_.Release();
  }
  ASSERT_EQ(answer.calls, 1);
  EXPECT_EQ(answer.code, 0);
  EXPECT_EQ(answer.message, "OK");
  EXPECT_EQ(providers_.fetch_requests, 1);  // the group message's sender

  EXPECT_EQ(c2c->nick_name, "Bob");
  EXPECT_EQ(c2c->remark, "B");
  EXPECT_EQ(c2c->tiny_id, 10002u);
  EXPECT_EQ(c2c->c2c_receive_message_option, im::kMessageReceiveOptionNotReceive);
  ASSERT_TRUE(c2c->last_message);
  EXPECT_EQ(c2c->last_message->sender_user_info.remark, "B");
  // No unread and no read time: the last message's time.
  EXPECT_EQ(c2c->c2c_read_timestamp, 1700000000u);
  EXPECT_EQ(group->group_name, "Team");
  // The latest sequence is one below the next one: 101 - 1 = 100.
  EXPECT_EQ(group->group_latest_sequence, 100u);
  // Latest minus read minus ignored: 100 - 90 - 5 = 5.
  EXPECT_EQ(group->unread_message_count, 5u);
  ASSERT_TRUE(group->last_message);
  EXPECT_EQ(group->last_message->sender_user_info.nick_name, "Carol");
}

TEST_F(SupplementTest, GroupUnreadRulesAndChatRoomsDeleted) {
  struct Case {
    const char* type;
    uint64_t read;
    uint64_t expected_unread;
  };
  // latest 100 (next 101), ignored 5; the old count is 77.
  const std::vector<Case> cases = {{"Public", 90, 5}, {"Public", 97, 77}, {"ChatRoom", 90, 0}};
  // With read 90 the count is 100 - 90 - 5 = 5. With read 97 it would be 100 - 97 - 5 = -2, and
  // the old 77 stays. A ChatRoom gets 0 from the same numbers that give a Public group 5.
  for (const Case& c : cases) {
    BriefGroupInfo info;
    info.group_type = c.type;
    info.next_message_sequence = 101;
    info.message_read_sequence = c.read;
    info.ignored_unread_sequence_count = 5;
    providers_.groups["g"] = info;
    // A new conversation for each case, so that the old count is 77 again and not the result of
    // the case before.
    auto group = Group("g", 0, 77);
    Answer answer;
    supplement_.SupplyConversationInfo({group}, ConversationInfoSupplement::kSupplyGroupInfo, Capture(&answer));
    EXPECT_EQ(answer.calls, 1);
    EXPECT_EQ(group->unread_message_count, c.expected_unread) << c.type << " " << c.read;
  }

  BriefGroupInfo room;
  room.group_type = "AVChatRoom";
  room.next_message_sequence = 50;
  providers_.groups["room"] = room;
  // The room is stored with 4 unread, so both the reset of the count and the removal of the row
  // can be seen.
  storage_->InsertConversationList({Group("room", 3, 4)}, true);
  Drain();
  auto stored = ByKeys({im::ConversationKey(2, "room")}).list.at(0);
  Answer answer;
  supplement_.SupplyConversationInfo({stored}, ConversationInfoSupplement::kSupplyGroupInfo, Capture(&answer));
  EXPECT_EQ(stored->unread_message_count, 0u);
  // A next sequence of 50 would give 49; the value stays 0 because the group's sequences are not
  // applied to an AVChatRoom.
  EXPECT_EQ(stored->group_latest_sequence, 0u);
  Drain();
  EXPECT_TRUE(ByKeys({im::ConversationKey(2, "room")}).list.empty());
}

TEST_F(SupplementTest, StoredLastMessageKeysGoInOneBatch) {
  auto kept = PeerMessage("bob", 10);
  providers_.messages = {kept};
  auto bob = C2C("bob", 1, 1);
  bob->last_message_key = kept->GetMessageKey();
  auto gone = C2C("dan", 2, 1);
  gone->last_message_key = PeerMessage("dan", 20)->GetMessageKey();
  // Dan starts with a message already set, so the null at the end shows that it was cleared and
  // not merely never filled.
  gone->SetLastMessage(PeerMessage("dan", 20));
  Answer answer;
  supplement_.SupplyConversationInfo({bob, gone}, ConversationInfoSupplement::kSupplyLastMessage, Capture(&answer));
  EXPECT_EQ(answer.calls, 1);
  EXPECT_EQ(providers_.list_requests, 1);
  EXPECT_EQ(providers_.last_requests, 0);
  EXPECT_EQ(bob->last_message, kept);
  EXPECT_EQ(gone->last_message, nullptr);  // no longer stored
}

// A provider that answers a page's last messages in one call.
class ListProviders : public FakeProviders {
 public:
  int list_calls = 0;
  std::vector<im::ConversationKey> asked;
  // Replies inside the call with the messages it holds, whatever keys were asked. A conversation
  // without a message has no entry in the map, and if two messages share a conversation the later
  // one in the list wins.
  void GetLastMessageList(const std::vector<im::ConversationKey>& keys, LastMessageListCallback callback) override {
    ++list_calls;
    asked = keys;
    LastMessageMap found;
    for (const auto& m : messages) found[GetConversationKeyOfMessage(m.get())] = m;
    std::move(callback).Run(0, "OK", std::move(found));
  }
};

TEST_F(SupplementTest, LastMessagesWithoutStoredKeysComeInOneCall) {
  ListProviders list;
  supplement_.SetMessageProvider(&list);
  auto newest = PeerMessage("bob", 30);
  list.messages = {newest};
  auto bob = C2C("bob", 0);
  auto emptied = Group("g", 0);
  emptied->last_message = GroupMessage("g", "carol", 7);  // without a stored key; deleted since
  auto quiet = C2C("dan", 0);
  Answer answer;
  supplement_.SupplyConversationInfo({bob, emptied, quiet}, ConversationInfoSupplement::kSupplyLastMessage,
                                     Capture(&answer));
  EXPECT_EQ(answer.calls, 1);
  EXPECT_EQ(list.list_calls, 1);
  EXPECT_EQ(list.last_requests, 0);
  // The keys are asked in the order of the request, not sorted: the group stays between the two
  // users.
  EXPECT_EQ(list.asked, (std::vector<im::ConversationKey>{{1, "bob"}, {2, "g"}, {1, "dan"}}));
  EXPECT_EQ(bob->last_message, newest);
  EXPECT_EQ(emptied->last_message, nullptr);
  EXPECT_EQ(quiet->last_message, nullptr);
}

// A provider that drops a last-message question unanswered (its callback
// destroyed unrun) does not hold the page back: the list is answered with
// the messages that came.
TEST_F(SupplementTest, ALastMessageQuestionDroppedUnrunDoesNotHoldThePage) {
  auto newest = PeerMessage("bob", 30);
  providers_.messages = {newest};
  providers_.hold = true;
  auto bob = C2C("bob", 0);
  auto dan = C2C("dan", 0);
  Answer answer;
  supplement_.SupplyConversationInfo({bob, dan}, ConversationInfoSupplement::kSupplyLastMessage, Capture(&answer));
  // The plain fake is asked once for each conversation, unlike the list provider above.
  ASSERT_EQ(providers_.last_requests, 2);
  ASSERT_EQ(providers_.held.size(), 2u);
  // Questions are held in request order, so the first is bob's. It is moved out before the clear,
  // which would destroy it too.
  std::function<void()> bobs = std::move(providers_.held[0]);
  providers_.held.clear();  // dan's question is dropped
  bobs();
  // Lets go of what the closure still owns, so the test keeps no reply alive when the answer is
  // checked.
  bobs = nullptr;
  while (!providers_.held.empty()) providers_.Release();
  EXPECT_EQ(answer.calls, 1);
  EXPECT_EQ(answer.code, 0);
  EXPECT_EQ(bob->last_message, newest);
  EXPECT_EQ(dan->last_message, nullptr);
}

TEST_F(SupplementTest, UnusableConversationsAndEarlyExits) {
  auto named = C2C("bob", 1);
  auto nameless = C2C("", 1);
  Answer answer;
  supplement_.SupplyConversationInfo({named, nameless}, ConversationInfoSupplement::kSupplyAll, Capture(&answer));
  // The conversation with an empty ID is dropped from the answer, and the usable one is still
  // served.
  EXPECT_EQ(answer.list, (List{named}));

  struct Case {
    List list;
    uint32_t type;
  };
  // An empty list, a type that shares no bit with 7, and a list with no usable conversation. Each
  // is answered once with the list as given, so here the nameless one does come back, unlike in
  // the mixed list above.
  const std::vector<Case> early = {{{}, 7}, {{named}, 8}, {{nameless}, 7}};
  for (const Case& c : early) {
    Answer now;
    supplement_.SupplyConversationInfo(c.list, c.type, Capture(&now));
    EXPECT_EQ(now.calls, 1);
    EXPECT_EQ(now.list, c.list);
  }
  // Without a message provider the caller must still get its one answer; what the answer says is
  // left open.
  supplement_.SetMessageProvider(nullptr);
  Answer missing;
  supplement_.SupplyConversationInfo({named}, 7, Capture(&missing));
  EXPECT_EQ(missing.calls, 1);
}

}  // namespace
}  // namespace conversation_test
