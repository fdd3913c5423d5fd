// The whole-message envelope against fixtures written from its layout: the
// send form and the full form of C2C and group messages, the store flag,
// topic IDs, 32-bit cuts, and the decode rules of kinds, sub-types,
// platforms, routes and options.
#include <gtest/gtest.h>

#include "core/model/element/text_element.h"
#include "tests/engine/log_lines.h"
#include "tests/message/wire_test_util.h"

namespace {

using namespace wire_test;

// A body of one text element "hi", cloud custom data "cc" and version 3.
std::string HiBody() {
  // The body is built from the inside out, since a nested protobuf message is written with its
  // length ahead of its bytes. The text "hi" ends up three levels down: body field 1, then field 2
  // of the rich part, then field 1 of the entry, which holds the text message itself.
  PbWireWriter text;
  text.Bytes(1, "hi");
  PbWireWriter entry;
  entry.Message(1, text);
  PbWireWriter rich;
  rich.Message(2, entry);
  PbWireWriter body;
  body.Message(1, rich);
  body.Bytes(4, "cc");
  body.Varint(5, 3);
  return body.Take();
}

// Fills what both kinds of message share and leaves receiver or group to the caller. The type is
// not checked here, so InvalidTypeWritesNothingAndFails can pass 0 and 3. The oversized values
// have known remainders: 0x100000005 is expected on the wire as 5, 0x200000007 as 7, and the
// client time as 1700000000. A change to a value here must be repeated in the fixtures, which
// spell the numbers out again.
std::unique_ptr<im::Message> BaseMessage(int32_t type) {
  auto m = std::make_unique<im::Message>();
  m->message_type = type;
  m->sender_user_id = "alice";
  m->sender_tiny_id = 10001;
  m->sender_user_info.nick_name = "Al";
  m->sender_user_info.face_url = "f.png";
  m->sequence = 0x100000005ull;  // only the low 32 bits travel
  m->random = 0x200000007ull;
  m->client_time = 0x100000000ull + 1700000000;
  m->server_time = 1700000001;
  m->cloud_custom_data = "cc";
  m->message_version = 3;
  auto text = std::make_unique<im::TextElement>();
  text->content = "hi";
  m->message_elements.push_back(std::move(text));
  return m;
}

// The read receipt request shows up as options field 26 with value 1, which is what the c2c
// argument of Options stands for.
std::unique_ptr<im::Message> C2CMessage() {
  auto m = BaseMessage(1);
  m->receiver_user_id = "bob";
  m->receiver_tiny_id = 10002;
  m->need_read_receipt = true;
  return m;
}

// The group ID may be a plain one or a topic ID. The receipt flag is set on purpose, so that the
// missing options field 26 proves the encoder drops it for groups and not that nobody asked for
// it.
std::unique_ptr<im::Message> GroupMessage(const std::string& group_id) {
  auto m = BaseMessage(2);
  m->group_id = group_id;
  m->need_read_receipt = true;  // never sent for a group
  return m;
}

// Zeros are written out and not left off, because the encoder sends these flags even when they are
// clear and the tests compare bytes.
PbWireWriter Flags(uint32_t unread, uint32_t last, uint32_t moderation) {
  PbWireWriter flags;
  flags.Varint(1, unread);
  flags.Varint(2, last);
  flags.Varint(4, moderation);
  return flags;
}

// Expected options for a message from BaseMessage, in ascending field order, which matters because
// the comparison is byte for byte. Field 2 appears only for an online-only message and then holds
// 0, so its absence means the message is stored. Field 10 carries the priority, which is 2 as long
// as a test does not set it. Fields 11 and 12 repeat the sender's user ID and nickname.
PbWireWriter Options(bool online_only, bool c2c) {
  PbWireWriter options;
  if (online_only) options.Varint(2, 0);
  options.Varint(10, 2);
  options.Bytes(11, "alice");
  options.Bytes(12, "Al");
  options.Message(24, Flags(0, 0, 0));
  options.Varint(25, 0);
  if (c2c) options.Varint(26, 1);
  options.Varint(29, 0);
  options.Varint(31, 0);
  return options;
}

// Encodes the same message in both forms and compares the complete bytes, so a missing, extra or
// reordered field fails the test. The full form adds three things to the send form: the server
// time in head field 5 and the two user IDs in route fields 16 and 17. The sender's face, route
// field 15, is in both forms, unlike in a group message.
TEST(MessageEncoderTest, C2CSendAndFullForms) {
  for (bool full : {false, true}) {
    SCOPED_TRACE(full);
    auto message = C2CMessage();
    PbWireWriter head;
    head.Varint(1, 561);
    head.Varint(2, 6);
    head.Varint(3, 5);
    head.Varint(4, 7);
    if (full) head.Varint(5, 1700000001);
    head.Varint(6, 1700000000);
    PbWireWriter route;
    route.Varint(1, 10001);
    route.Varint(2, 10002);
    // Fields 5 and 6 both hold 5, the same value as head field 3: the sequence 0x100000005 cut to
    // 32 bits.
    route.Varint(5, 5);
    route.Varint(6, 5);
    route.Bytes(15, "f.png");
    if (full) {
      route.Bytes(16, "alice");
      route.Bytes(17, "bob");
    }
    PbWireWriter routing;
    routing.Message(1, ClientInformation());
    routing.Message(2, route);
    EXPECT_EQ(EncodeWhole(*message, full), Whole(head, routing, Options(false, true), HiBody()));
  }
}

TEST(MessageEncoderTest, GroupFormsStoreFlagAndTopics) {
  // One row gives the message's group ID and the two switches, then the IDs expected in the route.
  // A topic ID is split before "@TOPIC#": for "@QRV#_c@TOPIC#_t1", field 12 gets the community
  // "@QRV#_c" and field 23 the whole topic ID. A plain ID such as "g1" goes to field 12 alone.
  struct Case {
    std::string group_id;
    bool online_only;
    bool full;
    std::string route_group;  // field 12
    std::string route_topic;  // field 23, empty when absent
  };
  const Case cases[] = {
      {"g1", false, false, "g1", ""},
      {"g1", true, false, "g1", ""},
      {"g1", false, true, "g1", ""},
      {"@QRV#_c@TOPIC#_t1", false, false, "@QRV#_c", "@QRV#_c@TOPIC#_t1"},
      {"@QRV#_c@TOPIC#_t1", true, true, "@QRV#_c", "@QRV#_c@TOPIC#_t1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.group_id + (c.online_only ? " online-only" : "") + (c.full ? " full" : ""));
    auto message = GroupMessage(c.group_id);
    message->SetOnlineOnly(c.online_only);
    PbWireWriter head;
    head.Varint(1, 564);
    // For groups the online-only flag is written twice: as sub-type 94 in place of 6, and as
    // options field 2 with value 0.
    head.Varint(2, c.online_only ? 94 : 6);
    head.Varint(3, 5);
    head.Varint(4, 7);
    if (c.full) head.Varint(5, 1700000001);
    head.Varint(6, 1700000000);
    // The full form repeats the sequence in field 8, while field 3 holds it in both forms. The
    // decoder reads field 8 for an ordinary group message, so a group message in the send form
    // decodes with sequence 0.
    if (c.full) head.Varint(8, 5);
    PbWireWriter route;
    route.Varint(1, 10001);
    route.Varint(3, 5);
    // The group route numbers its fields differently from the one-to-one route: the face is field
    // 11 here and 15 there, and the sender's user ID is field 15 here and 16 there. Both are left
    // out of the send form.
    if (c.full) route.Bytes(11, "f.png");
    route.Bytes(12, c.route_group);
    if (c.full) route.Bytes(15, "alice");
    if (!c.route_topic.empty()) route.Bytes(23, c.route_topic);
    PbWireWriter routing;
    routing.Message(1, ClientInformation());
    routing.Message(4, route);
    const std::string bytes = EncodeWhole(*message, c.full);
    EXPECT_EQ(bytes, Whole(head, routing, Options(c.online_only, false), HiBody()));
    // The store flag comes back from either the sub-type or options field 2.
    EXPECT_EQ(DecodeWhole(bytes)->IsOnlineOnly(), c.online_only);
  }
}

// Sub-type 94 is for groups. A C2C message keeps 6, so its online-only flag can come back only
// through options field 2.
TEST(MessageEncoderTest, OnlineOnlyC2CKeepsSubTypeSix) {
  auto message = C2CMessage();
  message->SetOnlineOnly(true);
  auto decoded = DecodeWhole(EncodeWhole(*message, false));
  EXPECT_EQ(decoded->message_sub_type, 6u);
  EXPECT_TRUE(decoded->IsOnlineOnly());
}

// Sets a few push fields and leaves the rest alone, to show that unset strings are still written,
// as empty fields. The full form must drop the push settings altogether, which the last line
// checks by decoding.
TEST(MessageEncoderTest, OfflinePushOnlyInTheSendForm) {
  auto message = C2CMessage();
  message->has_offline_push_info = true;
  message->offline_push_info.title = "T";
  message->offline_push_info.description = "D";
  message->offline_push_info.extension = "E";
  message->offline_push_info.sound_file_path = "S";
  message->offline_push_info.push_flag = 1;
  message->offline_push_info.apns_config.badge_mode = 1;
  message->offline_push_info.apns_config.title = "AT";
  message->offline_push_info.android_config.notify_mode = 1;
  message->offline_push_info.android_config.oppo_channel_id = "op";
  message->offline_push_info.android_config.vivo_category = "vc";
  message->offline_push_info.android_config.vivo_classification = 0;

  PbWireWriter apns;
  apns.Bytes(1, "");
  apns.Varint(2, 1);
  apns.Bytes(4, "AT");
  apns.Bytes(6, "");
  apns.Varint(8, 0);
  // No field in here holds the 1 given to notify_mode. That setting travels as a number of the
  // enclosing push message, although the model keeps it under android_config, and decoding has to
  // put it back there.
  PbWireWriter android;
  android.Bytes(1, "");
  android.Bytes(3, "");
  android.Bytes(5, "");
  android.Bytes(7, "op");
  android.Bytes(9, "");
  android.Bytes(12, "");
  android.Varint(13, 0);
  android.Bytes(24, "");
  android.Bytes(25, "vc");
  PbWireWriter push;
  push.Bytes(1, "D");
  push.Bytes(2, "E");
  push.Bytes(3, "S");
  push.Varint(4, 1);
  push.Varint(7, 1);
  push.Bytes(8, "T");
  push.Message(9, apns);
  push.Message(10, android);

  const std::string send = EncodeWhole(*message, false);
  // The substring search pins the content and order of the push fields but not the place where
  // they sit in the envelope. The decoding checks below cover that the reader finds them.
  EXPECT_NE(send.find(push.bytes()), std::string::npos);
  auto decoded = DecodeWhole(send);
  EXPECT_TRUE(decoded->has_offline_push_info);
  EXPECT_EQ(decoded->offline_push_info.title, "T");
  EXPECT_EQ(decoded->offline_push_info.apns_config.title, "AT");
  EXPECT_EQ(decoded->offline_push_info.android_config.vivo_category, "vc");
  EXPECT_EQ(decoded->offline_push_info.android_config.notify_mode, 1u);
  EXPECT_FALSE(DecodeWhole(EncodeWhole(*message, true))->has_offline_push_info);
}

// Sets the optional group fields together to fix their order in the options. The repeated fields
// 18 and 22 must keep the order of their lists.
TEST(MessageEncoderTest, MentionsFlagsAndExtraTextsInOrder) {
  auto message = GroupMessage("g1");
  message->group_at_info_list.resize(2);
  message->group_at_info_list[0].tiny_id = 10005;
  message->group_at_info_list[1].is_at_all = true;
  message->wire_text_list = {"x", "y"};
  message->excluded_from_unread_count = true;
  message->excluded_from_content_moderation = true;
  message->support_message_extension = true;
  message->has_been_modified = true;
  message->is_forward = true;
  message->message_priority = 1;

  PbWireWriter first;
  first.Varint(1, 10005);
  first.Varint(2, 0);
  // A mention of everyone carries no tiny ID, so field 1 is left out instead of being written as
  // 0. A mention of one member carries both the ID and an explicit 0 in field 2.
  PbWireWriter all;
  all.Varint(2, 1);
  PbWireWriter options;
  options.Varint(10, 1);
  options.Bytes(11, "alice");
  options.Bytes(12, "Al");
  options.Bytes(18, "x");
  options.Bytes(18, "y");
  options.Message(22, first);
  options.Message(22, all);
  options.Message(24, Flags(1, 0, 1));
  options.Varint(25, 1);
  options.Varint(29, 1);
  options.Varint(31, 1);
  const std::string bytes = EncodeWhole(*message, false);
  EXPECT_NE(bytes.find(options.bytes()), std::string::npos);

  auto decoded = DecodeWhole(bytes);
  ASSERT_EQ(decoded->group_at_info_list.size(), 2u);
  EXPECT_EQ(decoded->group_at_info_list[0].tiny_id, 10005u);
  EXPECT_FALSE(decoded->group_at_info_list[0].is_at_all);
  EXPECT_TRUE(decoded->group_at_info_list[1].is_at_all);
  EXPECT_TRUE(decoded->excluded_from_unread_count);
  EXPECT_FALSE(decoded->excluded_from_last_message);
  EXPECT_TRUE(decoded->excluded_from_content_moderation);
  EXPECT_TRUE(decoded->support_message_extension);
  EXPECT_TRUE(decoded->has_been_modified);
  EXPECT_FALSE(decoded->need_read_receipt);  // not sent for a group
  EXPECT_EQ(decoded->message_priority, 1);
}

TEST(MessageEncoderTest, InvalidTypeWritesNothingAndFails) {
  // Must exist before the encoder runs, so that the failure line is captured and can be counted
  // below.
  LogLines log;
  // Type 3 is a type the decoder can produce, from kind 565, but the encoder refuses it. The
  // writer must stay untouched on failure, so neither field 1 nor field 2 may be present.
  for (int32_t type : {0, 3}) {
    auto message = BaseMessage(type);
    PbFieldWriter writer;
    EXPECT_FALSE(NewEncoder()->EncodeWholeMessage(&writer, *message, false));
    EXPECT_FALSE(writer.HasField(1));
    EXPECT_FALSE(writer.HasField(2));
  }
  EXPECT_EQ(log.Count("encode message failed, invalid message_type:3"), 1);
  // A valid message, so the null writer is the sole reason for the failure.
  auto message = C2CMessage();
  EXPECT_FALSE(NewEncoder()->EncodeWholeMessage(nullptr, *message, false));
}

// Shows what survives encoding and decoding in each form. The comparison is with the cut values,
// not the originals: the sequence returns as 5 and the random number as 7. Sender 10001 is
// recognised as the current user, whereas 20001 in KindsAndSequences is not.
TEST(MessageEncoderTest, RoundTripBothForms) {
  for (bool full : {false, true}) {
    for (int32_t type : {1, 2}) {
      SCOPED_TRACE(std::to_string(type) + (full ? " full" : " send"));
      auto message = type == 1 ? C2CMessage() : GroupMessage("g1");
      auto decoded = DecodeWhole(EncodeWhole(*message, full));
      ASSERT_NE(decoded, nullptr);
      EXPECT_EQ(decoded->message_type, type);
      // A group's sequence and the sender's face travel in the full form
      // only (head field 8, group route field 11).
      const bool group_send = type == 2 && !full;
      EXPECT_EQ(decoded->sequence, group_send ? 0u : 5u);
      EXPECT_EQ(decoded->random, 7u);
      EXPECT_EQ(decoded->client_time, 1700000000u);
      EXPECT_EQ(decoded->server_time, full ? 1700000001u : 0u);
      EXPECT_EQ(decoded->sender_tiny_id, 10001u);
      EXPECT_TRUE(decoded->is_message_sender);
      EXPECT_EQ(decoded->sender_user_info.face_url, group_send ? "" : "f.png");
      EXPECT_EQ(decoded->sender_user_info.nick_name, "Al");
      // The route carries the sender's user ID in the full form only; the
      // options always carry it into the profile.
      EXPECT_EQ(decoded->sender_user_id, full ? "alice" : "");
      EXPECT_EQ(decoded->sender_user_info.user_id, "alice");
      EXPECT_EQ(decoded->message_status, 2);
      EXPECT_EQ(decoded->cloud_custom_data, "cc");
      EXPECT_EQ(decoded->message_version, 3u);
      ASSERT_EQ(decoded->message_elements.size(), 1u);
      EXPECT_EQ(static_cast<im::TextElement&>(*decoded->message_elements[0]).content, "hi");
      if (type == 1) {
        EXPECT_EQ(decoded->receiver_tiny_id, 10002u);
        EXPECT_EQ(decoded->receiver_user_id, full ? "bob" : "");
        EXPECT_TRUE(decoded->need_read_receipt);
      } else {
        EXPECT_EQ(decoded->group_id, "g1");
        // The encoder sends no member record, route field 14, so the decoder has to fill these two
        // from the route itself.
        EXPECT_EQ(decoded->sender_group_member_info.group_id, "g1");
        EXPECT_EQ(decoded->sender_group_member_info.tiny_id, 10001u);
      }
    }
  }
}

// Decoding: the kinds and sub-types decide the type and where the
// sequence lies.
TEST(MessageEncoderTest, KindsAndSequences) {
  // The first three members build the input and the others are the expected result. Kind 561 gives
  // type 1, 564 type 2 and 565 type 3. On a group route, sub-type 6 takes the sequence from head
  // field 8, while 97 and 23 take it from field 3. Kind 565 on a one-to-one route swaps the two
  // ends, so 20001 becomes the receiver and 20002 the sender, with no user ID for the sender. The
  // unknown kind 999 leaves type, sequence and IDs at zero.
  struct Case {
    uint32_t kind;
    uint32_t sub_type;
    uint32_t route;  // routing field: 2 one-to-one, 4 group
    int32_t type;
    uint64_t sequence;
    uint64_t sender;
    uint64_t receiver;
    std::string sender_user_id;
  };
  // Head field 3 holds 33, field 8 holds 88; the one-to-one route holds
  // 1: 20001, 2: 20002, 16: "s", 17: "r"; the group route 1: 20001, 15: "g".
  const Case cases[] = {
      {561, 6, 2, 1, 33, 20001, 20002, "s"},
      {564, 6, 4, 2, 88, 20001, 0, "g"},
      {564, 97, 4, 2, 33, 20001, 0, "g"},
      {564, 23, 4, 2, 33, 20001, 0, "g"},
      {565, 6, 2, 3, 33, 20002, 20001, ""},
      {565, 6, 4, 3, 88, 20001, 0, "g"},
      {999, 6, 2, 0, 0, 0, 0, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.kind) + "/" + std::to_string(c.sub_type));
    PbWireWriter head;
    head.Varint(1, c.kind);
    head.Varint(2, c.sub_type);
    // Both candidate sequences are always present with different values, so the result, 33 or 88,
    // tells which field the decoder chose.
    head.Varint(3, 33);
    head.Varint(8, 88);
    PbWireWriter route;
    route.Varint(1, 20001);
    if (c.route == 2) {
      route.Varint(2, 20002);
      route.Bytes(16, "s");
      route.Bytes(17, "r");
    } else {
      route.Bytes(15, "g");
    }
    PbWireWriter routing;
    routing.Message(c.route, route);
    auto message = DecodeWhole(Whole(head, routing, PbWireWriter(), ""));
    ASSERT_NE(message, nullptr);
    EXPECT_EQ(message->message_type, c.type);
    EXPECT_EQ(message->sequence, c.sequence);
    EXPECT_EQ(message->sender_tiny_id, c.sender);
    EXPECT_EQ(message->receiver_tiny_id, c.receiver);
    EXPECT_EQ(message->sender_user_id, c.sender_user_id);
    // These last three hold for each row, the unknown kind included: the status and the receive
    // time are set even when the kind is not recognised.
    EXPECT_FALSE(message->is_message_sender);
    EXPECT_EQ(message->message_status, 2);
    EXPECT_GT(message->receive_time, 0u);
  }
}

TEST(MessageEncoderTest, PlatformFromNumberOrText) {
  struct Case {
    int number;  // -1: field 3 absent
    std::string text;
    int32_t platform;
  };
  // The number wins over the text: 3 with "web" gives 3, though "web" alone gives 7. The text is
  // consulted when the number is absent. An unknown number such as 9, an unknown text such as
  // "linux", or neither of them gives 0.
  const Case cases[] = {
      {13, "", 13}, {3, "web", 3}, {9, "", 0},  {-1, "IOS", 3}, {-1, "RestAPI", 6},
      {-1, "web", 7}, {-1, "iPad", 13}, {-1, "linux", 0}, {-1, "", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text + std::to_string(c.number));
    PbWireWriter info;
    if (c.number >= 0) info.Varint(3, static_cast<uint32_t>(c.number));
    if (!c.text.empty()) info.Bytes(11, c.text);
    PbWireWriter holder;
    holder.Message(3, info);
    PbWireWriter routing;
    routing.Message(1, holder);
    PbWireWriter head;
    head.Varint(1, 561);
    EXPECT_EQ(DecodeWhole(Whole(head, routing, PbWireWriter(), ""))->platform, c.platform);
  }
}

// Decodes a route with fields the encoder tests above do not write: member details, ID pairs,
// group type and flags. It also settles which source wins when the route and the options both name
// the sender.
TEST(MessageEncoderTest, GroupRouteAsTheServiceSendsIt) {
  PbWireWriter head;
  head.Varint(1, 564);
  head.Varint(8, 9);
  PbWireWriter number_field;
  // The key is in field 1, and the value is in field 3 for a number or field 2 for a string. These
  // tags land in the sender's user profile, in one map for each value type, whereas the member's
  // own custom pair below goes into the group member info.
  number_field.Bytes(1, "Tag_Level");
  number_field.Varint(3, 7);
  PbWireWriter text_field;
  text_field.Bytes(1, "Tag_City");
  text_field.Bytes(2, "Oslo");
  PbWireWriter member_custom;
  member_custom.Bytes(1, "k");
  member_custom.Bytes(2, "v");
  PbWireWriter member;
  member.Varint(1, 1);  // server 1: option 2
  member.Varint(2, 300);
  member.Bytes(3, "card");
  member.Message(4, number_field);
  member.Message(4, text_field);
  member.Message(5, member_custom);
  // Of the three pairs one survives: 20005 with "eve". The pair with ID 9999 and the pair without
  // a user ID are dropped, which is why the map is expected to hold a single entry.
  PbWireWriter good_pair;
  good_pair.Varint(1, 20005);
  good_pair.Bytes(2, "eve");
  PbWireWriter small_pair;
  small_pair.Varint(1, 9999);
  small_pair.Bytes(2, "tiny");
  PbWireWriter empty_pair;
  empty_pair.Varint(1, 20006);
  PbWireWriter route;
  route.Varint(1, kSelfTinyID);
  route.Bytes(5, "nick");
  route.Bytes(11, "face");
  route.Bytes(12, "@QRV#_c");
  route.Message(14, member);
  route.Bytes(15, "me");
  route.Message(16, good_pair);
  route.Message(16, small_pair);
  route.Message(16, empty_pair);
  route.Bytes(17, "Public");
  route.Varint(18, 1);
  route.Varint(19, 1);
  route.Varint(20, 2);
  route.Varint(21, 1);
  route.Bytes(23, "@QRV#_c@TOPIC#_t");
  PbWireWriter routing;
  routing.Message(4, route);
  PbWireWriter revoker;
  revoker.Varint(1, 20007);
  revoker.Bytes(2, "rev");
  revoker.Bytes(3, "spam");
  PbWireWriter options;
  options.Varint(5, 2);
  options.Bytes(11, "ignored");
  options.Bytes(12, "ignored too");
  // This role, 4, goes to the user profile, while the 300 in the member record goes to the group
  // member info. The two must not be mixed up.
  options.Varint(19, 4);
  options.Varint(20, 5);
  options.Message(30, revoker);
  options.Varint(32, 2);

  auto m = DecodeWhole(Whole(head, routing, options, ""));
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(m->sequence, 9u);
  EXPECT_EQ(m->group_id, "@QRV#_c@TOPIC#_t");
  EXPECT_EQ(m->group_type, "Public");
  EXPECT_TRUE(m->is_sequence_continuous);
  EXPECT_TRUE(m->is_xchatroom);
  EXPECT_FALSE(m->is_target_receiver);
  EXPECT_TRUE(m->is_message_sender);
  EXPECT_EQ(m->sender_user_id, "me");
  EXPECT_EQ(m->sender_user_info.user_id, "me");  // the route wins over options 11
  EXPECT_EQ(m->sender_user_info.nick_name, "nick");
  EXPECT_EQ(m->sender_user_info.face_url, "face");
  EXPECT_EQ(m->sender_user_info.role, 4u);
  EXPECT_EQ(m->sender_user_info.level, 5u);
  EXPECT_EQ(m->sender_user_info.custom_info_number.at("Tag_Level"), 7u);
  EXPECT_EQ(m->sender_user_info.custom_info_string.at("Tag_City"), "Oslo");
  const im::GroupMemberInfo& info = m->sender_group_member_info;
  EXPECT_EQ(info.message_receive_option, 2);
  EXPECT_EQ(info.role, 300u);
  EXPECT_EQ(info.name_card, "card");
  EXPECT_EQ(info.custom_info.at("k"), "v");
  // The member info also receives the final group ID, here the topic, and the sender's user ID,
  // nickname and face, none of which the member record contains.
  EXPECT_EQ(info.group_id, "@QRV#_c@TOPIC#_t");
  EXPECT_EQ(info.user_id, "me");
  EXPECT_EQ(info.nick_name, "nick");
  EXPECT_EQ(info.face_url, "face");
  ASSERT_EQ(m->user_id_map.size(), 1u);
  EXPECT_EQ(m->user_id_map.begin()->second, "eve");
  EXPECT_EQ(m->message_status, 6);
  EXPECT_EQ(m->revoker_info.tiny_id, 20007u);
  EXPECT_EQ(m->revoker_info.user_id, "rev");
  // The reason is sent inside the revoker message but is stored on the message itself, not in
  // revoker_info.
  EXPECT_EQ(m->revoke_reason, "spam");
  EXPECT_EQ(m->risk_type_identified, 2u);

  // Without field 20 the topic stays the community's.
  PbWireWriter plain;
  plain.Bytes(12, "@QRV#_c");
  plain.Bytes(23, "@QRV#_c@TOPIC#_t");
  PbWireWriter plain_routing;
  plain_routing.Message(4, plain);
  EXPECT_EQ(DecodeWhole(Whole(head, plain_routing, PbWireWriter(), ""))->group_id, "@QRV#_c");
}

TEST(MessageEncoderTest, StatusAndStoreFlagFromOptions) {
  struct Case {
    int status_field;  // -1 absent
    int store_field;   // -1 absent
    uint32_t sub_type;
    int32_t status;
    uint32_t storable;
  };
  // Options field 5 sets the status: 1 gives 4 and 2 gives 6, while an absent or unknown value
  // such as 7 gives 2. For storing, options field 2 overrides the sub-type when present: 94 alone
  // means not stored, 94 with a 1 means stored, and 6 with a 0 means not stored.
  const Case cases[] = {
      {-1, -1, 6, 2, 1}, {1, -1, 6, 4, 1}, {2, -1, 6, 6, 1}, {7, -1, 6, 2, 1},
      {-1, -1, 94, 2, 0}, {-1, 1, 94, 2, 1}, {-1, 0, 6, 2, 0},
  };
  for (const Case& c : cases) {
    PbWireWriter head;
    head.Varint(1, 564);
    head.Varint(2, c.sub_type);
    PbWireWriter options;
    if (c.store_field >= 0) options.Varint(2, static_cast<uint32_t>(c.store_field));
    if (c.status_field >= 0) options.Varint(5, static_cast<uint32_t>(c.status_field));
    // Written in each row, so the options message is never empty, even in the rows where both
    // tested fields are absent.
    options.Varint(10, 2);
    auto m = DecodeWhole(Whole(head, PbWireWriter(), options, ""));
    EXPECT_EQ(m->message_status, c.status);
    EXPECT_EQ(m->storable, c.storable);
  }
}

// A null input gives a null result, but damaged bytes still give a message object. A caller that
// wants to notice damage cannot rely on a null check and has to look at the content, such as
// message_type being 0.
TEST(MessageEncoderTest, NullAndDamagedInput) {
  EXPECT_EQ(NewEncoder()->DecodeWholeMessage(nullptr), nullptr);
  // A malformed envelope reads as absent: an empty message, status 2.
  PbWireWriter whole;
  whole.Bytes(1, std::string("\x0a\x05\x08", 3));
  auto m = DecodeWhole(whole.bytes());
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(m->message_type, 0);
  EXPECT_EQ(m->message_status, 2);
  EXPECT_TRUE(m->message_elements.empty());
}

}  // namespace
