// The C2C synchronisation, C2C cloud and group cloud codecs: requests
// against bytes written from their layouts, and answers written by the test
// service's own writer, damaged on purpose where the codecs must refuse.
#include <gtest/gtest.h>

#include "core/foundation/value/value.h"
#include "core/message/codec/c2c_cloud_message_codec.h"
#include "core/message/codec/c2c_message_synchronize_codec.h"
#include "core/message/codec/group_cloud_message_codec.h"
#include "core/model/element/text_element.h"
#include "testing/server/message_bodies.h"
#include "testing/server/pb_wire_reader.h"
#include "tests/engine/log_lines.h"
#include "tests/message/wire_test_util.h"

namespace {

using namespace wire_test;
using nerova::testing::MessageBodies;
using nerova::testing::PbWireReader;
using nerova::testing::TestCloudRequest;
using nerova::testing::TestMessage;
using nerova::testing::TestSyncPeer;

// Everything but the text follows from the ids and the time: sender 20002 becomes user "u20002",
// and time 1700000001 is also the sequence and both clocks, with 1700000002 as the random. Group
// tests pass receiver 0, which gives "u0". A test that needs another kind, state or sequence sets
// it on the returned message.
TestMessage ServiceMessage(uint64_t sender, uint64_t receiver, uint32_t time, const std::string& text) {
  TestMessage m;
  m.sender_tiny_id = sender;
  m.sender_user_id = "u" + std::to_string(sender);
  m.receiver_tiny_id = receiver;
  m.receiver_user_id = "u" + std::to_string(receiver);
  m.sequence = time;
  m.random = time + 1;
  m.server_time = time;
  m.client_time = time;
  m.body = MessageBodies::TextBody(text);
  return m;
}

std::string FirstElementText(const im::Message& message) {
  if (message.message_elements.empty()) return "<none>";
  return static_cast<const im::TextElement&>(*message.message_elements[0]).content;
}

// ---- im_open_msg.msg_sync ----

TEST(C2CSyncCodecTest, FirstRequestBytes) {
  C2CMessageSynchronizeCodec codec(NewEncoder());
  // 1: "" (0a 00), 2: 0 (10 00), 4: 0 (20 00), 5: 0 (28 00), 8: 3 (40 03).
  EXPECT_EQ(Bytes(codec.Encode().get()), std::string("\x0a\x00\x10\x00\x20\x00\x28\x00\x40\x03", 10));
  // The third argument is the flag and goes out as field 2. A negative value is sign-extended to
  // 64 bits, so -1 takes ten bytes: nine ff and a 01. The literal is split before "ck" because a c
  // right after \x02 would be read as another hex digit.
  codec.SetState(1, 1, -1, "ck");
  EXPECT_EQ(Bytes(codec.Encode().get()),
            std::string("\x0a\x02" "ck" "\x10\xff\xff\xff\xff\xff\xff\xff\xff\xff\x01\x20\x01\x28\x01\x40\x03", 21));
}

// One codec must serve the whole exchange, since each good answer leaves its cookie and flag in it
// for the next request. Flags 0, 2, 0 with cookies c1, c2, c3 give two ordinary pages and then
// completion, decided by the flag 2 stored before the last answer and not by that answer's own
// flag.
TEST(C2CSyncCodecTest, PagesUntilTheFlagTwoPage) {
  C2CMessageSynchronizeCodec codec(NewEncoder());
  TestSyncPeer peer;
  peer.tiny_id = 20002;
  peer.read_timestamp = 1700000000;
  peer.unread_count = 2;
  peer.abstract_count = 4;
  peer.last_server_time = 1700000009;
  peer.last_sequence = 8;
  peer.last_random = 9;
  peer.messages = {ServiceMessage(20002, kSelfTinyID, 1700000001, "one"),
                   ServiceMessage(kSelfTinyID, 20002, 1700000002, "two")};
  // Same tiny id as peer but with 99 unread: the three items sent must decode to two peers, and an
  // unread count of 2 below shows that the repeat neither replaced the first item nor was merged
  // into it.
  TestSyncPeer duplicate = peer;
  duplicate.unread_count = 99;
  TestSyncPeer other;
  other.tiny_id = 20003;

  std::unique_ptr<C2CSyncResponse> page =
      codec.Decode(Buffer(MessageBodies::SyncAnswer(0, "", "c1", 0, {peer, duplicate, other})));
  ASSERT_NE(page, nullptr);
  EXPECT_FALSE(page->complete);
  EXPECT_EQ(page->cookie, "c1");
  ASSERT_EQ(page->peers.size(), 2u);
  const C2CSyncPeerInfo& first = page->peers.at(20002);  // the first item wins
  EXPECT_EQ(first.unread_message_count, 2u);
  EXPECT_EQ(first.message_read_timestamp, 1700000000u);
  EXPECT_EQ(first.abstract_message_count, 4u);
  EXPECT_EQ(first.last_message_position.server_time, 1700000009u);
  EXPECT_EQ(first.last_message_position.sequence, 8u);
  EXPECT_EQ(first.last_message_position.random, 9u);
  ASSERT_EQ(first.messages.size(), 2u);
  EXPECT_EQ(FirstElementText(*first.messages[0]), "one");
  // Direction comes from the sender: the first message was sent by 20002, the second by
  // kSelfTinyID, so just the second counts as the user's own.
  EXPECT_FALSE(first.messages[0]->is_message_sender);
  EXPECT_TRUE(first.messages[1]->is_message_sender);
  EXPECT_EQ(first.messages[1]->receiver_user_id, "u20002");
  // The user id prints empty although the messages carry "u20002": the peer's entry is not filled
  // in from its messages.
  EXPECT_EQ(first.ToString(), "user_id:|message_read_timestamp:1700000000|unread_message_count:2|abstract_message_count:4");

  // The page with flag 2 is read as usual; the next request carries it.
  page = codec.Decode(Buffer(MessageBodies::SyncAnswer(0, "", "c2", 2, {other})));
  EXPECT_FALSE(page->complete);
  EXPECT_EQ(page->peers.size(), 1u);
  EXPECT_EQ(codec.flag(), 2);
  // 10 is the tag of field 2 as a varint and 02 its value. Searching for the pair keeps the check
  // apart from the cookie and the other fields.
  EXPECT_NE(Bytes(codec.Encode().get()).find(std::string("\x10\x02", 2)), std::string::npos);
  // Its answer is complete with the earlier cookie, whatever it lists.
  page = codec.Decode(Buffer(MessageBodies::SyncAnswer(0, "", "c3", 0, {peer})));
  EXPECT_TRUE(page->complete);
  EXPECT_EQ(page->cookie, "c2");
  EXPECT_TRUE(page->peers.empty());
}

TEST(C2CSyncCodecTest, ErrorsAndDamage) {
  LogLines log;
  C2CMessageSynchronizeCodec codec(NewEncoder());
  // A known state to compare with afterwards: the refused answer below carries another cookie,
  // flag 2 and a peer, and none of them may be taken over.
  codec.SetState(0, 0, 0, "old");
  std::unique_ptr<C2CSyncResponse> page =
      codec.Decode(Buffer(MessageBodies::SyncAnswer(20005, "busy", "new", 2, {TestSyncPeer()})));
  // An error reported by the service still gives a page, with its code and text, while bytes that
  // cannot be decoded give null. Callers have to tell the two apart.
  ASSERT_NE(page, nullptr);
  EXPECT_EQ(page->result_code, 20005u);
  EXPECT_EQ(page->error_message, "busy");
  EXPECT_FALSE(page->complete);
  EXPECT_TRUE(page->peers.empty());
  EXPECT_EQ(codec.cookie(), "old");  // the state stays for a retry
  EXPECT_EQ(codec.flag(), 0);
  EXPECT_EQ(log.Count("error_code:20005|error_message:busy"), 1);

  // An empty body; field 4 announcing nine bytes with one present; and a tag with wire type 7,
  // which protobuf does not define. The explicit lengths state how many bytes each literal holds.
  for (const std::string& body : {std::string(), std::string("\x22\x09\x08", 3), std::string("\x0f", 1)}) {
    EXPECT_EQ(codec.Decode(Buffer(body)), nullptr);
  }
  // One line for each of the three bodies, as log collects over the whole test.
  EXPECT_EQ(log.Count("prase response failed"), 3);
}

// Pages past a thousand peers or messages (and ten thousand invisible
// sequences) are taken whole: the cookie or the page's position moves past
// everything the page carried.
TEST(C2CSyncCodecTest, LargePagesAreTakenWhole) {
  constexpr size_t kPeers = 1200;
  constexpr size_t kMessages = 1500;
  std::vector<TestSyncPeer> peers(kPeers);
  for (size_t i = 0; i < kPeers; ++i) {
    peers[i].tiny_id = 30000 + i;
    peers[i].messages.push_back(ServiceMessage(30000 + i, kSelfTinyID, 1, "p"));
  }
  // Replaces the single message peer 30000 got in the loop. All 1500 copies have the same
  // sequence, random and time, so the full count below also shows that decoding does not drop
  // repeated messages.
  peers[0].messages.assign(kMessages, ServiceMessage(30000, kSelfTinyID, 1, "m"));
  C2CMessageSynchronizeCodec codec(NewEncoder());
  std::unique_ptr<C2CSyncResponse> page = codec.Decode(Buffer(MessageBodies::SyncAnswer(0, "", "c", 0, peers)));
  ASSERT_NE(page, nullptr);
  EXPECT_EQ(page->peers.size(), kPeers);
  EXPECT_EQ(page->peers.at(30000).messages.size(), kMessages);
  EXPECT_EQ(page->peers.at(30000 + kPeers - 1).messages.size(), 1u);

  const std::vector<TestMessage> many(kMessages, ServiceMessage(20002, kSelfTinyID, 1, "c"));
  bool complete = false;
  std::vector<std::shared_ptr<im::Message>> cloud;
  ASSERT_TRUE(C2CCloudMessageCodec(NewEncoder()).Decode(Buffer(MessageBodies::CloudAnswer(true, many)), &complete, &cloud));
  EXPECT_EQ(cloud.size(), kMessages);

  TestMessage g = ServiceMessage(20002, 0, 1700000000, "g");
  g.kind = TestMessage::kKindGroup;
  g.group_id = "g1";
  std::vector<uint32_t> hidden(12000);
  // The values must differ, because they are collected in a std::set: 1 to 12000 gives 12000
  // entries, whereas repeats would shrink the set and fail the size check.
  for (size_t i = 0; i < hidden.size(); ++i) hidden[i] = static_cast<uint32_t>(i + 1);
  std::vector<std::shared_ptr<im::Message>> group;
  bool first = false;
  bool second = false;
  std::set<uint32_t> invisible;
  GroupCloudMessageCodec(NewEncoder())
      .Decode(Buffer(MessageBodies::GroupAnswer(0, "", std::vector<TestMessage>(kMessages, g), 0, 1, 1, hidden)),
              &group, &first, &second, &invisible);
  EXPECT_EQ(group.size(), kMessages);
  EXPECT_EQ(invisible.size(), hidden.size());
}

// ---- im_open_msg.c2cramble ----

TestCloudRequest ReadCloud(const im::basic::NQCopyOnWriteBuffer* body) {
  TestCloudRequest request;
  // EXPECT and not ASSERT, since a fatal assertion cannot be used in a function that returns a
  // value. On a body that does not parse the test goes on with whatever the request holds and its
  // field checks follow.
  EXPECT_TRUE(MessageBodies::ReadCloudRequest(Bytes(body), &request));
  return request;
}

TEST(C2CCloudCodecTest, RequestFrameBytes) {
  C2CCloudMessageCodec codec(NewEncoder());
  im::MessageListGetOption option;
  option.count = 20;
  auto body = codec.Encode(10001, 20002, option, 1700000000);
  ASSERT_NE(body, nullptr);

  // The expected bytes are built from the inside out: two messages for the header, then position,
  // page and range for the request, then the frame, then the three wrappers around it.
  PbWireWriter who;
  who.Varint(1, 10001);
  who.Varint(2, 1);
  PbWireWriter route;
  route.Varint(1, 10001);
  route.Varint(2, 20002);
  // Read from the configuration, so the expectation holds for whatever app id the test process
  // runs with.
  route.Varint(3, SystemConfig::GetInstance()->GetSDKAppID());
  PbWireWriter header;
  header.Message(1, who);
  header.Message(2, route);
  // The newest page asks from a minute past the estimated server time.
  PbWireWriter position;
  position.Varint(1, 1700000060);
  position.Varint(2, 0);
  position.Varint(3, 0);
  PbWireWriter page;
  page.Varint(2, 20);
  page.Message(3, position);
  page.Varint(4, 6);
  PbWireWriter range;
  range.Int32(1, 2);
  range.Varint(2, 1700000060);
  PbWireWriter holder;
  holder.Message(1, range);
  PbWireWriter request;
  request.Varint(1, 10001);
  request.Message(2, page);
  request.Message(3, holder);
  std::string frame = MessageBodies::Frame(header.bytes(), request.bytes());
  // The frame opens with two big-endian 32-bit lengths, header first, then request. Writing them
  // as three zero bytes and one length byte works while each part is under 256 bytes. The count of
  // 3 is needed because a plain literal would end at its first zero.
  EXPECT_EQ(frame.substr(0, 8), std::string("\x00\x00\x00", 3) + static_cast<char>(header.bytes().size()) +
                                    std::string("\x00\x00\x00", 3) + static_cast<char>(request.bytes().size()));
  PbWireWriter inner;
  inner.Bytes(2, frame);
  PbWireWriter middle;
  middle.Message(2, inner);
  PbWireWriter outer;
  outer.Message(1, middle);
  EXPECT_EQ(Bytes(body.get()), outer.bytes());
}

TEST(C2CCloudCodecTest, PositionsAndRanges) {
  C2CCloudMessageCodec codec(NewEncoder());
  constexpr uint64_t kNow = 1700001000;
  // A lambda and not one shared key, because from_position takes a unique_ptr: each case needs a
  // key of its own. The client time is far from the server time, so a request built from the wrong
  // clock would show.
  auto position = [] {
    auto key = std::make_unique<im::MessageKey>();
    key->server_time = 1700000500;
    key->client_time = 1;
    key->sequence = (1ull << 32) + 3;
    key->random = 4;
    return key;
  };
  struct Case {
    const char* name;
    bool older;
    bool with_position;
    uint64_t begin_time;
    uint64_t period;
    int32_t direction;
    uint32_t first;
    uint32_t second;
  };
  // Without a begin time a request starts at the position, or at the present when there is none. A
  // range runs back from begin_time for older messages and forward for newer: 1700000900 with
  // period 100 gives 1700000800 to 1700000900. A position inside cuts the side already passed, so
  // 1699999900 to 1700000900 ends at 1700000500. A position outside makes the range drop out,
  // leaving direction 2 from the position.
  const Case cases[] = {
      {"newest, older", true, false, 0, 0, 2, 1700001060, 0},
      {"newest, newer", false, false, 0, 0, 5, 1700001000, 0},
      {"from a point", true, true, 0, 0, 2, 1700000500, 0},
      {"range, no position, older", true, false, 1700000900, 100, 6, 1700000800, 1700000900},
      {"range, no position, newer", false, false, 1700000000, 100, 7, 1700000000, 1700000100},
      {"range holding the position, older", true, true, 1700000900, 1000, 6, 1699999900, 1700000500},
      {"range holding the position, newer", false, true, 1700000000, 1000, 7, 1700000500, 1700001000},
      {"range outside the position", true, true, 1700000900, 100, 2, 1700000500, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    im::MessageListGetOption option;
    option.count = 15;
    option.to_older_message = c.older;
    option.begin_time = c.begin_time;
    option.period_time = c.period;
    if (c.with_position) option.from_position = position();
    const TestCloudRequest request = ReadCloud(codec.Encode(10001, 20002, option, kNow).get());
    EXPECT_EQ(request.self_tiny_id, 10001u);
    EXPECT_EQ(request.peer_tiny_id, 20002u);
    EXPECT_EQ(request.count, 15u);
    EXPECT_EQ(request.direction, c.direction);
    EXPECT_EQ(request.first_time, c.first);
    EXPECT_EQ(request.second_time, c.second);
    // A request for the newest page sends a position even though the caller gave none; the two
    // rows with a range and no position must leave it out.
    const bool expect_position = c.with_position || c.begin_time == 0;
    EXPECT_EQ(request.has_position, expect_position);
    if (c.with_position) {
      EXPECT_EQ(request.position_time, 1700000500u);
      EXPECT_EQ(request.position_sequence, 3u);  // cut to 32 bits
      EXPECT_EQ(request.position_random, 4u);
    }
  }
}

TEST(C2CCloudCodecTest, AnswerItemsAndStates) {
  C2CCloudMessageCodec codec(NewEncoder());
  TestMessage revoked = ServiceMessage(20002, kSelfTinyID, 3, "revoked");
  revoked.state = TestMessage::kStateRevoked;
  TestMessage deleted = ServiceMessage(kSelfTinyID, 20002, 2, "deleted");
  deleted.state = TestMessage::kStateDeleted;
  deleted.peer_read = true;
  TestMessage plain = ServiceMessage(20002, kSelfTinyID, 1, "plain");
  // A state that is neither revoked nor deleted: it must come out with the ordinary status 2.
  plain.state = 5;
  bool complete = false;
  std::vector<std::shared_ptr<im::Message>> messages;
  ASSERT_TRUE(codec.Decode(Buffer(MessageBodies::CloudAnswer(true, {revoked, deleted, plain})), &complete, &messages));
  EXPECT_TRUE(complete);
  // Revoked and deleted messages are returned in their place with a status of their own, not
  // filtered out, so callers have to look at message_status.
  ASSERT_EQ(messages.size(), 3u);
  EXPECT_EQ(messages[0]->message_status, 6);
  EXPECT_EQ(messages[1]->message_status, 4);
  EXPECT_TRUE(messages[1]->receipt_peer_read);
  EXPECT_EQ(messages[2]->message_status, 2);
  EXPECT_FALSE(messages[2]->receipt_peer_read);
  EXPECT_EQ(FirstElementText(*messages[2]), "plain");
}

// One table of damaged answers, a row each.
TEST(C2CCloudCodecTest, DamagedAnswers) {
  PbWireWriter ok_result;
  ok_result.Varint(7, 0);
  PbWireWriter ok_header;
  ok_header.Message(1, ok_result);
  PbWireWriter bad_result;
  bad_result.Varint(7, 12);
  bad_result.Bytes(8, "zk");
  PbWireWriter bad_header;
  bad_header.Message(1, bad_result);
  PbWireWriter state;
  state.Varint(1, 1);
  PbWireWriter response;
  response.Message(1, state);
  // Errors can sit at two levels: the code and text written here, outside the frame, and the
  // result inside the frame's header, which bad_header fills with 12 and "zk".
  auto answer = [](uint32_t code, const std::string& frame) {
    PbWireWriter head;
    head.Varint(1, code);
    head.Bytes(2, code != 0 ? "fail" : "");
    PbWireWriter body;
    body.Message(1, head);
    body.Bytes(2, frame);
    return body.Take();
  };
  const std::string good_frame = MessageBodies::Frame(ok_header.bytes(), response.bytes());
  std::string short_by_one = good_frame;
  // Byte 7 is the low byte of the request length. The response is four bytes (0a 02 08 01), so the
  // frame now claims five and has one too few.
  short_by_one[7] = static_cast<char>(short_by_one[7] + 1);  // lengths add up to one byte more
  std::string long_by_one = good_frame + "x";
  std::string wrapping = good_frame;  // lengths that wrap to the frame size in 32 bits
  wrapping[0] = '\xff';
  wrapping[1] = '\xff';
  wrapping[2] = '\xff';
  wrapping[3] = '\xff';
  struct Case {
    const char* name;
    std::string body;
    const char* log;
  };
  // The rows go from the outside in, each passing the checks of the earlier ones: the outer
  // message, its code, the eight length bytes, both lengths being non-zero, their sum, then header
  // and response. The two-byte bodies announce five or nine bytes and carry none.
  const Case cases[] = {
      {"not a message", std::string("\x0a\x05", 2), "prase response failed"},
      {"result code", answer(70001, good_frame), "error_code:70001|error_message:fail"},
      {"short frame", answer(0, std::string(7, '\0')), "invalid response data length:7|mininum length:8"},
      {"no header", answer(0, MessageBodies::Frame("", response.bytes())), "invalid header_size:0"},
      {"no response", answer(0, MessageBodies::Frame(ok_header.bytes(), "")), "invalid get_response_size:0"},
      {"one byte short", answer(0, short_by_one), "invalid response data length"},
      {"one byte long", answer(0, long_by_one), "invalid response data length"},
      {"wrapping lengths", answer(0, wrapping), "invalid response data length"},
      {"bad header", answer(0, MessageBodies::Frame("\x0a\x09", response.bytes())), "decode header failed"},
      {"service error", answer(0, MessageBodies::Frame(bad_header.bytes(), response.bytes())),
       "zarnik error, error_code:12|error_message:zk"},
      {"bad response", answer(0, MessageBodies::Frame(ok_header.bytes(), "\x12\x09")), "decode response failed"},
  };
  C2CCloudMessageCodec codec(NewEncoder());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A new collector for each row: several rows expect the same text, and a shared one would
    // count the lines of earlier rows too.
    LogLines log;
    bool complete = false;
    std::vector<std::shared_ptr<im::Message>> messages;
    EXPECT_FALSE(codec.Decode(Buffer(c.body), &complete, &messages));
    EXPECT_TRUE(messages.empty());
    EXPECT_EQ(log.Count(c.log), 1);
  }
  bool complete = false;
  // The same codec still reads a good answer after all the refused ones. A null message list is
  // allowed when just the completion flag is wanted; the 1 in the response's state sets it.
  EXPECT_TRUE(codec.Decode(Buffer(answer(0, good_frame)), &complete, nullptr));
  EXPECT_TRUE(complete);
}

// ---- group_msg_get ----

TEST(GroupCloudCodecTest, Requests) {
  GroupCloudMessageCodec codec(NewEncoder());
  // Sequence 0 stands for the newest page and leaves field 2 out altogether, rather than sending a
  // zero; the topic request below, from sequence 90, has it.
  PbWireWriter newest;
  newest.Bytes(1, "g1");
  newest.Varint(3, 20);
  newest.Varint(5, 0);
  newest.Varint(6, 4);
  newest.Varint(7, 1);
  EXPECT_EQ(Bytes(codec.EncodeSequenceRangeRequest("g1", 0, 20).get()), newest.bytes());

  // A topic's id is sent twice: field 1 has the part before "@TOPIC#", here "@QRV#_c", and field
  // 12 the whole id.
  PbWireWriter topic;
  topic.Bytes(1, "@QRV#_c");
  topic.Varint(2, 90);
  topic.Varint(3, 20);
  topic.Varint(5, 0);
  topic.Varint(6, 4);
  topic.Varint(7, 1);
  topic.Bytes(12, "@QRV#_c@TOPIC#_t");
  EXPECT_EQ(Bytes(codec.EncodeSequenceRangeRequest("@QRV#_c@TOPIC#_t", 90, 20).get()), topic.bytes());

  // The bounds are not next to each other on the wire: 100 goes into field 8 and 200 into field 4.
  // Field 5 differs by kind of request: 0 for a sequence range, 2 for a time range, 3 for a list.
  PbWireWriter time;
  time.Bytes(1, "g1");
  time.Varint(3, 10);
  time.Varint(4, 200);
  time.Varint(5, 2);
  time.Varint(6, 4);
  time.Varint(7, 1);
  time.Varint(8, 100);
  time.Varint(9, 1);
  time.Varint(11, 55);
  EXPECT_EQ(Bytes(codec.EncodeTimeRangeRequest("g1", 10, 100, 200, true, 0, 55).get()), time.bytes());

  PbWireWriter list;
  list.Bytes(1, "g1");
  list.Varint(5, 3);
  list.Varint(6, 4);
  list.Varint(7, 1);
  // Each sequence is written with its own tag, not as a packed list, and no count is sent in field
  // 3.
  list.Varint(13, 7);
  list.Varint(13, 9);
  EXPECT_EQ(Bytes(codec.EncodeSequenceListRequest("g1", {7, 9}).get()), list.bytes());
}

TEST(GroupCloudCodecTest, Answers) {
  GroupCloudMessageCodec codec(NewEncoder());
  TestMessage m = ServiceMessage(20002, 0, 1700000000, "g");
  m.kind = TestMessage::kKindGroup;
  m.group_id = "g1";
  // Overrides the sequence ServiceMessage took from the time, so 12 and 1700000000 cannot be mixed
  // up in the checks.
  m.sequence = 12;
  struct Case {
    uint32_t flag;
    bool first;
    bool second;
  };
  for (const Case& c : {Case{0, false, false}, Case{1, true, false}, Case{2, true, true}}) {
    std::vector<std::shared_ptr<im::Message>> messages;
    // Both results start as the opposite of what is expected, so a Decode that leaves one
    // untouched fails.
    bool first = !c.first;
    bool second = !c.second;
    std::set<uint32_t> invisible;
    base::Value dict = codec.Decode(Buffer(MessageBodies::GroupAnswer(0, "", {m, m}, c.flag, 12, 1700000000, {10, 11})),
                                    &messages, &first, &second, &invisible);
    EXPECT_EQ(dict.FindKey("uint32_code")->GetUint32(), 0u);
    EXPECT_EQ(dict.FindKey("RspBody::uint64_last_msg_seq")->GetUint64(), 12u);
    EXPECT_EQ(dict.FindKey("RspBody::uint32_last_msg_time")->GetUint32(), 1700000000u);
    EXPECT_EQ(first, c.first);
    EXPECT_EQ(second, c.second);
    EXPECT_EQ(invisible, (std::set<uint32_t>{10, 11}));
    ASSERT_EQ(messages.size(), 2u);
    EXPECT_EQ(messages[0]->sequence, 12u);
    EXPECT_EQ(messages[0]->group_id, "g1");
  }
  std::vector<std::shared_ptr<im::Message>> messages;
  bool first = false;
  bool second = false;
  std::set<uint32_t> invisible;
  // The refused answer carries a message, flag 2 and a hidden sequence on purpose: with a non-zero
  // code neither list may be filled.
  base::Value failed = codec.Decode(Buffer(MessageBodies::GroupAnswer(10007, "denied", {m}, 2, 0, 0, {1})), &messages,
                                    &first, &second, &invisible);
  EXPECT_EQ(failed.FindKey("uint32_code")->GetUint32(), 10007u);
  EXPECT_EQ(failed.FindKey("bytes_err_msg")->GetString(), "denied");
  EXPECT_TRUE(messages.empty());
  EXPECT_TRUE(invisible.empty());
  // Undecodable bytes do not give an empty value here: the caller gets a dictionary of the same
  // shape, with code 6001 and a text set by the codec, and can handle it like an error from the
  // service.
  base::Value damaged = codec.Decode(Buffer("\x0a\x05"), &messages, &first, &second, &invisible);
  EXPECT_EQ(damaged.FindKey("uint32_code")->GetUint32(), 6001u);
  EXPECT_EQ(damaged.FindKey("bytes_err_msg")->GetString(), "decode pb failed");
}

}  // namespace
