// The message body: every element kind against fixtures written from the
// element tables, sound and file moved out of the entry list, derived
// image sizes, the 32-bit file size, file names completed from paths, the
// element cap and the raw system content.
#include <gtest/gtest.h>

#include <functional>

#include "core/message/wire/message_body_codec.h"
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
#include "tests/message/wire_test_util.h"

namespace {

using namespace wire_test;

// A body of |rich| with empty cloud custom data and version 0.
std::string BodyOf(const PbWireWriter& rich) {
  PbWireWriter body;
  body.Message(1, rich);
  // Empty and zero values are still written here. EncodeBody's output is compared byte for byte,
  // and a body with nothing to say still carries fields 4 and 5.
  body.Bytes(4, "");
  body.Varint(5, 0);
  return body.Take();
}

// Rich text with one entry holding |element| under |field|.
PbWireWriter EntryRich(uint32_t field, const PbWireWriter& element) {
  // Field 2 of the rich text is the repeated entry list, and inside an entry the field number
  // names the element kind. Sound and file fixtures skip this helper because they sit in the rich
  // text directly.
  PbWireWriter entry;
  entry.Message(field, element);
  PbWireWriter rich;
  rich.Message(2, entry);
  return rich;
}

// The cast is unchecked, so the caller must already know the kind of element |i|. at() throws on
// an index past the end instead of reading beyond the vector.
template <typename T>
T& As(const std::unique_ptr<im::Message>& m, size_t i) {
  return static_cast<T&>(*m->message_elements.at(i));
}

// Takes ownership of |element| and makes it the only one in a message of type 1, the C2C type; the
// sound and file cases depend on that type for their business value of 2.
std::unique_ptr<im::Message> WithElement(std::unique_ptr<im::MessageBaseElement> element) {
  auto m = std::make_unique<im::Message>();
  m->message_type = 1;
  m->message_elements.push_back(std::move(element));
  return m;
}

// One row of EveryElementKind: make() builds a fresh element to encode, rich() gives the rich text
// expected for it, and check() looks at what comes back from decoding. rich() tests the encoder
// independently, so a mistake mirrored in encoder and decoder would still show.
struct BodyElementCase {
  const char* name;
  std::function<std::unique_ptr<im::MessageBaseElement>()> make;
  std::function<PbWireWriter()> rich;  // the expected rich text
  std::function<void(const std::unique_ptr<im::Message>&)> check;
};

// Each kind is encoded, compared with a hand-written fixture, then decoded again from the
// encoder's own bytes. The comparison is on whole strings, so the order of the writer calls in a
// fixture matters as much as the values: swapping two fields fails the case even though a decoder
// would accept either order.
TEST(MessageBodyTest, EveryElementKind) {
  const BodyElementCase cases[] = {
      {"text",
       [] {
         auto e = std::make_unique<im::TextElement>();
         e->content = "hello";
         return e;
       },
       [] {
         PbWireWriter e;
         e.Bytes(1, "hello");
         return EntryRich(1, e);
       },
       [](const auto& m) { EXPECT_EQ(As<im::TextElement>(m, 0).content, "hello"); }},
      {"custom",
       [] {
         auto e = std::make_unique<im::CustomElement>();
         e->description = "d";
         // The explicit length is needed: built from a plain C string, the data would end at the
         // leading zero byte and be empty.
         e->data = std::string("\x00\x01", 2);
         e->extension = "x";
         e->extra_text = "z";
         return e;
       },
       [] {
         PbWireWriter e;
         e.Bytes(1, "d");
         e.Bytes(2, std::string("\x00\x01", 2));
         e.Bytes(4, "x");
         e.Bytes(5, "z");
         return EntryRich(31, e);
       },
       [](const auto& m) {
         auto& e = As<im::CustomElement>(m, 0);
         EXPECT_EQ(e.description, "d");
         EXPECT_EQ(e.data, std::string("\x00\x01", 2));
         EXPECT_EQ(e.extension, "x");
         EXPECT_EQ(e.extra_text, "z");
       }},
      {"image",
       [] {
         // Only the original's UUID is set. The thumbnail and large UUIDs are left empty so that
         // check() can show the decoder filling them in from the single UUID on the wire.
         auto e = std::make_unique<im::ImageElement>();
         e->format = 3;
         e->compress_type = 1;
         e->origin_image_uuid = "u";
         e->origin_image_file_size = 1000;
         e->origin_image_width = 640;
         e->origin_image_height = 480;
         e->origin_image_url = "o";
         e->thumb_image_url = "t";
         e->thumb_image_width = 64;
         e->thumb_image_height = 48;
         e->thumb_image_file_size = 10;
         e->large_image_url = "l";
         e->large_image_file_size = 500;
         e->large_image_width = 320;
         e->large_image_height = 240;
         e->extra_text = "n.png";
         return e;
       },
       [] {
         PbWireWriter e;
         e.Varint(2, 1000);
         e.Varint(5, 3);
         // Height is field 8 and width field 9, while the thumbnail (21, 22) and the large image
         // (32, 33) put width first. Mixing these up would turn 640x480 into 480x640.
         e.Varint(8, 480);
         e.Varint(9, 640);
         e.Bytes(10, "u");
         e.Bytes(12, "t");
         e.Varint(13, 1);
         e.Bytes(14, "l");
         e.Bytes(15, "o");
         e.Varint(21, 64);
         e.Varint(22, 48);
         e.Varint(24, 10);
         e.Varint(25, 500);
         e.Bytes(30, "n.png");
         // The large file size goes out twice, in fields 25 and 31. The decoder reads it from 31;
         // DerivedImageSizes shows that 25 alone leaves the size at 0.
         e.Varint(31, 500);
         e.Varint(32, 320);
         e.Varint(33, 240);
         return EntryRich(4, e);
       },
       [](const auto& m) {
         auto& e = As<im::ImageElement>(m, 0);
         EXPECT_EQ(e.format, 3);
         EXPECT_EQ(e.compress_type, 1);
         // One UUID names all three renditions.
         EXPECT_EQ(e.thumb_image_uuid, "u");
         EXPECT_EQ(e.large_image_uuid, "u");
         EXPECT_EQ(e.origin_image_width, 640u);
         EXPECT_EQ(e.thumb_image_width, 64u);
         EXPECT_EQ(e.large_image_height, 240u);
         EXPECT_EQ(e.large_image_file_size, 500u);
         EXPECT_EQ(e.origin_image_url, "o");
         EXPECT_EQ(e.extra_text, "n.png");
       }},
      {"video",
       [] {
         auto e = std::make_unique<im::VideoElement>();
         e->video_type = "mp4";
         e->video_uuid = "vu";
         e->video_duration = 9;
         e->video_file_size = 900;
         e->snapshot_width = 30;
         e->snapshot_height = 20;
         e->snapshot_uuid = "su";
         e->snapshot_type = "jpg";
         e->snapshot_file_size = 90;
         // The empty URL in the middle is deliberate: the encoder writes it as an empty field 20
         // between the other two, and the decoder skips it, so three URLs go out and two come
         // back.
         e->snapshot_download_url = {"s1", "", "s2"};
         e->video_download_url = {"v1"};
         e->extra_text = "v.mp4";
         return e;
       },
       [] {
         PbWireWriter e;
         e.Bytes(2, "mp4");
         e.Bytes(3, "vu");
         e.Varint(5, 9);
         e.Varint(6, 900);
         e.Varint(7, 30);
         e.Varint(8, 20);
         e.Bytes(9, "su");
         e.Bytes(10, "jpg");
         e.Varint(11, 90);
         e.Bytes(20, "s1");
         e.Bytes(20, "");
         e.Bytes(20, "s2");
         e.Bytes(21, "v1");
         // Fields 22 and 23 are both 2 although make() sets nothing for them, so the encoder
         // supplies these values itself. They do not come back as the business ID, which check()
         // expects to be 0.
         e.Varint(22, 2);
         e.Varint(23, 2);
         e.Bytes(25, "v.mp4");
         return EntryRich(19, e);
       },
       [](const auto& m) {
         auto& e = As<im::VideoElement>(m, 0);
         EXPECT_EQ(e.video_uuid, "vu");
         EXPECT_EQ(e.snapshot_download_url, (std::vector<std::string>{"s1", "s2"}));  // empty dropped
         EXPECT_EQ(e.video_download_url, std::vector<std::string>{"v1"});
         EXPECT_EQ(e.business_id, 0u);
         EXPECT_EQ(e.extra_text, "v.mp4");
       }},
      {"location",
       [] {
         auto e = std::make_unique<im::LocationElement>();
         e->longitude = 10.75;
         e->latitude = 59.9;
         e->description = "Oslo";
         return e;
       },
       [] {
         PbWireWriter e;
         e.Double(1, 10.75);
         e.Double(2, 59.9);
         e.Bytes(3, "Oslo");
         return EntryRich(32, e);
       },
       [](const auto& m) {
         auto& e = As<im::LocationElement>(m, 0);
         // Exact comparison is right even for 59.9, which has no exact binary form: the same 64
         // bits are written and read, with no arithmetic in between.
         EXPECT_EQ(e.longitude, 10.75);
         EXPECT_EQ(e.latitude, 59.9);
         EXPECT_EQ(e.description, "Oslo");
       }},
      {"face",
       [] {
         auto e = std::make_unique<im::FaceElement>();
         e->index = 7;
         e->data = "smile";
         return e;
       },
       [] {
         PbWireWriter e;
         e.Varint(1, 7);
         e.Bytes(11, "smile");
         return EntryRich(2, e);
       },
       [](const auto& m) {
         EXPECT_EQ(As<im::FaceElement>(m, 0).index, 7);
         EXPECT_EQ(As<im::FaceElement>(m, 0).data, "smile");
       }},
      {"merger",
       [] {
         auto e = std::make_unique<im::RelayElement>();
         e->relay_pb_key = "pk";  // the JSON key and the buffer are empty: left out
         e->title = "chat";
         e->abstract_list = {"a: hi", "b: yo"};
         // The count is stored separately from the summary lines and travels in its own field 6;
         // the lines themselves repeat field 5 in list order.
         e->message_number = 2;
         e->compatible_text = "old";
         e->layer_over_limit = true;  // read only
         return e;
       },
       [] {
         PbWireWriter e;
         e.Bytes(1, "pk");
         e.Bytes(4, "chat");
         e.Bytes(5, "a: hi");
         e.Bytes(5, "b: yo");
         e.Varint(6, 2);
         e.Bytes(8, "old");
         return EntryRich(54, e);
       },
       [](const auto& m) {
         auto& e = As<im::RelayElement>(m, 0);
         EXPECT_EQ(e.relay_pb_key, "pk");
         EXPECT_EQ(e.abstract_list.size(), 2u);
         EXPECT_EQ(e.message_number, 2u);
         EXPECT_EQ(e.compatible_text, "old");
         // make() set this to true, yet the fixture has no field for it, so the decoded element
         // keeps false. A true value here would mean that the flag had reached the wire.
         EXPECT_FALSE(e.layer_over_limit);
       }},
      {"sound",
       [] {
         auto e = std::make_unique<im::SoundElement>();
         e->uuid = "su";
         e->extra_text = "s.aac";
         e->file_size = 300;
         e->duration = 4;
         e->sound_download_url = {"", "u1"};
         return e;
       },
       [] {
         PbWireWriter e;
         e.Bytes(3, "su");
         e.Bytes(5, "s.aac");
         e.Varint(6, 300);
         e.Varint(8, 4);
         // As with video, the empty URL is written but not read back, so check() expects only
         // "u1".
         e.Bytes(31, "");
         e.Bytes(31, "u1");
         e.Varint(32, 2);
         PbWireWriter rich;
         // The sound sits in field 4 of the rich text itself, with no entry around it. The same
         // number inside an entry means an image, so the nesting level decides how field 4 is
         // read.
         rich.Message(4, e);
         return rich;
       },
       [](const auto& m) {
         auto& e = As<im::SoundElement>(m, 0);
         EXPECT_EQ(e.uuid, "su");
         EXPECT_EQ(e.duration, 4u);
         EXPECT_EQ(e.sound_download_url, std::vector<std::string>{"u1"});
         EXPECT_EQ(e.business_id, 2u);  // a C2C message
       }},
      {"file",
       [] {
         auto e = std::make_unique<im::FileElement>();
         e->file_uuid = "fu";
         e->file_name = "f.pdf";
         // Chosen to have the top bit set: as a signed 32-bit number it is -2147483647, which
         // shows how sizes of 2 GiB and more cross the wire.
         e->file_size = 0x80000001u;  // negative as 32 bits
         e->file_download_url = {"d1"};
         return e;
       },
       [] {
         PbWireWriter e;
         e.Bytes(3, "fu");
         e.Bytes(5, "f.pdf");
         // The negative 32-bit value is sign-extended to 64 bits before it becomes a varint, so
         // the upper half is all ones. The decoder has to keep only the low 32 bits to get
         // 0x80000001 back.
         e.Varint(6, 0xFFFFFFFF80000001ull);
         e.Bytes(11, "d1");
         e.Varint(12, 2);
         PbWireWriter rich;
         // A file has its own slot as well, field 3 of the rich text, beside the sound's field 4
         // and outside the entry list.
         rich.Message(3, e);
         return rich;
       },
       [](const auto& m) {
         auto& e = As<im::FileElement>(m, 0);
         EXPECT_EQ(e.file_size, 0x80000001u);
         EXPECT_EQ(e.file_name, "f.pdf");
         EXPECT_EQ(e.file_download_url, std::vector<std::string>{"d1"});
       }},
  };
  for (const BodyElementCase& c : cases) {
    SCOPED_TRACE(c.name);
    // A new message for each case, since encoding may change the elements, as
    // FileNamesCompletedFromPaths shows for missing names.
    auto message = WithElement(c.make());
    const std::string body = EncodeBody(*message);
    EXPECT_EQ(body, BodyOf(c.rich()));
    auto decoded = DecodeBody(body);
    // This has to be an ASSERT because the next lines and check() index element 0. A failure ends
    // the whole test, so the remaining cases do not run.
    ASSERT_EQ(decoded->message_elements.size(), 1u);
    EXPECT_EQ(decoded->message_elements[0]->element_type, message->message_elements[0]->element_type);
    c.check(decoded);
  }
}

std::unique_ptr<im::MessageBaseElement> NewTextElement(const std::string& content) {
  auto e = std::make_unique<im::TextElement>();
  e->content = content;
  return e;
}

// The UUID is the only thing set, and it tells which of several sounds survived the trip.
std::unique_ptr<im::MessageBaseElement> Sound(const std::string& uuid) {
  auto e = std::make_unique<im::SoundElement>();
  e->uuid = uuid;
  return e;
}

std::unique_ptr<im::MessageBaseElement> File(const std::string& uuid) {
  auto e = std::make_unique<im::FileElement>();
  e->file_uuid = uuid;
  return e;
}

// Has no parameters, so the case table below can name it directly where the other makers need a
// lambda to bind their argument.
std::unique_ptr<im::MessageBaseElement> Image() { return std::make_unique<im::ImageElement>(); }

// The rich text has one slot for a file and one for a sound, so their place in the list is lost
// and a second one of either kind is dropped. Decoding puts the file first, then the sound, then
// the entries in their order: image, file, text comes back as 6, 3, 1, and file, text, file as 6,
// 1.
TEST(MessageBodyTest, SoundAndFileTravelOutsideTheList) {
  struct Case {
    const char* name;
    std::vector<std::function<std::unique_ptr<im::MessageBaseElement>()>> elements;
    std::vector<int32_t> decoded_types;
  };
  const Case cases[] = {
      {"text sound", {[] { return NewTextElement("a"); }, [] { return Sound("s1"); }}, {4, 1}},
      {"image file text", {Image, [] { return File("f1"); }, [] { return NewTextElement("a"); }}, {6, 3, 1}},
      {"sound file", {[] { return Sound("s1"); }, [] { return File("f1"); }}, {6, 4}},
      {"two sounds", {[] { return Sound("s1"); }, [] { return Sound("s2"); }}, {4}},
      {"two files and a text", {[] { return File("f1"); }, [] { return NewTextElement("a"); }, [] { return File("f2"); }}, {6, 1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto message = std::make_unique<im::Message>();
    message->message_type = 2;
    for (const auto& make : c.elements) message->message_elements.push_back(make());
    // The second argument makes the decoded message type 2 like the encoded one; the business
    // value of 1 checked below depends on it.
    auto decoded = DecodeBody(EncodeBody(*message), 2);
    std::vector<int32_t> types;
    for (const auto& e : decoded->message_elements) types.push_back(e->element_type);
    EXPECT_EQ(types, c.decoded_types);
    for (const auto& e : decoded->message_elements) {
      if (e->element_type == im::kElementTypeSound) {
        EXPECT_EQ(static_cast<im::SoundElement&>(*e).uuid, "s1");  // the first one wins
        EXPECT_EQ(static_cast<im::SoundElement&>(*e).business_id, 1u);  // a group message
      }
      if (e->element_type == im::kElementTypeFile) {
        EXPECT_EQ(static_cast<im::FileElement&>(*e).file_uuid, "f1");
      }
    }
  }
}

// An entry may hold more than one element. The decoder then tests the kinds in a fixed order, so
// the result does not depend on how the fields were arranged on the wire.
TEST(MessageBodyTest, OneEntryWithSeveralElementsDecodesInKindOrder) {
  PbWireWriter face;
  face.Varint(1, 1);
  PbWireWriter custom;
  custom.Bytes(2, "data");
  PbWireWriter text;
  text.Bytes(1, "t");
  PbWireWriter entry;  // face, then text, then custom on the wire
  entry.Message(2, face);
  entry.Message(1, text);
  entry.Message(31, custom);
  PbWireWriter rich;
  rich.Message(2, entry);
  auto decoded = DecodeBody(BodyOf(rich));
  std::vector<int32_t> types;
  for (const auto& e : decoded->message_elements) types.push_back(e->element_type);
  EXPECT_EQ(types, (std::vector<int32_t>{1, 2, 8}));
}

TEST(MessageBodyTest, DerivedImageSizes) {
  struct Case {
    uint32_t w, h;
    uint32_t thumb_w, thumb_h, large_w, large_h;
  };
  // The shorter side is limited to 198 for the thumbnail and 720 for the large image, and the
  // other side is scaled with it. 2000x1000 gives 2000*198/1000 = 396 by 198, and 1440 by 720.
  // 333x199 gives 331.3, stored as 331. Smaller images are not enlarged, so 100x50 stays as it is,
  // and a zero side makes all derived sizes 0.
  const Case cases[] = {
      {1000, 500, 396, 198, 1000, 500}, {2000, 1000, 396, 198, 1440, 720}, {100, 50, 100, 50, 100, 50},
      {500, 1000, 198, 396, 500, 1000}, {1000, 3000, 198, 594, 720, 2160}, {0, 100, 0, 0, 0, 0},
      {198, 198, 198, 198, 198, 198},   {333, 199, 331, 198, 333, 199},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h));
    PbWireWriter image;
    // Only the original's size is sent, so the thumbnail and large sizes checked below must have
    // been derived.
    image.Varint(8, c.h);
    image.Varint(9, c.w);
    auto decoded = DecodeBody(BodyOf(EntryRich(4, image)));
    auto& e = As<im::ImageElement>(decoded, 0);
    EXPECT_EQ(e.thumb_image_width, c.thumb_w);
    EXPECT_EQ(e.thumb_image_height, c.thumb_h);
    EXPECT_EQ(e.large_image_width, c.large_w);
    EXPECT_EQ(e.large_image_height, c.large_h);
  }
  // Sizes the service gives are kept; field 31 decides the large file size.
  PbWireWriter image;
  image.Varint(8, 1000);
  image.Varint(9, 2000);
  // Only the thumbnail width is given. Each side is filled in separately, so 50 is kept while the
  // missing height is still derived from 2000x1000 as 198, without regard to the proportions.
  image.Varint(21, 50);
  image.Varint(25, 777);
  auto decoded = DecodeBody(BodyOf(EntryRich(4, image)));
  EXPECT_EQ(As<im::ImageElement>(decoded, 0).thumb_image_width, 50u);
  EXPECT_EQ(As<im::ImageElement>(decoded, 0).thumb_image_height, 198u);
  EXPECT_EQ(As<im::ImageElement>(decoded, 0).large_image_file_size, 0u);
}

TEST(MessageBodyTest, FileNamesCompletedFromPaths) {
  struct Case {
    std::string path;
    std::string name;
  };
  // The name is what follows the last separator, and both slash and backslash count. A path
  // without a separator yields no name, so "c.png" leaves the field empty rather than copying the
  // path.
  const Case cases[] = {{"a/b/c.png", "c.png"}, {"c.png", ""}, {"dir\\x.png", "x.png"}, {"", ""}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    auto image = std::make_unique<im::ImageElement>();
    image->origin_image_file_path = c.path;
    auto sound = std::make_unique<im::SoundElement>();
    sound->file_path = c.path;
    auto video = std::make_unique<im::VideoElement>();
    video->video_file_path = c.path;
    auto message = WithElement(std::move(image));
    message->message_elements.push_back(std::move(sound));
    message->message_elements.push_back(std::move(video));
    auto decoded = DecodeBody(EncodeBody(*message));
    // The elements themselves now carry the name, and so does the wire.
    EXPECT_EQ(As<im::ImageElement>(message, 0).extra_text, c.name);
    EXPECT_EQ(As<im::SoundElement>(message, 1).extra_text, c.name);
    EXPECT_EQ(As<im::VideoElement>(message, 2).extra_text, c.name);
    // The indexes differ from those of |message|: the sound was second in the list but decodes
    // first, pushing the image to 1 and the video stays at 2.
    EXPECT_EQ(As<im::SoundElement>(decoded, 0).extra_text, c.name);
    EXPECT_EQ(As<im::ImageElement>(decoded, 1).extra_text, c.name);
    EXPECT_EQ(As<im::VideoElement>(decoded, 2).extra_text, c.name);
  }
  // A name already given is kept.
  auto image = std::make_unique<im::ImageElement>();
  image->origin_image_file_path = "a/b.png";
  image->extra_text = "given.png";
  auto message = WithElement(std::move(image));
  // Called for its effect on the element; the returned bytes are not needed.
  EncodeBody(*message);
  EXPECT_EQ(As<im::ImageElement>(message, 0).extra_text, "given.png");
}

TEST(MessageBodyTest, ElementsThatNeverTravel) {
  auto message = WithElement(std::make_unique<im::GroupTipsElement>());
  // 0x22 is field 4 with a length of 0, and 0x28 is field 5 with the value 0. Field 1 is missing
  // altogether, so no empty rich text is written. The length of 4 keeps the zero bytes in the
  // expected string.
  EXPECT_EQ(EncodeBody(*message), std::string("\x22\x00\x28\x00", 4));  // only fields 4 and 5
  EXPECT_TRUE(DecodeBody(EncodeBody(*message))->message_elements.empty());
}

TEST(MessageBodyTest, SoundAndFileBusinessByConversation) {
  struct Case {
    int32_t type;
    std::string group_id;
    uint32_t business_id;
  };
  // Type 1 gives 2 and type 2 gives 1. For type 3 the group ID decides: set gives 1, empty gives
  // 2.
  const Case cases[] = {{1, "", 2}, {2, "g", 1}, {3, "g", 1}, {3, "", 2}};
  PbWireWriter file;
  // Field 12, which the encoder writes for a file, is left out, so the value can only come from
  // the message's conversation.
  file.Bytes(3, "f");
  PbWireWriter rich;
  rich.Message(3, file);
  const std::string body = BodyOf(rich);
  for (const Case& c : cases) {
    auto message = std::make_unique<im::Message>();
    // The type and group ID must be set before DecodeMessageBody runs, because it reads them from
    // the message it fills.
    message->message_type = c.type;
    message->group_id = c.group_id;
    PbFieldReader reader;
    ASSERT_TRUE(reader.ParseFromArray(body.data(), body.size()));
    NewEncoder()->DecodeMessageBody(&reader, message.get());
    EXPECT_EQ(As<im::FileElement>(message, 0).business_id, c.business_id);
  }
}

TEST(MessageBodyTest, ElementCountIsCapped) {
  PbWireWriter rich;
  PbWireWriter text;
  text.Bytes(1, "x");
  PbWireWriter entry;
  entry.Message(1, text);
  // The number of entries has to stay above kMaxElements, or the cap would not come into play.
  // Entries beyond it are dropped and the decode still succeeds.
  for (int i = 0; i < 1500; ++i) rich.Message(2, entry);
  EXPECT_EQ(DecodeBody(BodyOf(rich))->message_elements.size(), MessageEncoder::kMaxElements);
}

TEST(MessageBodyTest, SystemContentKeptRawAndVersionRead) {
  struct Case {
    std::string content;
    bool element;
  };
  PbWireWriter at;
  at.Bytes(1, "g");
  // The content is kept byte for byte in every case, but an element appears only when it can be
  // read. The two 0xff bytes both announce a further byte that never comes, so they are not a
  // valid field; the last case is a well-formed field 1.
  const Case cases[] = {{"", false}, {std::string("\xff\xff", 2), false}, {at.bytes(), true}};
  for (const Case& c : cases) {
    PbWireWriter body;
    body.Bytes(2, c.content);
    body.Bytes(4, "cloud");
    // Needs more than 32 bits on purpose: cut to 32 bits, this version would read as 0.
    body.Varint(5, 1ull << 40);
    auto decoded = DecodeBody(body.bytes(), 2, 97);
    EXPECT_EQ(decoded->message_content, c.content);
    EXPECT_EQ(decoded->message_elements.size(), c.element ? 1u : 0u);
    EXPECT_EQ(decoded->cloud_custom_data, "cloud");
    EXPECT_EQ(decoded->message_version, 1ull << 40);
  }
  // A null reader empties the list and sets nothing else.
  auto message = WithElement(NewTextElement("old"));
  // Set beforehand, like the old element, so that a field left alone can be told from one reset to
  // empty.
  message->cloud_custom_data = "kept";
  NewEncoder()->DecodeMessageBody(nullptr, message.get());
  EXPECT_TRUE(message->message_elements.empty());
  EXPECT_EQ(message->cloud_custom_data, "kept");
}

}  // namespace
