/*
 * Checks messages, their keys and their elements: unique IDs, key equality and order, deep copies,
 * and the short, brief and full texts. The key tests mostly start from one sample key and vary
 * single fields. A Message owns its elements through unique_ptr to the base class, so the tests
 * fill an element under its concrete type, move it in, and cast it back when they need to look
 * inside. The text tests compare complete strings where the format is short, and search for
 * fragments where only one part matters.
 */
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/model/element/custom_element.h"
#include "core/model/element/face_element.h"
#include "core/model/element/location_element.h"
#include "core/model/element/relay_element.h"
#include "core/model/element/text_element.h"
#include "core/model/media_element/file_element.h"
#include "core/model/media_element/image_element.h"
#include "core/model/media_element/sound_element.h"
#include "core/model/media_element/video_element.h"
#include "core/model/message/message.h"
#include "core/model/message/message_key.h"
#include "core/model/message/message_locator.h"

namespace im {
namespace {

// Supplies a key with both forms of the sender's ID, so a test can remove either one and still
// have a sender. The receiver's tiny ID, the group and the sender flag keep their initial values,
// which the expected text shows as 0, empty and true.
MessageKey SampleKey() {
  MessageKey key;
  key.message_type = 1;
  key.sender_user_id = "u1";
  key.sender_tiny_id = 12;
  key.receiver_user_id = "u2";
  key.client_time = 1700;
  key.server_time = 1701;
  key.sequence = 5;
  key.random = 42;
  return key;
}

TEST(MessageKeyTest, TextUniqueIdAndValidity) {
  MessageKey key = SampleKey();
  EXPECT_EQ(key.ToString(),
            "message_type:c2c|is_message_sender:true|sender_user_id:u1|sender_tiny_id:12|"
            "receiver_user_id:u2|receiver_tiny_id:0|group_id:|client_time:1700|server_time:1701|"
            "sequence:5|random:42");
  // The ID joins sender, client_time and random with dashes. Server time 1701 and sequence 5 are
  // not part of it, so the ID does not change when those two do.
  EXPECT_EQ(key.GetMessageUniqueID(), "12-1700-42");
  // A tiny ID of 0 counts as missing, and the user ID "u1" takes its place at the front. The key
  // remains valid on the user ID alone.
  key.sender_tiny_id = 0;
  EXPECT_EQ(key.GetMessageUniqueID(), "u1-1700-42");
  EXPECT_TRUE(key.IsValid());
  // Clearing client_time is enough to make this key invalid, although server_time, sequence and
  // random are still set.
  key.client_time = 0;
  EXPECT_FALSE(key.IsValid());
  EXPECT_FALSE(MessageKey().IsValid());
  EXPECT_TRUE(MessageKey().is_message_sender);
}

// The ID is written into a buffer sized ahead: the widest numbers and a long
// user ID fill it exactly as the string form does.
TEST(MessageKeyTest, UniqueIdFitsItsCapacityAtTheWidestNumbers) {
  // This is the largest 64-bit value and has 20 digits, the longest a number in the ID can get.
  constexpr uint64_t kMax = 18446744073709551615u;
  const std::string long_id(70, 'u');
  struct Case {
    std::string user_id;
    uint64_t tiny_id;
    std::string expected;
  };
  // Expected lengths are 20+1+20+1+20 = 62, then 70+1+20+1+20 = 112, then 0+1+20+1+20 = 42. The
  // first row gives a two-letter user ID together with the widest tiny ID: the capacity is
  // computed from the user ID alone, so it must leave room for 20 digits even when the user ID is
  // shorter. The last row has no sender in either form, and the ID then begins with a dash.
  const Case cases[] = {
      {"u1", kMax, "18446744073709551615-18446744073709551615-18446744073709551615"},
      {long_id, 0, long_id + "-18446744073709551615-18446744073709551615"},
      {"", 0, "-18446744073709551615-18446744073709551615"},
  };
  for (const auto& c : cases) {
    // The buffer is filled with a character that occurs in none of the IDs, so a position that was
    // counted but not written would show up in the comparison.
    std::string buffer(MessageKey::UniqueIDCapacity(c.user_id), '#');
    // WriteUniqueID returns the number of characters used. Resizing to it drops unused capacity,
    // and the count must not include a terminator or the comparison would fail.
    buffer.resize(MessageKey::WriteUniqueID(c.user_id, c.tiny_id, kMax, kMax, buffer.data()));
    EXPECT_EQ(buffer, c.expected);
    MessageKey key;
    key.sender_user_id = c.user_id;
    key.sender_tiny_id = c.tiny_id;
    key.client_time = kMax;
    key.random = kMax;
    // The string form has to give the same result from the same four values, so that IDs built
    // either way can be compared with each other.
    EXPECT_EQ(key.GetMessageUniqueID(), c.expected);
  }
}

// == and < must agree: keys equal under == are exactly the keys that neither
// orders before the other, and < is a strict weak ordering.
TEST(MessageKeyTest, EqualityMatchesOrderEquivalence) {
  // The positions matter further down: 0 is the sample, 1 has the lower sequence and 2 has the
  // higher random. Insert new variations after these.
  std::vector<MessageKey> keys;
  keys.push_back(SampleKey());
  // Works on a fresh copy of the sample, so the changes do not add up from one call to the next.
  auto vary = [&](auto change) {
    MessageKey k = SampleKey();
    change(k);
    keys.push_back(k);
  };
  vary([](MessageKey& k) { k.sequence = 4; });
  vary([](MessageKey& k) { k.random = 43; });
  vary([](MessageKey& k) { k.sender_user_id = "other"; });
  vary([](MessageKey& k) { k.sender_tiny_id = 99; });
  vary([](MessageKey& k) { k.receiver_user_id = "u3"; });
  vary([](MessageKey& k) { k.receiver_tiny_id = 7; });
  vary([](MessageKey& k) { k.group_id = "g"; });
  vary([](MessageKey& k) { k.message_type = 2; });
  vary([](MessageKey& k) { k.client_time = 1; });
  vary([](MessageKey& k) { k.server_time = 1; });
  vary([](MessageKey& k) { k.is_message_sender = false; });
  // Changes three fields in opposing directions: sequence and random go down while group_id goes
  // up. A comparison that mixed up the priority of its fields would be more likely to break
  // transitivity here than with single changes.
  vary([](MessageKey& k) { k.sequence = 4; k.random = 1; k.group_id = "z"; });

  for (const MessageKey& a : keys) {
    // A strict ordering must not place a key before itself.
    EXPECT_FALSE(a < a);
    for (const MessageKey& b : keys) {
      bool equivalent = !(a < b) && !(b < a);
      // The test does not say which variations count as equal, only that both operators give the
      // same verdict. If they disagreed, an ordered container and a search by == would treat the
      // same pair differently.
      EXPECT_EQ(a == b, equivalent) << a.ToString() << "\n" << b.ToString();
      EXPECT_NE(a == b, a != b);
      // Transitivity is tried on all 13 x 13 x 13 = 2197 triples, which is cheap at this size.
      // Each key added to the list makes the loop grow with the cube.
      for (const MessageKey& c : keys) {
        if (a < b && b < c) { EXPECT_TRUE(a < c); }
      }
    }
  }
  // Either form of the sender's ID may be missing on one side.
  MessageKey by_tiny_id = SampleKey();
  // One key now has only the tiny ID 12 and the other only the user ID "u1". They have no sender
  // field in common and must still be equal, so a missing form is not held against a match.
  by_tiny_id.sender_user_id.clear();
  MessageKey by_user_id = SampleKey();
  by_user_id.sender_tiny_id = 0;
  EXPECT_TRUE(by_tiny_id == by_user_id);
  // The order decides by sequence first, then random.
  EXPECT_FALSE(keys[2] < keys[1]);
  // Both sequences are 5, so random decides: 42 comes before 43.
  EXPECT_TRUE(keys[0] < keys[2]);
  // Sequence 4 comes before 5, and random, being the same in both keys, has no say.
  EXPECT_TRUE(keys[1] < keys[0]);
}

// A locator has a single conversation ID, and its place in the key depends on type and direction.
// For type 2 it is the group. For type 1 it is the other party: the receiver of a message that was
// sent, or the sender of one that was received. The other two fields must stay empty.
TEST(MessageKeyTest, LocatorToKey) {
  struct Case {
    int32_t type;
    bool is_sender;
    const char* group_id;
    const char* receiver;
    const char* sender;
  } cases[] = {
      {2, true, "id", "", ""},
      {1, true, "", "id", ""},
      {1, false, "", "", "id"},
  };
  for (const Case& c : cases) {
    MessageLocator locator;
    locator.conversation_type = c.type;
    locator.conversation_id = "id";
    locator.is_message_sender = c.is_sender;
    locator.server_time = 3;
    locator.sequence = 4;
    locator.random = 5;
    MessageKey key = locator.ToMessageKey();
    EXPECT_EQ(key.message_type, c.type);
    EXPECT_EQ(key.group_id, c.group_id);
    EXPECT_EQ(key.receiver_user_id, c.receiver);
    EXPECT_EQ(key.sender_user_id, c.sender);
    EXPECT_EQ(key.server_time, 3u);
    EXPECT_EQ(key.sequence, 4u);
    EXPECT_EQ(key.random, 5u);
    // The locator is given no client time, so the key's stays at 0.
    EXPECT_EQ(key.client_time, 0u);
  }
}

TEST(MessageTest, Defaults) {
  Message message;
  // Being online-only is expressed through storable: a new message has 1, and SetOnlineOnly(true)
  // turns it to 0. Code that writes storable directly changes this answer too.
  EXPECT_FALSE(message.IsOnlineOnly());
  EXPECT_EQ(message.storable, 1u);
  EXPECT_EQ(message.message_priority, 2);
  EXPECT_TRUE(message.is_message_sender);
  EXPECT_TRUE(message.is_target_receiver);
  // Starting at -1 keeps "no count yet" distinct from a real count of zero unread.
  EXPECT_EQ(message.receipt_unread_count, -1);
  message.SetOnlineOnly(true);
  EXPECT_TRUE(message.IsOnlineOnly());
  EXPECT_EQ(message.storable, 0u);
  message.message_sub_type = 103;
  EXPECT_TRUE(message.IsBroadcastMessage());
  // The value 1 is not yet a risk message, only 2 is, so a test for non-zero would give the wrong
  // answer.
  message.risk_type_identified = 1;
  EXPECT_FALSE(message.IsIdentifiedAsRiskMessage());
  message.risk_type_identified = 2;
  EXPECT_TRUE(message.IsIdentifiedAsRiskMessage());
}

TEST(MessageTest, UniqueIdOfImportedMessageUsesUserId) {
  Message message;
  message.sender_user_id = "alice";
  message.sender_tiny_id = 10001;
  message.client_time = 5;
  message.random = 7;
  EXPECT_EQ(message.GetMessageUniqueID(), "10001-5-7");
  // Status 5 switches the ID from the tiny ID to the user ID, so the same message changes from
  // "10001-5-7" to "alice-5-7". An ID stored before the status changed will no longer match.
  message.message_status = 5;
  EXPECT_EQ(message.GetMessageUniqueID(), "alice-5-7");
  // The key itself keeps the tiny ID.
  EXPECT_EQ(message.GetMessageKey().sender_tiny_id, 10001u);
}

TEST(MessageTest, ElementTypesAndDescriptions) {
  struct Case {
    std::vector<int32_t> kinds;
    // Kind k sets bit k-1. Kinds 1 and 10 give 0x1 + 0x200 = 0x201, and 2 to 7 give 0x2 + 0x4 +
    // 0x8 + 0x10 + 0x20 + 0x40 = 0x7e. Kinds 8, 9, 16, 17 and 24 add nothing to the mask.
    uint32_t mask;
  } cases[] = {
      {{1, 8, 10}, 0x201},
      {{9}, 0},
      {{2, 3, 4, 5, 6, 7}, 0x7e},
      {{16, 17, 24}, 0},
  };
  for (const Case& c : cases) {
    Message message;
    for (int32_t kind : c.kinds) {
      // A bare base element with its type set by hand is enough, because the mask depends on
      // element_type and not on the C++ class.
      auto element = std::make_unique<MessageBaseElement>();
      element->element_type = kind;
      message.message_elements.push_back(std::move(element));
    }
    EXPECT_EQ(message.GetElementTypes(), c.mask);
  }

  Message message;
  EXPECT_EQ(message.GetElementDescriptions(), "");
  auto text = std::make_unique<TextElement>();
  text->content = "hello";
  message.message_elements.push_back(std::move(text));
  // An image without data has an empty description. It must add neither text nor a second space
  // between its neighbours.
  message.message_elements.push_back(std::make_unique<ImageElement>());
  auto file = std::make_unique<FileElement>();
  // No file name is set, so the description falls back to the last part of the path. A space goes
  // in front of each description that is not empty, which is why the joined text starts with one.
  file->file_path = "/tmp/x/report.pdf";
  message.message_elements.push_back(std::move(file));
  EXPECT_EQ(message.GetElementDescriptions(), " hello report.pdf");
}

TEST(MessageTest, CloneIsDeepAndKeepsUnknownKinds) {
  Message source;
  source.sender_user_id = "alice";
  source.sender_user_info.remark = "Al";
  source.user_id_map.emplace(1, "a");
  auto text = std::make_unique<TextElement>();
  text->content = "hi";
  source.message_elements.push_back(std::move(text));
  // Kind 99 belongs to no concrete class. Cloning has to carry such an element over as it is,
  // otherwise later elements would move to a different index.
  auto unknown = std::make_unique<MessageBaseElement>();
  unknown->element_type = 99;
  source.message_elements.push_back(std::move(unknown));
  auto relay = std::make_unique<RelayElement>();
  // The relay holds a complete message of its own, so the copy must go down a second level.
  auto inner = std::make_unique<Message>();
  inner->sender_user_id = "bob";
  relay->message_list.push_back(std::move(inner));
  source.message_elements.push_back(std::move(relay));

  std::unique_ptr<Message> copy = source.Clone();
  // Stops the test here if an element was lost, since the lines below index into the list.
  ASSERT_EQ(copy->message_elements.size(), 3u);
  EXPECT_EQ(copy->message_elements[1]->element_type, 99);
  EXPECT_EQ(copy->sender_user_info.remark, "Al");
  EXPECT_EQ(copy->user_id_map.size(), 1u);
  for (size_t i = 0; i < 3; ++i) {
    // Different addresses show that the elements were duplicated and not shared between the two
    // messages.
    EXPECT_NE(copy->message_elements[i].get(), source.message_elements[i].get());
  }
  // The cast has no run-time check and relies on the order in which the elements were added: text
  // at 0, relay at 2.
  static_cast<TextElement*>(copy->message_elements[0].get())->content = "changed";
  EXPECT_EQ(static_cast<TextElement*>(source.message_elements[0].get())->content, "hi");
  auto* copied_relay = static_cast<RelayElement*>(copy->message_elements[2].get());
  auto* source_relay = static_cast<RelayElement*>(source.message_elements[2].get());
  ASSERT_EQ(copied_relay->message_list.size(), 1u);
  EXPECT_NE(copied_relay->message_list[0].get(), source_relay->message_list[0].get());
  // Destroys the copy with its nested message, then reads the source. If the two shared the inner
  // message, this read would reach freed memory. From here on copied_relay dangles, so only
  // source_relay may be used.
  copy.reset();
  EXPECT_EQ(source_relay->message_list[0]->sender_user_id, "bob");
}

TEST(MessageTest, RelayCopyAssignmentReplacesBundle) {
  RelayElement a;
  a.title = "A";
  // The target already holds one message, so the result shows whether assignment replaces or
  // appends: two messages are right, three would mean appending.
  a.message_list.push_back(std::make_unique<Message>());
  RelayElement b;
  b.message_list.push_back(std::make_unique<Message>());
  b.message_list.push_back(std::make_unique<Message>());
  b.message_list[0]->sequence = 9;
  a = b;
  ASSERT_EQ(a.message_list.size(), 2u);
  EXPECT_EQ(a.message_list[0]->sequence, 9u);
  EXPECT_NE(a.message_list[0].get(), b.message_list[0].get());
  // The reference makes both sides of the assignment the same object. An assignment that emptied
  // its target before copying would lose both messages here.
  const RelayElement& self = a;
  a = self;
  EXPECT_EQ(a.message_list.size(), 2u);
}

TEST(MessageTest, BriefTexts) {
  Message c2c;
  c2c.message_type = 1;
  c2c.sender_user_id = "alice";
  c2c.receiver_user_id = "bob";
  c2c.client_time = 100;
  c2c.server_time = 101;
  c2c.sequence = 7;
  c2c.random = 9;
  c2c.message_status = 2;
  c2c.platform = 3;
  // The group type is filled but missing from the expected text, since a c2c message prints its
  // receiver in place of the group fields.
  c2c.group_type = "Public";
  auto text = std::make_unique<TextElement>();
  // The element line shows only the length of the content, so the words of a message stay out of
  // the log.
  text->content = "hi";
  c2c.message_elements.push_back(std::move(text));
  EXPECT_EQ(c2c.ToBriefString(),
            "message_type:c2c|message_sub_type:0x0\nsender_user_id:alice|receiver_user_id:bob\n"
            "client_time:100|server_time:101|sequence:7|random:9\n"
            "message_status:success|IsOnlineOnly:false|platform:iOS\n"
            "message_elements:\n[text] content size:2\n");

  Message group;
  group.message_type = 2;
  // The sub type is printed in hexadecimal, so 103 appears as 0x67.
  group.message_sub_type = 103;
  group.sender_user_id = "alice";
  group.group_id = "g1";
  group.group_type = "Public";
  group.is_message_sender = false;
  // The receive time, target list, three flags and mentions appear here because they are set; the
  // c2c text above has none of them. A field added to the brief text in this way leaves ordinary
  // messages unchanged.
  group.receive_time = 555;
  group.target_group_member_user_id_list = {"a", "b"};
  group.need_read_receipt = true;
  group.excluded_from_unread_count = true;
  group.excluded_from_content_moderation = true;
  MessageGroupAtInfo at_user;
  at_user.user_id = "x";
  MessageGroupAtInfo at_all;
  // With is_at_all set the entry prints as "@All"; otherwise the user ID is used, as in "@x".
  at_all.is_at_all = true;
  group.group_at_info_list = {at_user, at_all};
  EXPECT_EQ(group.ToBriefString(),
            "message_type:group|message_sub_type:0x67\nsender_user_id:alice|group_id:g1|"
            "group_type:Public|target_group_member_user_id_list:<a,b>|receive_time:555|"
            "excluded_from_unread_count:true|excluded_from_content_moderation:true|"
            "need_read_receipt:true|group_at_info_list:<@x, @All>\n"
            "client_time:0|server_time:0|sequence:0|random:0\n"
            "message_status:unknown|IsOnlineOnly:false|platform:Other\nmessage_elements:\n");
}

TEST(MessageTest, FullText) {
  Message message;
  // An untouched message has an unknown type and prints the group line, with no receiver line. It
  // ends with a line break after the last field.
  EXPECT_EQ(message.ToString(),
            "message_type:unknown|message_sub_type:0x0\n"
            "sender_user_info|sender_user_id:|nick_name:|face_url:\n"
            "sender_group_member_info|user_id:|nick_name:|name_card:\n"
            "group_id:|group_type:\n"
            "client_time:0\nserver_time:0\nsequence:0\nrandom:0\n"
            "excluded_from_unread_count:0\nexcluded_from_last_message:0\n"
            "excluded_from_content_moderation:0\n"
            "message_status:unknown\nmessage_priority:normal\nIsOnlineOnly:false\n"
            "IsBroadcastMessage:false\nhas_offline_push_info:false\n"
            "is_message_sender:true|is_peer_read:false|receipt_peer_read:false|is_self_read:false\n"
            "local_custom_number:0|local_custom_string:\nplatform:Other\nmessage_elements:\n"
            "has_been_modified:false\nis_sequence_continuous:false\nis_xchatroom:false\n"
            "is_target_receiver:true\nrisk_type_identified:0\n");

  // Type 1 brings in the receiver line, which the default text above does not have.
  message.message_type = 1;
  message.receiver_user_id = "bob";
  // The push details follow on the same line once this flag is true. While it is false they are
  // left out, whatever offline_push_info contains.
  message.has_offline_push_info = true;
  message.offline_push_info.title = "T";
  std::string text = message.ToString();
  // The line breaks at both ends make this match a complete line and not part of a longer field.
  EXPECT_NE(text.find("\nreceiver_user_id:bob\n"), std::string::npos);
  // The fragment stops at the opening bracket, so the contents of apns_config are not pinned here.
  EXPECT_NE(text.find("\nhas_offline_push_info:true|title:T|description:|extension:|"
                      "sound_file_path:|push_flag:default|apns_config:<"),
            std::string::npos);
}

TEST(ElementTest, Descriptions) {
  FileElement file;
  // A given file name wins over the path. Without one, the part after the last slash is used, so
  // "a/b/c.txt" gives "c.txt". A path with no slash gives an empty description.
  struct Case {
    const char* name;
    const char* path;
    const char* description;
  } file_cases[] = {
      {"", "a/b/c.txt", "c.txt"},
      {"", "c.txt", ""},
      {"shown.doc", "a/b/c.txt", "shown.doc"},
  };
  for (const Case& c : file_cases) {
    file.file_name = c.name;
    file.file_path = c.path;
    EXPECT_EQ(file.GetDescription(), c.description);
  }

  LocationElement location;
  // Coordinates are printed with six decimals, so 22.5 becomes "22.500000" and 114 becomes
  // "114.000000".
  location.latitude = 22.5;
  location.longitude = 114;
  location.description = "harbour";
  EXPECT_EQ(location.GetDescription(), "22.500000 114.000000 harbour");
  EXPECT_EQ(location.ToString(),
            "[location] latitude:22.500000\n           longitude:114.000000\n"
            "           description:harbour");

  RelayElement relay;
  relay.title = "T";
  // The description joins the title and the abstracts with spaces, while the log text shows only
  // the title and ends in a line break.
  relay.abstract_list = {"A", "B"};
  EXPECT_EQ(relay.GetDescription(), "T A B");
  EXPECT_EQ(relay.ToString(), "[relay] title:T\n");

  CustomElement custom;
  custom.description = "d";
  EXPECT_EQ(custom.GetDescription(), "d");
  EXPECT_EQ(ImageElement().GetDescription(), "");
  EXPECT_EQ(FaceElement().GetDescription(), "");
}

TEST(ElementTest, KindsAndTexts) {
  // Pairs each class with the number its constructor must set. These numbers also feed the
  // message's type mask, so a class with the wrong one would be counted as another kind.
  const std::pair<std::unique_ptr<MessageBaseElement>, int32_t> kinds[] = {
      {std::make_unique<TextElement>(), 1},   {std::make_unique<CustomElement>(), 2},
      {std::make_unique<ImageElement>(), 3},  {std::make_unique<SoundElement>(), 4},
      {std::make_unique<VideoElement>(), 5},  {std::make_unique<FileElement>(), 6},
      {std::make_unique<LocationElement>(), 7}, {std::make_unique<FaceElement>(), 8},
      {std::make_unique<RelayElement>(), 10},
  };
  // The pairs own their elements through unique_ptr, so they can only be bound by reference, not
  // copied.
  for (const auto& [element, kind] : kinds) {
    EXPECT_EQ(element->element_type, kind);
    // The clone is made through the base pointer, so a class that fails to carry its kind over
    // shows up here.
    EXPECT_EQ(element->Clone()->element_type, kind);
  }

  ImageElement image;
  // Searching backwards from position 0 can only match at the very start, so a result of 0 means
  // the text begins with this fragment.
  EXPECT_EQ(image.ToString().rfind("[image] format:unknown\n        compress_type:unknown\n", 0), 0u);
  image.format = 3;
  // Zero is a real choice, "origin". The initial value, printed as "unknown" above, must therefore
  // be something other than 0.
  image.compress_type = 0;
  image.origin_image_file_size = 2048;
  std::string text = image.ToString();
  EXPECT_NE(text.find("format:png\n        compress_type:origin\n"), std::string::npos);
  EXPECT_NE(text.find("        origin_image_file_size:2048 bytes\n"), std::string::npos);
  // Eight spaces and the 20 characters of the last field make 28. The text has to end there,
  // without a line break.
  EXPECT_EQ(text.substr(text.size() - 28), "        large_image_height:0");

  SoundElement sound;
  sound.uuid = "s1";
  sound.duration = 3;
  sound.business_id = 2;
  // The label stands before the first URL only, and each URL ends with a line break.
  sound.sound_download_url = {"http://a", "http://b"};
  EXPECT_EQ(sound.ToString(),
            "[sound] uuid:s1\n        file_path:\n        file_size:0 bytes\n        duration:3s\n"
            "        business_id:c2c\n        sound_download_url:http://a\nhttp://b\n");

  VideoElement video;
  video.video_download_url = {"http://v"};
  EXPECT_NE(video.ToString().find("video_download_url:http://v\n        business_id:default\n"),
            std::string::npos);

  FileElement file;
  // With no URLs the text ends in the bare label, without the line break that a URL would bring.
  file.file_uuid = "f";
  EXPECT_EQ(file.ToString(),
            "[file] file_uuid:f\n       file_name:\n       file_path:\n       file_size:0 bytes\n"
            "       business_id:default\n       file_download_url:");

  TextElement secret_text;
  // The 13 characters are reported as a length only, and the same holds for custom data, where
  // "abc" shows as size 3.
  secret_text.content = "private words";
  EXPECT_EQ(secret_text.ToString(), "[text] content size:13");
  CustomElement custom;
  custom.data = "abc";
  EXPECT_EQ(custom.ToString(), "[custom] data size:3|description size:0");
  FaceElement face;
  face.index = 4;
  // Face data is printed as it stands, unlike the content of text and custom elements.
  face.data = "x";
  EXPECT_EQ(face.ToString(), "[face] index:4|data:x");

  // Download URLs carry their signature in the query: the log forms show
  // it only by length.
  ImageElement signed_image;
  // The query "sign=SECRET&im-time-expired=9" has 11 + 1 + 17 = 29 characters. The question mark
  // is kept in the text and not counted, giving "?<query:29 bytes>".
  signed_image.origin_image_url = "http://store/qorm/a?sign=SECRET&im-time-expired=9";
  signed_image.thumb_image_url = "http://store/qorm/t?sign=SECRET";
  signed_image.large_image_url = "http://store/qorm/l?sign=SECRET";
  SoundElement signed_sound;
  signed_sound.sound_download_url = {"http://store/qorm/s?sign=SECRET"};
  VideoElement signed_video;
  signed_video.video_download_url = {"http://store/qorm/v?sign=SECRET"};
  signed_video.snapshot_download_url = {"http://store/qorm/p?sign=SECRET"};
  FileElement signed_file;
  signed_file.file_download_url = {"http://store/qorm/f?sign=SECRET"};
  for (const std::string& text :
       {signed_image.ToString(), signed_sound.ToString(), signed_video.ToString(), signed_file.ToString()}) {
    // Both halves are needed: the first shows that the signature is gone, the second that the
    // address is still there. A text that simply dropped the URLs would pass the first alone.
    EXPECT_EQ(text.find("SECRET"), std::string::npos) << text;
    EXPECT_NE(text.find("http://store/qorm/"), std::string::npos) << text;
  }
  EXPECT_NE(signed_image.ToString().find("origin_image_url:http://store/qorm/a?<query:29 bytes>\n"),
            std::string::npos);
}

}  // namespace
}  // namespace im
