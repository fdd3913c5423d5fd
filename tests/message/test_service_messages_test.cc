// The test service's message side against the client's codecs: its own
// whole-message writer and the client's full form agree byte for byte, each
// side reads what the other writes, and its send, sync, cloud and group
// handlers answer pages the client's codecs read.
#include <gtest/gtest.h>

#include "core/message/codec/c2c_cloud_message_codec.h"
#include "core/message/codec/c2c_message_synchronize_codec.h"
#include "core/message/codec/group_cloud_message_codec.h"
#include "core/message/codec/message_sender_codec.h"
#include "core/model/element/text_element.h"
#include "testing/server/message_bodies.h"
#include "testing/server/message_service.h"
#include "testing/server/test_service.h"
#include "tests/message/wire_test_util.h"

namespace {

using namespace wire_test;
using nerova::testing::MessageBodies;
using nerova::testing::MessageService;
using nerova::testing::TestMessage;
using nerova::testing::TestService;
using nerova::testing::TestUser;

// The same message on both sides.
struct Pair {
  // The client's model and the service's plain record of one message. They share no code, so a
  // match between their encoded forms means that both follow the same layout.
  std::unique_ptr<im::Message> client;
  TestMessage service;
};

// Fills both sides by hand with equal values. A field set on one side and not on the other breaks
// the byte comparison, so additions have to be made twice. A group message has no receiver and a
// one-to-one message has no group.
Pair Same(bool group) {
  Pair p;
  p.client = std::make_unique<im::Message>();
  im::Message& m = *p.client;
  m.message_type = group ? 2 : 1;
  m.sender_user_id = "alice";
  m.sender_tiny_id = 10001;
  m.receiver_user_id = group ? "" : "bob";
  m.receiver_tiny_id = group ? 0 : 10002;
  m.group_id = group ? "g1" : "";
  m.sender_user_info.face_url = "f";
  m.sender_user_info.nick_name = "Al";
  m.sequence = 31;
  m.random = 32;
  m.client_time = 1700000000;
  m.server_time = 1700000003;
  m.need_read_receipt = true;
  m.excluded_from_last_message = true;
  m.group_at_info_list.resize(1);
  m.group_at_info_list[0].tiny_id = 10003;
  auto text = std::make_unique<im::TextElement>();
  text->content = "hello";
  m.message_elements.push_back(std::move(text));

  // The client takes its app IDs and platform from the configuration when it encodes, so the
  // service's copy has to start from the same values.
  SystemConfig* config = SystemConfig::GetInstance();
  TestMessage& s = p.service;
  s.kind = group ? TestMessage::kKindGroup : TestMessage::kKindC2C;
  s.sender_user_id = "alice";
  s.sender_tiny_id = 10001;
  s.receiver_user_id = m.receiver_user_id;
  s.receiver_tiny_id = m.receiver_tiny_id;
  s.group_id = m.group_id;
  s.face_url = "f";
  s.nick_name = "Al";
  s.sequence = 31;
  s.random = 32;
  s.client_time = 1700000000;
  s.server_time = 1700000003;
  s.need_read_receipt = true;
  s.excluded_from_last_message = true;
  s.mentions.push_back({10003, false});
  s.qul_app_id = config->GetQulAppID();
  s.sdk_app_id = config->GetSDKAppID();
  const int32_t platform = config->GetPlatform();
  // Platforms 1 to 5 and 13 are sent as they are and the others as 0: with 13 configured the
  // record holds 13, with 7 it holds 0.
  s.platform = (platform >= 1 && platform <= 5) || platform == 13 ? static_cast<uint32_t>(platform) : 0;
  // Builds the body from the inside out: the text is field 1 of an element, the element is field 2
  // of the rich text, and the rich text is field 1 of the body.
  PbWireWriter body;
  PbWireWriter rich;
  PbWireWriter entry;
  PbWireWriter text_field;
  text_field.Bytes(1, "hello");
  entry.Message(1, text_field);
  rich.Message(2, entry);
  body.Message(1, rich);
  // Fields 4 and 5 are written although they are empty, because the client writes them too and the
  // comparison is by bytes, where an absent field is not the same as an empty one.
  body.Bytes(4, "");
  body.Varint(5, 0);
  s.body = body.Take();
  return p;
}

TEST(TestServiceMessagesTest, WholeMessageWritersAgreeByteForByte) {
  for (bool group : {false, true}) {
    SCOPED_TRACE(group ? "group" : "c2c");
    Pair p = Same(group);
    if (group) {
      // The service also names a group sender in the route (field 5), which
      // the client never writes.
      p.client->sender_user_info.nick_name.clear();
      // The name is cleared on both sides, so the two still describe the same message.
      p.service.nick_name.clear();
    }
    // The flag true asks the client for its full form, with what the service adds to a message.
    // The send form used in the next test passes false.
    EXPECT_EQ(MessageBodies::WholeMessage(p.service), EncodeWhole(*p.client, true));
  }
}

// Checks reading in both directions, since two writers that agree say nothing about the readers.
TEST(TestServiceMessagesTest, EachSideReadsTheOther) {
  for (bool group : {false, true}) {
    SCOPED_TRACE(group ? "group" : "c2c");
    Pair p = Same(group);
    // The service reads the client's send form.
    TestMessage read;
    // ASSERT, because the checks below would otherwise look at a record that was never filled.
    ASSERT_TRUE(MessageBodies::ReadSentMessage(EncodeWhole(*p.client, false), &read));
    EXPECT_EQ(read.kind, p.service.kind);
    EXPECT_EQ(read.sender_tiny_id, 10001u);
    EXPECT_EQ(read.receiver_tiny_id, p.service.receiver_tiny_id);
    EXPECT_EQ(read.group_id, p.service.group_id);
    EXPECT_EQ(read.random, 32u);
    EXPECT_EQ(read.client_time, 1700000000u);
    EXPECT_EQ(read.sender_user_id, "alice");
    EXPECT_TRUE(read.excluded_from_last_message);
    ASSERT_EQ(read.mentions.size(), 1u);
    EXPECT_EQ(read.mentions[0].tiny_id, 10003u);
    // The send form tells the service about the read receipt for one-to-one messages alone; for a
    // group the flag does not arrive, although the client's message has it set.
    EXPECT_EQ(read.need_read_receipt, !group);
    // The body passes through as raw bytes: the service stores it without taking the elements
    // apart and rebuilding them.
    EXPECT_EQ(read.body, p.service.body);

    // The client reads the service's delivery.
    auto message = DecodeWhole(MessageBodies::WholeMessage(p.service));
    ASSERT_NE(message, nullptr);
    EXPECT_EQ(message->message_type, group ? 2 : 1);
    EXPECT_EQ(message->sequence, 31u);
    EXPECT_EQ(message->server_time, 1700000003u);
    EXPECT_EQ(message->sender_user_id, "alice");
    EXPECT_EQ(message->receiver_user_id, p.service.receiver_user_id);
    EXPECT_TRUE(message->is_message_sender);
    ASSERT_EQ(message->message_elements.size(), 1u);
    EXPECT_EQ(static_cast<im::TextElement&>(*message->message_elements[0]).content, "hello");
  }
  // A topic comes back whole from the service's route (field 20 = 2).
  Pair topic = Same(true);
  // Just the service's side is changed here. The client's half of the pair stays on "g1" and is
  // not used again.
  topic.service.group_id = "@QRV#_c@TOPIC#_t";
  topic.service.group_type = "Community";
  EXPECT_EQ(DecodeWhole(MessageBodies::WholeMessage(topic.service))->group_id, "@QRV#_c@TOPIC#_t");
  EXPECT_EQ(DecodeWhole(MessageBodies::WholeMessage(topic.service))->group_type, "Community");
}

class MessageServiceTest : public ::testing::Test {
 protected:
  MessageServiceTest() : messages_(&service_) {
    // The tests address users by the tiny IDs given out here, so both must be added before a
    // message is sent.
    alice_ = service_.users().Add(1400000001, "alice", "sig");
    bob_ = service_.users().Add(1400000001, "bob", "sig");
    messages_.SetServerTime(1700000000);
  }

  // Alice sends |text| to Bob through the send handler.
  void SendC2C(const TestUser& from, const TestUser& to, const std::string& text, uint32_t time) {
    auto m = std::make_unique<im::Message>();
    m->message_type = 1;
    m->sender_tiny_id = from.tiny_id;
    m->receiver_tiny_id = to.tiny_id;
    // The random and the client time both come from |time|, so callers pass a different time for
    // each message they want to keep apart.
    m->random = time;
    m->client_time = time;
    auto element = std::make_unique<im::TextElement>();
    element->content = text;
    m->message_elements.push_back(std::move(element));
    // The handler stamps a message with the service's clock, so the clock is set before the send.
    // The answer must then give back exactly this time.
    messages_.SetServerTime(time);
    const std::string body = Bytes(MessageSenderCodec(NewEncoder()).Encode(*m).get());
    auto answer = MessageSenderCodec(NewEncoder()).Decode(1, Buffer(messages_.AnswerSend(from.user_id, body, false)));
    // An ASSERT in a helper leaves the helper alone; the test that called it goes on, with the
    // failure recorded.
    ASSERT_EQ(answer->FindKey("uint32_code")->GetUint32(), 0u);
    ASSERT_EQ(answer->FindKey("C2C::RspBody::uint32_server_time")->GetUint32(), time);
  }

  // Declared before messages_, which receives its address in the constructor. Members are built in
  // this order and destroyed in reverse, so the service outlives its user.
  TestService service_;
  MessageService messages_;
  TestUser alice_;
  TestUser bob_;
};

TEST_F(MessageServiceTest, SyncPagesThroughEverything) {
  // Message 0 and each third one after it come from Bob, the others from Alice, which gives 15 and
  // 30. Both directions belong to the same conversation.
  for (uint32_t i = 0; i < 45; ++i) SendC2C(i % 3 == 0 ? bob_ : alice_, i % 3 == 0 ? alice_ : bob_, "m" + std::to_string(i), 1700000000 + i);
  // One codec is used for the whole run because it carries the cookie and the flag from an answer
  // into its next request. A new codec for each page would start over.
  C2CMessageSynchronizeCodec codec(NewEncoder());
  size_t received = 0;
  int pages = 0;
  for (;; ++pages) {
    // Stops a run whose cookie does not move on; without the limit such a failure would loop
    // forever.
    ASSERT_LT(pages, 10);
    auto answer = codec.Decode(Buffer(messages_.AnswerSync("alice", Bytes(codec.Encode().get()))));
    ASSERT_NE(answer, nullptr);
    ASSERT_EQ(answer->result_code, 0u);
    // The closing answer ends the loop before pages is raised, so pages counts the answers that
    // brought messages. The cookie "45" is the number of messages passed.
    if (answer->complete) {
      EXPECT_EQ(answer->cookie, "45");
      break;
    }
    for (const auto& [tiny_id, peer] : answer->peers) {
      // The peer is Bob even for the messages Alice sent, since conversations are listed by the
      // other side.
      EXPECT_EQ(tiny_id, bob_.tiny_id);
      for (const auto& message : peer.messages) {
        // The running count is also the expected text, so a gap, a repeat or a wrong order fails
        // here and not just in the total.
        EXPECT_EQ(static_cast<im::TextElement&>(*message->message_elements[0]).content, "m" + std::to_string(received));
        EXPECT_EQ(message->sender_user_id, received % 3 == 0 ? "bob" : "alice");
        ++received;
      }
    }
  }
  EXPECT_EQ(received, 45u);
  EXPECT_EQ(pages, 3);  // 20 + 20 + 5, then the request that carries flag 2
  // A later run from the stored cookie finds nothing new.
  C2CMessageSynchronizeCodec again(NewEncoder());
  // The first argument is the mode: 1 asks for what is new since the cookie, 0 for a full run.
  again.SetState(1, 0, 0, "45");
  auto answer = again.Decode(Buffer(messages_.AnswerSync("alice", Bytes(again.Encode().get()))));
  EXPECT_TRUE(answer->peers.empty());
  EXPECT_EQ(again.flag(), 2);
}

TEST_F(MessageServiceTest, SyncGivesEachPeerItsUnreadCountOverTheWholeConversation) {
  // Read up to the second message; bob's own message counts for nobody.
  for (uint32_t i = 0; i < 4; ++i) SendC2C(bob_, alice_, "b" + std::to_string(i), 1700000000 + i);
  SendC2C(alice_, bob_, "reply", 1700000010);
  // Bob's four messages are stamped 1700000000 to 1700000003. Reading up to 1700000001 leaves two
  // unread, and Alice's own reply adds nothing to her count.
  messages_.store().ReadC2C("alice", "bob", 1700000001);
  struct Case {
    const char* name;
    uint32_t mode;
    std::string cookie;
    bool bob_listed;
  };
  // Five messages are stored, so the cookie "5" is the end of the conversation. A full run still
  // lists Bob there, for his unread count; an incremental one leaves him out.
  for (const Case& c : {Case{"full, from the start", 0, "", true}, Case{"full, nothing new", 0, "5", true},
                        Case{"incremental, nothing new", 1, "5", false}}) {
    SCOPED_TRACE(c.name);
    C2CMessageSynchronizeCodec codec(NewEncoder());
    codec.SetState(c.mode, 0, 0, c.cookie);
    auto answer = codec.Decode(Buffer(messages_.AnswerSync("alice", Bytes(codec.Encode().get()))));
    ASSERT_NE(answer, nullptr);
    auto bob = answer->peers.find(bob_.tiny_id);
    // ASSERT guards the iterator: past this line and the next, bob points at a real entry.
    ASSERT_EQ(bob != answer->peers.end(), c.bob_listed);
    if (!c.bob_listed) continue;
    EXPECT_EQ(bob->second.unread_message_count, 2u);
    EXPECT_EQ(bob->second.message_read_timestamp, 1700000001u);
  }
}

TEST_F(MessageServiceTest, CloudPagesOfOneConversation) {
  // Ten messages ten seconds apart, stamped 1700000000 to 1700000090, so a time tells which
  // message it is.
  for (uint32_t i = 0; i < 10; ++i) SendC2C(alice_, bob_, "c" + std::to_string(i), 1700000000 + i * 10);
  C2CCloudMessageCodec codec(NewEncoder());
  im::MessageListGetOption option;
  option.count = 4;
  // Starts as true so that the false expected below must have been written by Decode.
  bool complete = true;
  std::vector<std::shared_ptr<im::Message>> page;
  ASSERT_TRUE(codec.Decode(Buffer(messages_.AnswerC2CCloud(
                               "bob", Bytes(codec.Encode(bob_.tiny_id, alice_.tiny_id, option, 1800000000).get()))),
                           &complete, &page));
  EXPECT_FALSE(complete);
  // The page holds the stamps ending in 90, 80, 70 and 60. Six older messages remain, which is why
  // it is not complete.
  ASSERT_EQ(page.size(), 4u);
  EXPECT_EQ(page[0]->server_time, 1700000090u);  // newest first
  // Bob is asking and Alice wrote the messages.
  EXPECT_FALSE(page[0]->is_message_sender);

  // The client's estimate of the server time trails the server's clock:
  // a message stamped a second after the estimate is still in the newest
  // page.
  SendC2C(alice_, bob_, "just now", 1800000001);
  std::vector<std::shared_ptr<im::Message>> newest;
  ASSERT_TRUE(codec.Decode(Buffer(messages_.AnswerC2CCloud(
                               "bob", Bytes(codec.Encode(bob_.tiny_id, alice_.tiny_id, option, 1800000000).get()))),
                           &complete, &newest));
  ASSERT_FALSE(newest.empty());
  EXPECT_EQ(newest[0]->server_time, 1800000001u);

  // Older than the last one of that page.
  option.from_position = std::make_unique<im::MessageKey>(page[3]->GetMessageKey());
  std::vector<std::shared_ptr<im::Message>> older;
  ASSERT_TRUE(codec.Decode(Buffer(messages_.AnswerC2CCloud(
                               "bob", Bytes(codec.Encode(bob_.tiny_id, alice_.tiny_id, option, 1800000000).get()))),
                           &complete, &older));
  ASSERT_EQ(older.size(), 4u);
  EXPECT_EQ(older[0]->server_time, 1700000050u);

  // A time range, newer first from its start.
  im::MessageListGetOption range;
  range.count = 100;
  range.to_older_message = false;
  range.begin_time = 1700000020;
  // The range runs from 1700000020 for 30 seconds with both ends included, so it takes the stamps
  // ending in 20, 30, 40 and 50. The count of 100 is far above that, so the range is what limits
  // the answer.
  range.period_time = 30;
  std::vector<std::shared_ptr<im::Message>> in_range;
  ASSERT_TRUE(codec.Decode(Buffer(messages_.AnswerC2CCloud(
                               "bob", Bytes(codec.Encode(bob_.tiny_id, alice_.tiny_id, range, 1800000000).get()))),
                           &complete, &in_range));
  EXPECT_TRUE(complete);
  ASSERT_EQ(in_range.size(), 4u);
  EXPECT_EQ(in_range.front()->server_time, 1700000020u);
  EXPECT_EQ(in_range.back()->server_time, 1700000050u);
}

TEST_F(MessageServiceTest, AC2CSendToNoUserIsRefusedAndNotStored) {
  auto m = std::make_unique<im::Message>();
  m->message_type = 1;
  // No user was added with this tiny ID.
  m->receiver_tiny_id = 999;
  m->random = 7;
  m->message_elements.push_back(std::make_unique<im::TextElement>());
  const std::string body = Bytes(MessageSenderCodec(NewEncoder()).Encode(*m).get());
  auto answer = MessageSenderCodec(NewEncoder()).Decode(1, Buffer(messages_.AnswerSend("alice", body, false)));
  EXPECT_EQ(answer->FindKey("uint32_code")->GetUint32(), MessageService::kReceiverNotFoundCode);
  // Looks at the send counter and at the store, since a refusal must leave no trace in either.
  EXPECT_EQ(messages_.SendCountsOf("alice").stored, 0u);
  EXPECT_EQ(messages_.store().C2CMessageCount("alice"), 0u);
}

TEST_F(MessageServiceTest, GroupSendAndFetch) {
  MessageSenderCodec sender(NewEncoder());
  // A group the service does not hold takes nothing, whatever its ID.
  for (const char* unknown : {"g1", "no_such_group", "@TGS#999", "../../x"}) {
    auto m = std::make_unique<im::Message>();
    m->message_type = 2;
    m->group_id = unknown;
    m->message_elements.push_back(std::make_unique<im::TextElement>());
    auto answer = sender.Decode(2, Buffer(messages_.AnswerSend("alice", Bytes(sender.Encode(*m).get()), true)));
    EXPECT_EQ(answer->FindKey("uint32_code")->GetUint32(), MessageService::kGroupNotFoundCode) << unknown;
  }
  EXPECT_EQ(messages_.SendCountsOf("alice").stored, 0u);
  // Added after the refusals above, where "g1" was still unknown. The same ID is accepted from
  // here on.
  messages_.groups().AddGroup("g1", "Public", {"alice"});
  for (uint32_t i = 0; i < 5; ++i) {
    auto m = std::make_unique<im::Message>();
    m->message_type = 2;
    m->group_id = "g1";
    m->client_time = 1700000000 + i;
    auto element = std::make_unique<im::TextElement>();
    element->content = "g" + std::to_string(i);
    m->message_elements.push_back(std::move(element));
    messages_.SetServerTime(1700000000 + i);
    auto answer = sender.Decode(2, Buffer(messages_.AnswerSend("alice", Bytes(sender.Encode(*m).get()), true)));
    // Sequences start at 1 for the group and grow by one with each message. The refused sends did
    // not use any up.
    EXPECT_EQ(answer->FindKey("Group::RspBody::uint32_msg_seq")->GetUint32(), i + 1);
  }
  GroupCloudMessageCodec codec(NewEncoder());
  std::vector<std::shared_ptr<im::Message>> page;
  bool first = false;
  bool all = false;
  std::set<uint32_t> invisible;
  // A start of 0 means from the newest, going down: three of five messages are 5, 4 and 3. Two are
  // left, so all is false.
  base::Value result = codec.Decode(Buffer(messages_.AnswerGroupGet(Bytes(codec.EncodeSequenceRangeRequest("g1", 0, 3).get()))),
                                    &page, &first, &all, &invisible);
  EXPECT_EQ(result.FindKey("uint32_code")->GetUint32(), 0u);
  ASSERT_EQ(page.size(), 3u);
  EXPECT_EQ(page[0]->sequence, 5u);
  EXPECT_EQ(page[2]->sequence, 3u);
  EXPECT_EQ(page[0]->sender_user_id, "alice");  // the ticket's user, not what the message claimed
  EXPECT_EQ(page[0]->sender_tiny_id, alice_.tiny_id);
  EXPECT_FALSE(all);
  // The page is emptied before each request so that its size speaks for one answer alone.
  page.clear();
  // From 2 downwards there are just 2 and 1. Three were asked for, and the start of the group is
  // reached, so all turns true.
  codec.Decode(Buffer(messages_.AnswerGroupGet(Bytes(codec.EncodeSequenceRangeRequest("g1", 2, 3).get()))), &page,
               &first, &all, &invisible);
  EXPECT_EQ(page.size(), 2u);
  EXPECT_TRUE(all);
  page.clear();
  // The group has no sequence 9. It is left out without failing the request, and 4 and 1 come
  // back.
  codec.Decode(Buffer(messages_.AnswerGroupGet(Bytes(codec.EncodeSequenceListRequest("g1", {4, 1, 9}).get()))), &page,
               &first, &all, &invisible);
  ASSERT_EQ(page.size(), 2u);
  EXPECT_EQ(page[1]->sequence, 1u);
  page.clear();
  // Message i has the time 1700000000 + i and the sequence i + 1, so the times ending in 1 to 3
  // are the sequences 2, 3 and 4. This form returns the oldest first.
  codec.Decode(Buffer(messages_.AnswerGroupGet(
                   Bytes(codec.EncodeTimeRangeRequest("g1", 10, 1700000001, 1700000003, true, 0, 0).get()))),
               &page, &first, &all, &invisible);
  ASSERT_EQ(page.size(), 3u);
  EXPECT_EQ(page[0]->sequence, 2u);
}

// Input that cannot be read must still get an answer that the client's codec can decode; otherwise
// the caller would see a broken reply instead of a code.
TEST_F(MessageServiceTest, BadRequestsAreAnswered) {
  MessageSenderCodec sender(NewEncoder());
  EXPECT_EQ(sender.Decode(1, Buffer(messages_.AnswerSend("alice", "\x0a\x09", false)))->FindKey("uint32_code")->GetUint32(),
            MessageService::kBadRequestCode);
  C2CMessageSynchronizeCodec sync(NewEncoder());
  EXPECT_EQ(sync.Decode(Buffer(messages_.AnswerSync("alice", "\x0a\x09")))->result_code, MessageService::kBadRequestCode);
  bool complete = false;
  std::vector<std::shared_ptr<im::Message>> messages;
  // The cloud codec reports the refusal as a false result, where the other two hand back the code.
  EXPECT_FALSE(C2CCloudMessageCodec(NewEncoder()).Decode(Buffer(messages_.AnswerC2CCloud("alice", "x")), &complete,
                                                         &messages));
}

}  // namespace

// A group send repeated after its answer was lost is answered with the first
// answer whole: its sequence, its time and the members it was refused for,
// even when the group changed in between; the group keeps one copy.
TEST_F(MessageServiceTest, ARetriedGroupSendGetsTheFirstAnswerWhole) {
  messages_.groups().AddGroup("g2", "Public", {"alice", "bob"});
  auto m = std::make_unique<im::Message>();
  m->message_type = 2;
  m->group_id = "g2";
  m->random = 77;
  m->client_time = 1700000100;
  // Bob is in the group and 99999 is not, so the send succeeds for Bob and the answer lists 99999
  // as refused.
  m->target_group_member_tiny_id_list = {bob_.tiny_id, 99999};
  auto element = std::make_unique<im::TextElement>();
  element->content = "to a few";
  m->message_elements.push_back(std::move(element));
  // Encoded once and sent twice, so the repeat has the same sender, random and client time as the
  // first send.
  const std::string body = Bytes(MessageSenderCodec(NewEncoder()).Encode(*m).get());

  messages_.SetServerTime(1700000101);
  const std::string first = messages_.AnswerSend("alice", body, true);
  auto answer = MessageSenderCodec(NewEncoder()).Decode(2, Buffer(first));
  ASSERT_EQ(answer->FindKey("uint32_code")->GetUint32(), 0u);
  const base::Value* rejected = answer->FindKey("Group::RspBody::rpt_uint64_invalid_group_member");
  ASSERT_NE(rejected, nullptr);
  ASSERT_EQ(rejected->GetList().size(), 1u);
  EXPECT_EQ(rejected->GetList()[0].GetUint64(), 99999u);

  // Both changes would show in an answer built anew: the time would be 1700000200, and Bob, now
  // out of the group, would be refused as well.
  messages_.SetServerTime(1700000200);
  messages_.groups().RemoveMember("g2", "bob");
  // Compares the raw bytes, which covers the sequence, the time and the refused members in one
  // check.
  EXPECT_EQ(messages_.AnswerSend("alice", body, true), first);
  EXPECT_EQ(messages_.SendCountsOf("alice").stored, 1u);
  EXPECT_EQ(messages_.SendCountsOf("alice").retried, 1u);
}
