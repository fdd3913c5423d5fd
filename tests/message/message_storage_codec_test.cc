// The blobs of the message table against byte layouts written out by hand
// (field numbers and values visible below), element round trips, the size
// limit, and damaged blobs.
#include "core/message/store/message_storage_codec.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "core/model/element/custom_element.h"
#include "core/model/element/face_element.h"
#include "core/model/element/location_element.h"
#include "core/model/element/relay_element.h"
#include "core/model/element/text_element.h"
#include "core/model/group_element/group_tips_element.h"
#include "core/model/media_element/file_element.h"
#include "core/model/media_element/image_element.h"
#include "core/model/media_element/sound_element.h"
#include "core/model/media_element/video_element.h"
#include "tests/engine/log_lines.h"

namespace {

using StorageCodecBytes = std::vector<uint8_t>;

// Encodes into an empty buffer and expects success. Tests of a refused message call the codec
// directly.
StorageCodecBytes Encode(im::Message* message) {
  StorageCodecBytes out;
  EXPECT_TRUE(MessageStorageCodec().Encode(message, &out));
  return out;
}

// Reads into a fresh message, so whatever the result holds comes from the blob or from the
// defaults.
im::Message Decode(const StorageCodecBytes& blob) {
  im::Message message;
  EXPECT_TRUE(MessageStorageCodec().Decode(blob, &message));
  return message;
}

// The blob of a message with nothing set: every scalar field and both
// profile sub-messages are written, so a stored blob is never empty.
const StorageCodecBytes kDefaultBlob = {
    0x10, 0x00,                                                        // 2 local number 0
    0x1A, 0x00,                                                        // 3 local text ""
    0x22, 0x0A, 0x0A, 0x00, 0x12, 0x00, 0x1A, 0x00, 0x28, 0x00, 0x30, 0x00,  // 4 {1 "", 2 "", 3 "", 5 0, 6 0}
    0x2A, 0x08, 0x0A, 0x00, 0x10, 0x00, 0x1A, 0x00, 0x20, 0x00,        // 5 {1 "", 2 0, 3 "", 4 0}
    0x42, 0x00,                                                        // 8 cloud custom data ""
    0x52, 0x00,                                                        // 10 group type ""
    0x58, 0x00, 0x60, 0x00, 0x68, 0x00,                                // 11, 12, 13: 0
    0x70, 0x00,                                                        // 14 version 0
    0x80, 0x01, 0x00,                                                  // 16 risk type 0
};

// Checks the writer and the reader against the same hand-written bytes. A matching mistake in both
// would survive a round trip, but not this, and blobs already on disk depend on the layout staying
// as it is.
TEST(MessageStorageCodecTest, BlobBytesFollowTheStoredLayout) {
  im::Message empty;
  EXPECT_EQ(Encode(&empty), kDefaultBlob);

  im::Message message;
  auto text = std::make_unique<im::TextElement>();
  text->content = "hi";
  message.message_elements.push_back(std::move(text));
  message.local_custom_number = 7;
  message.is_forward = true;
  // A mention of everyone is an ordinary entry with a reserved user ID of 24 bytes. With two bytes
  // of tag and length and two flags of two bytes each, the entry is 30 bytes long, the 0x1E below.
  im::MessageGroupAtInfo all;
  all.user_id = "__kImSDK_MesssageAtALL__";
  all.is_at_all = true;
  message.group_at_info_list.push_back(all);
  // 10000 is the lowest tiny ID that is stored, written as 0x90 0x4E (16 + 78 * 128). The revoke
  // reason travels in the same sub-message.
  message.revoker_info.tiny_id = 10000;
  message.revoker_info.user_id = "rv";
  message.revoke_reason = "x";
  StorageCodecBytes expected = {0x0A, 0x06, 0x42, 0x04, 0x0A, 0x02, 'h', 'i',  // 1 {8 text {1 "hi"}}
                    0x10, 0x07};                                    // 2 local number 7
  // Offsets 2 to 34 of the default blob skip field 2 and stop before field 13, the two fields that
  // this message changes.
  expected.insert(expected.end(), kDefaultBlob.begin() + 2, kDefaultBlob.begin() + 34);  // 3 to 12 as before
  expected.insert(expected.end(), {0x68, 0x01});                                         // 13 forward 1
  expected.insert(expected.end(), {0x70, 0x00});                                         // 14
  expected.insert(expected.end(), {0x7A, 0x0A, 0x08, 0x90, 0x4E, 0x12, 0x02, 'r', 'v', 0x1A, 0x01, 'x'});
  // 15 revoker {1 10000, 2 "rv", 3 "x"}
  expected.insert(expected.end(), {0x80, 0x01, 0x00});  // 16
  // 7 mention {1 user ID, 2 0, 3 1} sits between 5 and 8.
  StorageCodecBytes mention = {0x3A, 0x1E, 0x0A, 0x18};
  mention.insert(mention.end(), all.user_id.begin(), all.user_id.end());
  mention.insert(mention.end(), {0x10, 0x00, 0x18, 0x01});
  // Fields 1 to 5 take 8 + 2 + 2 + 12 + 10 = 34 bytes. They are written in ascending order, so the
  // mention goes in at that offset and pushes the later fields back.
  const size_t after_field5 = 2 + 6 + 2 + 2 + 12 + 10;  // 1, 2, 3, 4, 5
  expected.insert(expected.begin() + static_cast<long>(after_field5), mention.begin(), mention.end());
  EXPECT_EQ(Encode(&message), expected);

  // Reads the hand-written bytes, not the encoder's output, so the decoder is tested on its own.
  im::Message back = Decode(expected);
  ASSERT_EQ(back.message_elements.size(), 1u);
  EXPECT_EQ(static_cast<im::TextElement*>(back.message_elements[0].get())->content, "hi");
  EXPECT_EQ(back.local_custom_number, 7);
  EXPECT_TRUE(back.is_forward);
  ASSERT_EQ(back.group_at_info_list.size(), 1u);
  EXPECT_TRUE(back.group_at_info_list[0].is_at_all);
  EXPECT_EQ(back.group_at_info_list[0].user_id, all.user_id);
  EXPECT_EQ(back.revoker_info.tiny_id, 10000u);
  EXPECT_EQ(back.revoke_reason, "x");
  // Decoding sets this flag on success. A failed decode leaves it alone, as the damaged blobs
  // below show.
  EXPECT_EQ(back.storable, 1u);
}

// Two optional fields: both are left out completely when they do not apply, unlike the scalars
// that are written even when they are 0.
TEST(MessageStorageCodecTest, RevokerBelowTheTinyIDRangeIsNotStoredAndOfflinePushOnlyWhenSet) {
  im::Message message;
  // One below the lowest valid ID, so field 15 is missing and the blob equals that of an empty
  // message.
  message.revoker_info.tiny_id = 9999;
  EXPECT_EQ(Encode(&message), kDefaultBlob);
  // The flag, not the content, decides whether push info is written. Of the two texts set here the
  // description survives and the title is dropped.
  message.has_offline_push_info = true;
  message.offline_push_info.description = "d";
  message.offline_push_info.title = "not kept";
  im::Message back = Decode(Encode(&message));
  EXPECT_TRUE(back.has_offline_push_info);
  EXPECT_EQ(back.offline_push_info.description, "d");
  EXPECT_EQ(back.offline_push_info.title, "");
  EXPECT_FALSE(Decode(kDefaultBlob).has_offline_push_info);
}

// One row per element kind: make builds the element to store, check looks at the one read back.
// The check casts to its own type without asking, so it fits only the element its row has built.
struct StoredElementCase {
  const char* name;
  std::function<std::unique_ptr<im::MessageBaseElement>()> make;
  std::function<void(const im::MessageBaseElement&)> check;
};

// Sends each kind through Encode and Decode. Where the result differs from the input, the row
// shows what the stored form drops, merges or fills in.
TEST(MessageStorageCodecTest, EveryStoredElementKindRoundTrips) {
  const std::vector<StoredElementCase> cases = {
      {"text",
       [] {
         auto e = std::make_unique<im::TextElement>();
         e->content = "hello";
         return e;
       },
       [](const im::MessageBaseElement& e) { EXPECT_EQ(static_cast<const im::TextElement&>(e).content, "hello"); }},
      {"custom",
       [] {
         auto e = std::make_unique<im::CustomElement>();
         // The explicit length keeps both bytes. Built from a plain C string the data would end at
         // the leading zero, and the test would not show that binary content survives.
         e->data = std::string("\0\1", 2);
         e->description = "d";
         e->extension = "x";
         e->extra_text = "t";
         return e;
       },
       [](const im::MessageBaseElement& e) {
         auto& c = static_cast<const im::CustomElement&>(e);
         EXPECT_EQ(c.data, std::string("\0\1", 2));
         EXPECT_EQ(c.description + c.extension + c.extra_text, "dxt");
       }},
      {"image",
       [] {
         auto e = std::make_unique<im::ImageElement>();
         e->origin_image_uuid = "uuid";
         // This value is lost on purpose: the stored form has room for a single UUID, and the one
         // of the original image wins.
         e->thumb_image_uuid = "other";
         e->origin_image_width = 1000;
         e->large_image_file_size = 0x80000000u;  // written as a negative int32
         e->format = 3;
         e->origin_image_file_path = "a/b/c.png";
         e->thumb_image_url = "http://t";
         return e;
       },
       [](const im::MessageBaseElement& e) {
         auto& i = static_cast<const im::ImageElement&>(e);
         EXPECT_EQ(i.thumb_image_uuid, "uuid");  // one UUID for all three sizes
         EXPECT_EQ(i.large_image_uuid, "uuid");
         EXPECT_EQ(i.origin_image_width, 1000u);
         EXPECT_EQ(i.large_image_file_size, 0x80000000u);
         EXPECT_EQ(i.format, 3);
         EXPECT_EQ(i.extra_text, "c.png");  // the file name, taken from the path
         EXPECT_EQ(i.thumb_image_url, "http://t");
       }},
      {"sound",
       [] {
         auto e = std::make_unique<im::SoundElement>();
         e->uuid = "s";
         e->duration = 9;
         // The position of a URL in the list has to survive, so the empty one in the middle may
         // not be skipped.
         e->sound_download_url = {"u1", "", "u3"};
         return e;
       },
       [](const im::MessageBaseElement& e) {
         auto& s = static_cast<const im::SoundElement&>(e);
         EXPECT_EQ(s.uuid, "s");
         EXPECT_EQ(s.duration, 9u);
         EXPECT_EQ(s.sound_download_url, (std::vector<std::string>{"u1", "", "u3"}));  // empty entries kept
       }},
      {"video",
       [] {
         auto e = std::make_unique<im::VideoElement>();
         e->video_uuid = "v";
         e->snapshot_width = 640;
         // The path is reduced to its last part, which comes back as the extra text, "clip.mp4".
         e->video_file_path = "/tmp/clip.mp4";
         // The two URL lists of a video are kept apart, one entry here and two below, so mixing
         // them up would show in the sizes.
         e->video_download_url = {"v1"};
         e->snapshot_download_url = {"s1", "s2"};
         return e;
       },
       [](const im::MessageBaseElement& e) {
         auto& v = static_cast<const im::VideoElement&>(e);
         EXPECT_EQ(v.video_uuid, "v");
         EXPECT_EQ(v.snapshot_width, 640u);
         EXPECT_EQ(v.extra_text, "clip.mp4");
         EXPECT_EQ(v.video_download_url, (std::vector<std::string>{"v1"}));
         EXPECT_EQ(v.snapshot_download_url.size(), 2u);
       }},
      {"file",
       [] {
         auto e = std::make_unique<im::FileElement>();
         e->file_name = "f.txt";
         // As an int32 this is -16, and the varint then carries a 64-bit value whose upper half is
         // all ones. The reader has to keep the low 32 bits to get 0xFFFFFFF0 back.
         e->file_size = 0xFFFFFFF0u;  // sign-extended on write, cut back on read
         return e;
       },
       [](const im::MessageBaseElement& e) {
         auto& f = static_cast<const im::FileElement&>(e);
         EXPECT_EQ(f.file_name, "f.txt");
         EXPECT_EQ(f.file_size, 0xFFFFFFF0u);
       }},
      {"location",
       [] {
         auto e = std::make_unique<im::LocationElement>();
         e->description = "here";
         // Both coordinates have exact binary forms, so the check can compare doubles for
         // equality. The negative latitude covers the sign.
         e->longitude = 113.5;
         e->latitude = -22.25;
         return e;
       },
       [](const im::MessageBaseElement& e) {
         auto& l = static_cast<const im::LocationElement&>(e);
         EXPECT_EQ(l.description, "here");
         EXPECT_EQ(l.longitude, 113.5);
         EXPECT_EQ(l.latitude, -22.25);
       }},
      {"face",
       [] {
         auto e = std::make_unique<im::FaceElement>();
         // The index is signed, and -1 must not come back as a large positive number.
         e->index = -1;
         e->data = "smile";
         return e;
       },
       [](const im::MessageBaseElement& e) {
         auto& f = static_cast<const im::FaceElement&>(e);
         EXPECT_EQ(f.index, -1);
         EXPECT_EQ(f.data, "smile");
       }},
      {"merger",
       [] {
         auto e = std::make_unique<im::RelayElement>();
         e->title = "chat";
         e->abstract_list = {"a: hi", "b: yo"};
         e->relay_pb_key = "key";
         e->message_number = 2;
         e->layer_over_limit = true;
         // The merged messages themselves stay out of the blob. After reading, only the title, the
         // abstracts, the key and the count describe them, and the list is empty.
         e->message_list.push_back(std::make_unique<im::Message>());  // never stored
         return e;
       },
       [](const im::MessageBaseElement& e) {
         auto& r = static_cast<const im::RelayElement&>(e);
         EXPECT_EQ(r.title, "chat");
         EXPECT_EQ(r.abstract_list.size(), 2u);
         EXPECT_EQ(r.relay_pb_key, "key");
         EXPECT_EQ(r.message_number, 2u);
         EXPECT_TRUE(r.layer_over_limit);
         EXPECT_TRUE(r.message_list.empty());
       }},
      {"group tips",
       [] {
         auto e = std::make_unique<im::GroupTipsElement>();
         e->group_tips_type = 1;
         e->group_id = "g";
         // Only the member record is filled in, not the list of target user IDs. The reader has to
         // rebuild that list from the records.
         im::GroupMemberInfo target;
         target.user_id = "t1";
         target.nick_name = "Tee";
         target.role = 300;
         e->target_member_info_list.push_back(target);
         // Set in the member record alone. The reader also copies the user ID into
         // operator_user_info, which the check reads.
         e->operator_member_info.user_id = "op";
         e->operator_member_info.nick_name = "Op";
         im::GroupInfoChangeItem name;
         name.change_type = 1;
         name.value = "new name";
         im::GroupInfoChangeItem custom;
         custom.change_type = 6;
         custom.key = "k";
         custom.value = "v";
         im::GroupInfoChangeItem attribute;
         attribute.change_type = 7;  // not stored
         // Three changes go in and two come out in the same order. Type 1 needs just a value,
         // while type 6 also has a key that must survive.
         e->group_info_change_list = {name, custom, attribute};
         e->member_count = 42;
         return e;
       },
       [](const im::MessageBaseElement& e) {
         auto& t = static_cast<const im::GroupTipsElement&>(e);
         EXPECT_EQ(t.group_tips_type, 1);
         EXPECT_EQ(t.group_id, "g");
         // Stored with member records only: the target IDs come from them.
         EXPECT_EQ(t.target_user_id_list, (std::vector<std::string>{"t1"}));
         ASSERT_EQ(t.target_member_info_list.size(), 1u);
         EXPECT_EQ(t.target_member_info_list[0].nick_name, "Tee");
         EXPECT_EQ(t.target_member_info_list[0].role, 300u);
         EXPECT_EQ(t.operator_user_info.user_id, "op");
         EXPECT_EQ(t.operator_member_info.nick_name, "Op");
         ASSERT_EQ(t.group_info_change_list.size(), 2u);
         EXPECT_EQ(t.group_info_change_list[0].value, "new name");
         EXPECT_EQ(t.group_info_change_list[1].key, "k");
         EXPECT_EQ(t.member_count, 42u);
       }},
  };
  for (const StoredElementCase& c : cases) {
    // Adds the name of the row to a failure message, since all kinds share the checks below.
    SCOPED_TRACE(c.name);
    im::Message message;
    message.message_elements.push_back(c.make());
    im::Message back = Decode(Encode(&message));
    // Stops here if the element was lost, because the next checks index into the list.
    ASSERT_EQ(back.message_elements.size(), 1u);
    EXPECT_EQ(back.message_elements[0]->element_type, message.message_elements[0]->element_type);
    c.check(*back.message_elements[0]);
  }
}

// Element order is not fully kept. The text, sound and image stored here come back as sound, text,
// image: the sound moves to the front and the others keep their order.
TEST(MessageStorageCodecTest, SoundAndFileReadBackAtTheFrontAndSystemElementsAreNotStored) {
  im::Message message;
  message.message_elements.push_back(std::make_unique<im::TextElement>());
  message.message_elements.push_back(std::make_unique<im::SoundElement>());
  message.message_elements.push_back(std::make_unique<im::ImageElement>());
  auto system = std::make_unique<im::MessageBaseElement>();
  // A base element that carries only a type. Encoding still succeeds and simply leaves it out, so
  // three of the four elements return.
  system->element_type = im::kElementTypeGroupAt;
  message.message_elements.push_back(std::move(system));
  im::Message back = Decode(Encode(&message));
  std::vector<int32_t> kinds;
  for (const auto& e : back.message_elements) kinds.push_back(e->element_type);
  EXPECT_EQ(kinds, (std::vector<int32_t>{im::kElementTypeSound, im::kElementTypeText, im::kElementTypeImage}));
}

// The limit applies to the finished blob, not to the text alone. A refusal must leave the caller's
// buffer as it was, so that no half-written blob can be stored.
TEST(MessageStorageCodecTest, ABlobOverTheLimitIsRefusedAndLeavesTheBufferAlone) {
  LogLines log;
  im::Message message;
  auto text = std::make_unique<im::TextElement>();
  // The text alone is already one byte over the limit, before any tag or other field is added.
  text->content.assign(MessageStorageCodec::kMaxBlobSize + 1, 'a');
  message.message_elements.push_back(std::move(text));
  // Recognisable content, so that clearing or partly filling the buffer would be noticed.
  StorageCodecBytes out = {1, 2, 3};
  EXPECT_FALSE(MessageStorageCodec().Encode(&message, &out));
  EXPECT_EQ(out, (StorageCodecBytes{1, 2, 3}));
  EXPECT_EQ(log.Count("invalid byte_size:419"), 1);
  // A null message is refused with false as well, not dereferenced.
  EXPECT_FALSE(MessageStorageCodec().Encode(nullptr, &out));

  // Just at the limit is kept.
  im::Message fits;
  auto fitting = std::make_unique<im::TextElement>();
  // Tags and 4-byte lengths of field 1, entry field 8 and text field 1.
  fitting->content.assign(MessageStorageCodec::kMaxBlobSize - kDefaultBlob.size() - 15, 'b');
  fits.message_elements.push_back(std::move(fitting));
  ASSERT_TRUE(MessageStorageCodec().Encode(&fits, &out));
  // Holds only if the sum above is right: three one-byte tags and three four-byte lengths make 15,
  // and the default fields fill the rest. A blob of exactly the limit passes, so the check refuses
  // larger ones only.
  EXPECT_EQ(out.size(), MessageStorageCodec::kMaxBlobSize);
}

// Guards against a limit set too low, which would lose large messages when they are stored
// although they can be sent.
TEST(MessageStorageCodecTest, AMessageAsLargeAsARequestIsKeptWhole) {
  // Any message that can travel fits: texts of 100 KB and 150 KB, and one
  // that fills a whole request, come back whole.
  for (size_t size : {size_t{100} * 1024, size_t{150000}, size_t{1024} * 1024}) {
    SCOPED_TRACE(size);
    LogLines log;
    im::Message message;
    auto text = std::make_unique<im::TextElement>();
    text->content.assign(size, 'z');
    // The last byte differs from the rest, so a tail that is cut off or replaced cannot look
    // right.
    text->content.back() = '!';
    message.message_elements.push_back(std::move(text));
    StorageCodecBytes out;
    ASSERT_TRUE(MessageStorageCodec().Encode(&message, &out));
    EXPECT_EQ(log.Count("invalid byte_size"), 0);
    im::Message back = Decode(out);
    ASSERT_EQ(back.message_elements.size(), 1u);
    EXPECT_EQ(static_cast<const im::TextElement&>(*back.message_elements[0]).content,
              static_cast<const im::TextElement&>(*message.message_elements[0]).content);
  }
}

// Decoding is all or nothing at the top level: a blob that does not parse returns false and leaves
// the message untouched. The rows announce 127 bytes where one follows, end inside a varint, open
// a group, and claim a length of 4294967295. The empty blob counts as damaged too, as the encoder
// never writes one.
TEST(MessageStorageCodecTest, DamagedBlobsChangeNothing) {
  const std::vector<std::pair<const char*, StorageCodecBytes>> damaged = {
      {"empty", {}},
      {"length past the end", {0x0A, 0x7F, 0x42}},
      {"truncated varint", {0x10, 0xFF}},
      {"start group", {0x0B}},
      {"huge length", {0x1A, 0xFF, 0xFF, 0xFF, 0xFF, 0x0F}},
  };
  for (const auto& [name, blob] : damaged) {
    SCOPED_TRACE(name);
    im::Message message;
    // Both values differ from what a decode would leave behind, so a write made before the failure
    // is found would show up.
    message.local_custom_string = "kept";
    message.storable = 0;
    EXPECT_FALSE(MessageStorageCodec().Decode(blob, &message));
    EXPECT_EQ(message.local_custom_string, "kept");
    EXPECT_EQ(message.storable, 0u);
  }
  // An element entry that is not a message is skipped, the rest is read.
  StorageCodecBytes odd = {0x0A, 0x01, 0xFF, 0x10, 0x05};
  // The entry has a valid length and only its content, 0xFF, is unreadable. That costs the one
  // element, and field 2 after it is still read as 5.
  im::Message message;
  EXPECT_TRUE(MessageStorageCodec().Decode(odd, &message));
  EXPECT_TRUE(message.message_elements.empty());
  EXPECT_EQ(message.local_custom_number, 5);
}

// The blob is just 9000 bytes, so the size limit would not stop it. The reader keeps 1000 of the
// 1500 elements and still reports success.
TEST(MessageStorageCodecTest, ElementCountIsCapped) {
  StorageCodecBytes blob;
  for (int i = 0; i < 1500; ++i) blob.insert(blob.end(), {0x0A, 0x04, 0x42, 0x02, 0x0A, 0x00});  // 1 {8 {1 ""}}
  im::Message message;
  ASSERT_TRUE(MessageStorageCodec().Decode(blob, &message));
  EXPECT_EQ(message.message_elements.size(), 1000u);
}

// Read and unread members share one blob, as repeated fields 1 and 2. With both lists empty there
// are no bytes at all, not a blob of empty fields.
TEST(MessageSideBlobTest, ReadMembersFollowTheirLayout) {
  MessageStorageCodec codec;
  StorageCodecBytes out;
  codec.EncodeGroupMessageReadMembers({}, {}, &out);
  EXPECT_TRUE(out.empty());
  codec.EncodeGroupMessageReadMembers({{10001, "ann"}}, {}, &out);
  // 1 {1 10001, 2 "ann"}; no field 2.
  EXPECT_EQ(out, (StorageCodecBytes{0x0A, 0x08, 0x08, 0x91, 0x4E, 0x12, 0x03, 'a', 'n', 'n'}));
  // Starts with an entry to show that decoding appends to the lists. A caller that wants only the
  // stored members must pass empty ones.
  MessageStorageCodec::ReadMemberList read = {{1, "earlier"}};
  MessageStorageCodec::ReadMemberList unread;
  codec.DecodeGroupMessageReadMembers(out, &read, &unread);
  EXPECT_EQ(read, (MessageStorageCodec::ReadMemberList{{1, "earlier"}, {10001, "ann"}}));
  EXPECT_TRUE(unread.empty());
  // The buffer still holds the previous blob. The result contains field 2 alone, so encoding
  // replaces the content and does not add to it.
  codec.EncodeGroupMessageReadMembers({}, {{10002, "bo"}}, &out);
  EXPECT_EQ(out, (StorageCodecBytes{0x12, 0x07, 0x08, 0x92, 0x4E, 0x12, 0x02, 'b', 'o'}));
}

// Each extension is one entry of field 1. For this item the length is 3 for the key, 2 for the
// empty value and 2 for the sequence, together 7.
TEST(MessageSideBlobTest, ExtensionsFollowTheirLayout) {
  MessageStorageCodec codec;
  StorageCodecBytes out;
  codec.EncodeMessageExtensions({}, &out);
  EXPECT_TRUE(out.empty());
  im::MessageExtensionItem item;
  item.key = "k";
  item.sequence = 3;  // value left empty: field 2 stays, empty
  codec.EncodeMessageExtensions({item}, &out);
  EXPECT_EQ(out, (StorageCodecBytes{0x0A, 0x07, 0x0A, 0x01, 'k', 0x12, 0x00, 0x18, 0x03}));
  std::vector<im::MessageExtensionItem> back;
  codec.DecodeMessageExtensions(out, &back);
  ASSERT_EQ(back.size(), 1u);
  EXPECT_EQ(back[0].key, "k");
  EXPECT_EQ(back[0].value, "");
  EXPECT_EQ(back[0].sequence, 3u);
}

// Encoding keeps all users of a reaction. The limit applies on reading, where it shortens the user
// list but not the total.
TEST(MessageSideBlobTest, ReactionsKeepAtMostTheUserLimit) {
  LogLines log;
  MessageStorageCodec codec;
  // Starts with a byte in the buffer, so the check below proves that an empty list clears it. The
  // encoder also logs that case, with a size of 0.
  StorageCodecBytes out = {9};
  codec.EncodeMessageReactions({}, &out);
  EXPECT_TRUE(out.empty());
  EXPECT_EQ(log.Count("invalid byte_size:0"), 1);

  im::MessageReactionItem small;
  small.reaction_id = "r";
  small.user_id_list = {"u"};
  // The total is stored as given and may exceed the number of users listed, here 5 against one.
  small.total_user_count = 5;
  codec.EncodeMessageReactions({small}, &out);
  // 1 {1 "r", 2 "u", 3 5}
  EXPECT_EQ(out, (StorageCodecBytes{0x0A, 0x08, 0x0A, 0x01, 'r', 0x12, 0x01, 'u', 0x18, 0x05}));

  im::MessageReactionItem item;
  item.reaction_id = "like";
  for (int i = 0; i < 30; ++i) item.user_id_list.push_back("user" + std::to_string(i));
  item.total_user_count = 31;
  codec.EncodeMessageReactions({item}, &out);
  // A limit of 0 means no users at all, not unlimited. 100 is more than there are, so all 30 come
  // back.
  for (uint32_t limit : {10u, 0u, 100u}) {
    std::vector<im::MessageReactionItem> back;
    codec.DecodeMessageReactions(out, limit, &back);
    ASSERT_EQ(back.size(), 1u);
    EXPECT_EQ(back[0].user_id_list.size(), std::min<size_t>(limit, 30));
    // The users kept are the first ones in stored order, so the tenth is "user9".
    if (limit == 10) { EXPECT_EQ(back[0].user_id_list[9], "user9"); }
    EXPECT_EQ(back[0].total_user_count, 31u);
  }
  std::vector<im::MessageReactionItem> none;
  // Announces nine bytes and supplies none. Nothing is added to the list and one line is logged.
  // The count of 1 also shows that the three decodes above logged no failure.
  codec.DecodeMessageReactions({0x0A, 0x09}, 10, &none);
  EXPECT_TRUE(none.empty());
  EXPECT_EQ(log.Count("decode buffer failed"), 1);
}

}  // namespace
