// The module utilities: self IDs follow the login status, message identity
// and order, conversation keys, community IDs, and the conversions of
// messages and conversation items between tiny IDs and user IDs (through the
// process-wide ID converter over a real database in a temporary folder).
#include "core/engine/util/module_util.h"

#include <gtest/gtest.h>

#include <memory>

#include "core/engine/id/id_convertor.h"
#include "core/foundation/runtime/runtime_info_store.h"
#include "core/model/conversation_change/conversation_system_element.h"
#include "core/model/group_element/group_system_element.h"
#include "core/model/group_element/group_tips_element.h"
#include "core/model/media_element/image_element.h"
#include "core/model/media_element/sound_element.h"
#include "core/model/notify_element/friendship_change_element.h"
#include "core/model/notify_element/receive_message_option_element.h"
#include "core/network/connection/long_connection.h"
#include "core/storage/config/system_config.h"
#include "core/storage/database/database.h"
#include "platform/base/bind.h"
#include "testing/support/task_environment.h"
#include "testing/support/temp_dir.h"
#include "tests/engine/log_lines.h"

namespace {

// Sets the login status and the configuration's ticket; restores both.
class LoginScope {
 public:
  LoginScope() : saved_status_(RuntimeInfoStore::GetInstance()->GetNumber(kRuntimeKeyLoginStatus)) {}
  // Only the status goes back to its earlier value. The ticket was not saved and is replaced by an
  // empty one, so nothing that runs later finds alice logged in.
  ~LoginScope() {
    RuntimeInfoStore::GetInstance()->SetNumber(kRuntimeKeyLoginStatus, saved_status_);
    SystemConfig::GetInstance()->SetLoginUserTicket(SystemConfig::MakeEmptyTicket());
  }
  // Status and ticket are set together because the self IDs depend on both: the status says
  // whether a session exists, the ticket says whose it is. A new ticket is made each time instead
  // of changing the one in use.
  void Set(uint32_t status, const std::string& user_id, uint64_t tiny_id) {
    RuntimeInfoStore::GetInstance()->SetNumber(kRuntimeKeyLoginStatus, status);
    auto ticket = SystemConfig::MakeEmptyTicket();
    ticket->sdk_app_id = 1400000000;
    ticket->user_id = user_id;
    ticket->tiny_id = tiny_id;
    SystemConfig::GetInstance()->SetLoginUserTicket(ticket);
  }

 private:
  const uint64_t saved_status_;
};

TEST(ModuleUtilTest, SelfIDsOnlyWhileASessionExists) {
  LogLines log;
  LoginScope login;
  struct Case {
    uint32_t status;
    std::string ticket_user;
    std::string user_id;
    uint64_t tiny_id;
  };
  const Case cases[] = {
      {kLoginStatusLogined, "alice", "alice", 10001},
      {kLoginStatusLogining, "alice", "alice", 10001},
      {kLoginStatusLogouting, "alice", "alice", 10001},
      // Logged out or kicked out: the configuration still holds the old
      // ticket, which must not speak for anyone.
      {kLoginStatusUnLogined, "alice", "", 0},
      {0, "alice", "", 0},
      // An ended session leaves an empty ticket behind.
      {kLoginStatusLogined, "", "", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.status);
    // An empty user goes with tiny ID 0, the state an ended session leaves. The refusal in that
    // row comes from the ticket, since the status alone would allow an answer.
    login.Set(c.status, c.ticket_user, c.ticket_user.empty() ? 0 : 10001);
    EXPECT_EQ(GetSelfUserID(), c.user_id);
    EXPECT_EQ(GetSelfTinyID(), c.tiny_id);
    // The status is reported as it stands, also in the rows where the IDs are withheld.
    EXPECT_EQ(GetSelfLoginStatus(), c.status);
  }
  EXPECT_EQ(log.Count("get login ticket failed"), 6);  // two lines for each of the three refusals
  // The last row left an empty ticket, so this also shows that the custom status does not depend
  // on one. The store is process-wide, hence the reset to empty afterwards.
  RuntimeInfoStore::GetInstance()->SetString(kRuntimeKeyCustomStatus, "busy");
  EXPECT_EQ(GetSelfCustomStatus(), "busy");
  RuntimeInfoStore::GetInstance()->SetString(kRuntimeKeyCustomStatus, "");
}

// Makes a group message without a sender, client time or random, so that a test sets only what it
// compares.
std::unique_ptr<im::Message> Group(uint64_t time, uint64_t sequence) {
  auto m = std::make_unique<im::Message>();
  m->message_type = 2;
  m->group_id = "g";
  m->server_time = time;
  m->sequence = sequence;
  return m;
}

TEST(ModuleUtilTest, MessageOrderAndIdentity) {
  // The last field says whether the first message is newer than the second. The comparison is
  // strict: for equal messages it is false, so neither counts as newer. The group rows fix how far
  // clocks may disagree: sequence 9 at second 100 beats sequence 8 at 103, but loses to it at 107.
  struct Case {
    const char* name;
    int32_t type;
    const char* sender_a;
    uint64_t time_a, seq_a;
    const char* sender_b;
    uint64_t time_b, seq_b;
    bool newer;
  };
  // A C2C sequence counts its sender's messages only: in the same second it
  // orders two messages of one sender, never two senders. A group sequence
  // orders every sender.
  const Case cases[] = {
      {"group, 3 s apart: sequence decides", 2, "bob", 100, 9, "bob", 103, 8, true},
      {"group, 3 s apart, same sequence: time", 2, "bob", 103, 8, "bob", 100, 8, true},
      {"group, 7 s apart: time decides", 2, "bob", 100, 9, "bob", 107, 8, false},
      {"group, all equal", 2, "bob", 100, 8, "bob", 100, 8, false},
      {"group, two senders, same second: sequence", 2, "alice", 100, 9, "bob", 100, 8, true},
      {"group, two senders, same second: smaller sequence", 2, "bob", 100, 8, "alice", 100, 9, false},
      {"c2c: time first", 1, "bob", 101, 1, "bob", 100, 9, true},
      {"c2c, two senders: time first", 1, "alice", 101, 1, "bob", 100, 9, true},
      {"c2c, two senders: older time", 1, "bob", 99, 9, "alice", 100, 1, false},
      {"c2c, same time: sequence", 1, "bob", 100, 2, "bob", 100, 1, true},
      {"c2c, same time: smaller sequence", 1, "bob", 100, 1, "bob", 100, 2, false},
      {"c2c, two senders, same second: greater sequence", 1, "bob", 100, 9, "alice", 100, 1, false},
      {"c2c, two senders, same second: smaller sequence", 1, "alice", 100, 1, "bob", 100, 9, false},
      {"c2c, equal", 1, "bob", 100, 1, "bob", 100, 1, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto a = Group(c.time_a, c.seq_a);
    auto b = Group(c.time_b, c.seq_b);
    // Group() makes group messages, so the C2C rows need their type set here. The comparison picks
    // its rule by this type.
    a->message_type = b->message_type = c.type;
    a->sender_user_id = c.sender_a;
    b->sender_user_id = c.sender_b;
    EXPECT_EQ(IsMessageNewer(a.get(), b.get()), c.newer);
  }
  auto a = Group(0, 1);
  a->client_time = 50;  // no server time: the client time counts
  EXPECT_EQ(GetMessageTime(a.get()), 50u);
  EXPECT_EQ(GetMessageTime(nullptr), 0u);
  // A null message counts as older than any real one, so it can serve as the start value when
  // looking for the newest.
  EXPECT_FALSE(IsMessageNewer(nullptr, a.get()));
  EXPECT_TRUE(IsMessageNewer(a.get(), nullptr));

  // Differs from the first message in both times and nothing else. The random is changed
  // afterwards and alone is enough to make it a different message.
  auto same = Group(999, 1);
  same->client_time = 1;
  EXPECT_TRUE(IsSameMessage(a.get(), same.get()));  // times take no part
  same->random = 7;
  EXPECT_FALSE(IsSameMessage(a.get(), same.get()));
  // Two nulls count as the same message, while a null never equals a real one.
  EXPECT_TRUE(IsSameMessage(nullptr, nullptr));
  EXPECT_FALSE(IsSameMessage(a.get(), nullptr));

  im::DraftMessage d1, d2;
  d1.custom_info = d2.custom_info = "hi";
  EXPECT_TRUE(IsSameDraftMessage(&d1, &d2));
  // Unlike the times of a message, the edit time of a draft takes part in the comparison.
  d2.edit_time = 1;
  EXPECT_FALSE(IsSameDraftMessage(&d1, &d2));
  EXPECT_FALSE(IsSameDraftMessage(&d1, nullptr));
}

TEST(ModuleUtilTest, KeysFlagsAndCommunityIDs) {
  im::Message m;
  m.message_type = 1;
  m.sender_user_id = "me";
  m.receiver_user_id = "peer";
  // The direction was not set, so this relies on its default, a message sent by this user: the
  // partner is the receiver. Once the flag is false the partner is the sender, "me".
  EXPECT_EQ(GetConversationIDOfMessage(&m), "peer");
  m.is_message_sender = false;
  EXPECT_EQ(GetConversationKeyOfMessage(&m), im::ConversationKey(1, "me"));
  // The message key carries the direction along, so the key and the message have to lead to the
  // same conversation.
  EXPECT_EQ(GetConversationKeyOfMessageKey(m.GetMessageKey()), im::ConversationKey(1, "me"));
  m.message_type = 2;
  m.group_id = "g1";
  EXPECT_EQ(GetConversationKeyOfMessage(&m), im::ConversationKey(2, "g1"));
  // Type 3 is neither C2C nor group, so there is no conversation to name, although all the ID
  // fields are filled.
  m.message_type = 3;
  EXPECT_EQ(GetConversationIDOfMessage(&m), "");
  EXPECT_EQ(GetConversationKeyOfMessage(nullptr), im::ConversationKey());
  im::ConversationItem item;
  item.conversation_type = 1;
  item.user_id = "u";
  // Both IDs are set on purpose: the conversation type alone decides which one goes into the key.
  item.group_id = "g";
  EXPECT_EQ(GetConversationKeyOfItem(item), im::ConversationKey(1, "u"));

  // The upload numbering is the reverse of the local one, 1 becoming 2 and 2 becoming 1. Passing a
  // local type through unchanged would name the other kind of conversation.
  EXPECT_EQ(GetUploadConversationType(1), 2u);
  EXPECT_EQ(GetUploadConversationType(2), 1u);
  EXPECT_EQ(ConversationKeyListToString({im::ConversationKey(1, "a"), im::ConversationKey(2, "b")}),
            im::ConversationKey(1, "a").ToString() + ", " + im::ConversationKey(2, "b").ToString());

  m.excluded_from_last_message = true;
  m.need_read_receipt = true;
  m.excluded_from_content_moderation = true;
  // The flags are separate bits, so these three give 37. The two set next add 2 and 16 and make
  // 55, without disturbing the bits already there.
  EXPECT_EQ(GetMessageFlag(m), 1u | 4u | 32u);
  m.excluded_from_unread_count = true;
  m.support_message_extension = true;
  EXPECT_EQ(GetMessageFlag(m), 1u | 2u | 4u | 16u | 32u);

  // 10000 is the lowest valid tiny ID. The conversion tests rely on this limit: a smaller number
  // is never looked up.
  EXPECT_TRUE(IsValidTinyID(10000));
  EXPECT_FALSE(IsValidTinyID(9999));
  EXPECT_FALSE(IsValidUserID(""));
  EXPECT_TRUE(IsCommunityGroupID("@QRV#_abc"));
  EXPECT_TRUE(IsTopicID("@QRV#_abc@TOPIC#_t1"));
  // The topic marker alone is not enough; the ID must also begin like a community ID.
  EXPECT_FALSE(IsTopicID("plain@TOPIC#_t1"));
  // The cut is made at the first topic marker, so a second one inside the topic's own name stays
  // out of the community ID. An ID without any marker gives an empty result.
  EXPECT_EQ(GetCommunityIDFromTopicID("@QRV#_abc@TOPIC#_t1@TOPIC#_x"), "@QRV#_abc");
  EXPECT_EQ(GetCommunityIDFromTopicID("@QRV#_abc"), "");
}

TEST(ModuleUtilTest, CopyLocalMessageDataRestoresLocalPaths) {
  im::Message stored;
  stored.has_sent_receipt = true;
  stored.receipt_read_count = 3;
  stored.local_custom_string = "mine";
  stored.local_custom_number = 7;
  auto image = std::make_unique<im::ImageElement>();
  image->origin_image_uuid = "img-1";
  image->origin_image_file_path = "/data/img-1.jpg";
  stored.message_elements.push_back(std::move(image));
  auto sound = std::make_unique<im::SoundElement>();
  sound->uuid = "snd-1";  // no local path: nothing to restore
  stored.message_elements.push_back(std::move(sound));

  // Stands for the same message as it comes back without local data: one image that the stored
  // copy knows by its UUID and one that it does not. The file path may go only to the first.
  im::Message fetched;
  auto again = std::make_unique<im::ImageElement>();
  again->origin_image_uuid = "img-1";
  fetched.message_elements.push_back(std::move(again));
  auto other = std::make_unique<im::ImageElement>();
  other->origin_image_uuid = "img-2";
  fetched.message_elements.push_back(std::move(other));

  CopyLocalMessageData(stored, &fetched);
  EXPECT_TRUE(fetched.has_sent_receipt);
  EXPECT_EQ(fetched.receipt_read_count, 3);
  EXPECT_EQ(fetched.local_custom_string, "mine");
  EXPECT_EQ(fetched.local_custom_number, 7);
  EXPECT_EQ(static_cast<im::ImageElement*>(fetched.message_elements[0].get())->origin_image_file_path,
            "/data/img-1.jpg");
  EXPECT_EQ(static_cast<im::ImageElement*>(fetched.message_elements[1].get())->origin_image_file_path, "");
}

// The conversions, through the process-wide converter wired to a database
// of the test's own and a long connection that is not connected (so the
// server is never asked).
class ModuleUtilConvertTest : public ::testing::Test {
 protected:
  void SetUp() override {
    bool opened = false;
    // Opening answers through a callback, so the loop has to run until it arrives. A failed
    // opening leaves the flag false and ends the setup at the ASSERT.
    db_.Init(dir_.path(), 1400000000, "alice",
             base::BindOnce([](bool* opened, int code, const std::string&) { *opened = code == 0; }, &opened));
    ASSERT_TRUE(env_.RunUntil([&] { return opened; }));
    // The converter is shared by the whole process and gets its database and connection from here.
    // They are set before Init, so that Init finds them in place.
    IDConvertor::GetInstance()->SetCollaborators(&db_, &connection_);
    IDConvertor::GetInstance()->Init();
    // The three pairs the conversion tests take as known. 40000, 50000 and "nobody" are left out
    // so that their lookups fail.
    IDConvertor::GetInstance()->storage()->Save({{20001, "bob"}, {20002, "carl"}, {20003, "dave"}});
  }
  void TearDown() override {
    // The order matters: stop the converter, let tasks already queued run while the database and
    // connection still exist, and only then take the pointers away. They point to members of this
    // fixture, which are destroyed next.
    IDConvertor::GetInstance()->Uninit();
    env_.RunUntilIdle();
    IDConvertor::GetInstance()->SetCollaborators(nullptr, nullptr);
  }

  MessageList Convert(const MessageList& messages, bool to_user_ids) {
    // The callback writes to these locals through bare pointers, so the loop must run until it has
    // been called before this function may return.
    int runs = 0;
    MessageList result;
    auto done = base::BindOnce(
        [](int* runs, MessageList* result, const MessageList& messages) {
          ++*runs;
          *result = messages;
        },
        &runs, &result);
    if (to_user_ids) {
      ConvertMessageTinyIDToUserID(messages, std::move(done));
    } else {
      ConvertMessageUserIDToTinyID(messages, std::move(done));
    }
    EXPECT_TRUE(env_.RunUntil([&] { return runs > 0; }));
    // One more pass after the first answer gives a second, unwanted call the chance to happen,
    // which the count then shows.
    env_.RunUntilIdle();
    EXPECT_EQ(runs, 1);
    return result;
  }

  // Members are built in this order and destroyed in reverse. The environment comes first because
  // the connection uses its clock and must be gone before it.
  base::test::TaskEnvironment env_;
  nerova::testing::TempDir dir_;
  Database db_{std::make_shared<DefaultDatabaseEnvironment>()};
  LongConnection connection_{env_.GetMockTickClock()};
};

TEST_F(ModuleUtilConvertTest, TinyIDsBecomeUserIDsFromTheMessageMapThenTheConverter) {
  LogLines log;
  auto m = std::make_shared<im::Message>();
  m->sender_tiny_id = 30000;  // only in the message's own map
  m->user_id_map.emplace(30000, "erin");
  m->receiver_tiny_id = 20001;
  // An outdated user ID next to a tiny ID the converter knows: the converted name has to replace
  // it.
  m->receiver_user_id = "stale";
  m->sender_group_member_info.tiny_id = 9999;  // not a tiny ID: never asked
  m->sender_group_member_info.user_id = "x";
  m->revoker_info.tiny_id = 20002;
  m->revoker_info.user_id = "kept";  // a revoker with a user ID stays as it is
  im::MessageGroupAtInfo at;
  at.tiny_id = 20003;
  m->group_at_info_list.push_back(at);

  auto tips = std::make_unique<im::GroupTipsElement>();
  tips->operator_tiny_id = 20001;
  // Mixes three cases: 20002 is already present as "carl" and must not be added again, 20003 adds
  // "dave", and 40000 cannot be converted and adds nothing.
  tips->target_tiny_id_list = {20002, 20003, 40000};
  tips->target_user_id_list = {"carl"};
  m->message_elements.push_back(std::move(tips));
  auto notice = std::make_unique<im::GroupSystemElement>();
  notice->target_tiny_id_list = {20002, 40000};
  m->message_elements.push_back(std::move(notice));
  auto friends = std::make_unique<im::FriendshipChangeElement>();
  friends->friend_add_tiny_id_list = {20003};
  m->message_elements.push_back(std::move(friends));
  auto option = std::make_unique<im::ReceiveMessageOptionElement>();
  option->tiny_id_set = {20001};
  m->message_elements.push_back(std::move(option));
  auto system = std::make_unique<im::ConversationSystemElement>();
  im::ConversationItem item;
  item.conversation_type = 1;
  item.tiny_id = 20002;
  // The item is the key of this map, so its user ID cannot be filled in place. The entry has to be
  // put in again under the converted key, and there must still be exactly one afterwards.
  system->conversation_change_map[item] = 1;
  m->message_elements.push_back(std::move(system));

  // The messages are shared and converted in place, so the returned list is not needed. The null
  // entry must be skipped without disturbing the one before it.
  Convert({m, nullptr}, true);
  EXPECT_EQ(m->sender_user_id, "erin");
  // The message's own map is consumed by the conversion.
  EXPECT_TRUE(m->user_id_map.empty());
  EXPECT_EQ(m->receiver_user_id, "bob");
  // 9999 is below the lowest valid tiny ID, so the name beside it is cleared. A valid ID that
  // merely cannot be resolved keeps its name, as the test with 50000 shows.
  EXPECT_EQ(m->sender_group_member_info.user_id, "");
  EXPECT_EQ(m->revoker_info.user_id, "kept");
  EXPECT_EQ(m->group_at_info_list[0].user_id, "dave");
  auto* t = static_cast<im::GroupTipsElement*>(m->message_elements[0].get());
  EXPECT_EQ(t->operator_user_id, "bob");
  // The existing name keeps its place and new ones are appended.
  EXPECT_EQ(t->target_user_id_list, (std::vector<std::string>{"carl", "dave"}));
  auto* n = static_cast<im::GroupSystemElement*>(m->message_elements[1].get());
  EXPECT_EQ(n->target_user_id_list, (std::vector<std::string>{"carl"}));
  EXPECT_EQ(n->target_tiny_id_list, (std::vector<uint64_t>{40000}));  // unconverted ones stay
  auto* f = static_cast<im::FriendshipChangeElement*>(m->message_elements[2].get());
  EXPECT_EQ(f->friend_add_user_id_list, (std::vector<std::string>{"dave"}));
  auto* o = static_cast<im::ReceiveMessageOptionElement*>(m->message_elements[3].get());
  EXPECT_EQ(o->user_id_set, (std::set<std::string>{"bob"}));
  auto* s = static_cast<im::ConversationSystemElement*>(m->message_elements[4].get());
  ASSERT_EQ(s->conversation_change_map.size(), 1u);
  EXPECT_EQ(s->conversation_change_map.begin()->first.user_id, "carl");
  EXPECT_EQ(log.Count("no valid tinyid"), 0);
}

TEST_F(ModuleUtilConvertTest, AMessageWhoseIDsItCarriesNeedsNoConverter) {
  IDConvertor::GetInstance()->Uninit();  // would answer nothing
  auto m = std::make_shared<im::Message>();
  m->sender_tiny_id = 30000;
  m->user_id_map.emplace(30000, "erin");
  m->user_id_map.emplace(30000, "second");  // the first pair counts
  bool called = false;
  // Called directly and not through Convert, which runs the loop: the callback has to arrive
  // before this call returns.
  ConvertMessageTinyIDToUserID({m}, base::BindOnce([](bool* called, const MessageList&) { *called = true; }, &called));
  EXPECT_TRUE(called);  // at once
  EXPECT_EQ(m->sender_user_id, "erin");
}

TEST_F(ModuleUtilConvertTest, AConversionThatFailsKeepsTheUserIDTheMessageCarries) {
  // 50000 is in neither the cache nor the table, and the server is not
  // reachable: the conversion gives nothing for it.
  auto named = std::make_shared<im::Message>();
  named->sender_tiny_id = 50000;
  named->sender_user_id = "frank";
  // The sender's group member info follows the same rule as the sender, so both are given the ID
  // that cannot be resolved and both must keep "frank".
  named->sender_group_member_info.tiny_id = 50000;
  named->sender_group_member_info.user_id = "frank";
  auto bare = std::make_shared<im::Message>();
  bare->sender_tiny_id = 50000;
  Convert({named, bare}, true);
  EXPECT_EQ(named->sender_user_id, "frank");
  EXPECT_EQ(named->sender_group_member_info.user_id, "frank");
  EXPECT_EQ(bare->sender_user_id, "");
  EXPECT_EQ(bare->sender_tiny_id, 50000u);  // what is known stays for a later try
}

TEST_F(ModuleUtilConvertTest, UserIDsBecomeTinyIDs) {
  auto m = std::make_shared<im::Message>();
  m->sender_user_id = "bob";
  m->receiver_user_id = "nobody";
  // In this direction a failed lookup clears the field: "nobody" has no tiny ID, so 77777 must not
  // survive beside it. The other direction keeps the old user ID instead.
  m->receiver_tiny_id = 77777;
  m->revoker_info.user_id = "carl";  // left alone in this direction
  auto tips = std::make_unique<im::GroupTipsElement>();
  tips->target_user_id_list = {"carl", "dave", "nobody"};
  // 20003 already stands for "dave", so only "carl" adds a number, 20002, and the unknown name
  // adds none.
  tips->target_tiny_id_list = {20003};
  m->message_elements.push_back(std::move(tips));

  Convert({m}, false);
  EXPECT_EQ(m->sender_tiny_id, 20001u);
  EXPECT_EQ(m->receiver_tiny_id, 0u);
  EXPECT_EQ(m->revoker_info.tiny_id, 0u);
  auto* t = static_cast<im::GroupTipsElement*>(m->message_elements[0].get());
  EXPECT_EQ(t->target_tiny_id_list, (std::vector<uint64_t>{20003, 20002}));
}

TEST_F(ModuleUtilConvertTest, EveryConversionCallsBackOnceAndAnEmptyCallbackIsFine) {
  LogLines log;
  // An empty list has nothing to convert, yet the callback must still come, exactly once, or the
  // caller would wait for ever.
  EXPECT_EQ(Convert({}, true).size(), 0u);
  auto empty = std::make_shared<im::Message>();
  EXPECT_EQ(Convert({empty}, false).size(), 1u);
  // Counted before the calls below, because converting the same message with an empty callback
  // again finds no user IDs.
  EXPECT_EQ(log.Count("null userid set"), 1);
  ConvertMessageTinyIDToUserID({empty}, MessageListCallback());
  ConvertMessageUserIDToTinyID({empty}, MessageListCallback());
  ConvertConversationTinyIDToUserID({}, ConversationItemListCallback());

  auto known = std::make_shared<im::ConversationItem>();
  known->tiny_id = 20002;
  auto unknown = std::make_shared<im::ConversationItem>();
  unknown->tiny_id = 50000;
  // For conversation items a failed lookup clears the old user ID, where a message would keep it.
  unknown->user_id = "stale";
  int runs = 0;
  // The null entry must neither stop the others from being converted nor hold back the callback.
  ConvertConversationTinyIDToUserID({known, unknown, nullptr},
                                    base::BindOnce([](int* runs, const ConversationItemList&) { ++*runs; }, &runs));
  ASSERT_TRUE(env_.RunUntil([&] { return runs > 0; }));
  EXPECT_EQ(known->user_id, "carl");
  EXPECT_EQ(unknown->user_id, "");

  auto low = std::make_shared<im::ConversationItem>();
  // 42 is below the lowest valid tiny ID, so there is nothing to look up and the callback runs
  // inside the call. The counter goes from 1 to 2 without the loop, and the idle run afterwards
  // shows that no further call was queued.
  low->tiny_id = 42;
  ConvertConversationTinyIDToUserID({low}, base::BindOnce([](int* runs, const ConversationItemList&) { ++*runs; }, &runs));
  EXPECT_EQ(runs, 2);  // at once
  EXPECT_EQ(log.Count("null tinyid set"), 1);
  env_.RunUntilIdle();
  EXPECT_EQ(runs, 2);
}

}  // namespace
