// The group attribute bodies against bytes written by hand from their
// layouts, and what the answer decoders read from hand-written answers.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "core/group/attribute/group_attribute_codec.h"
#include "core/group/codec/group_response_head.h"

namespace {

using Items = GroupAttributeCodec::Items;

// A null buffer comes back as the text "<null>", so an encoder that returns nothing fails the
// comparison with a readable value instead of a null dereference.
std::string AttributeCodecBytes(const std::unique_ptr<im::basic::NQCopyOnWriteBuffer>& buffer) {
  if (buffer == nullptr) return "<null>";
  return std::string(reinterpret_cast<const char*>(buffer->data()), buffer->size());
}

// The array length keeps zero bytes inside a literal, such as the empty field "\x1a\x00", where a
// plain C string would stop; N - 1 drops only the terminator.
template <size_t N>
std::string AttributeCodecRaw(const char (&bytes)[N]) {
  return std::string(bytes, N - 1);
}

im::basic::NQCopyOnWriteBuffer AttributeCodecAnswer(const std::string& bytes) {
  return im::basic::NQCopyOnWriteBuffer(bytes.data(), bytes.size());
}

im::GroupAttributeItem Item(const std::string& key, const std::string& value, int64_t sequence) {
  im::GroupAttributeItem item;
  item.key = key;
  item.value = value;
  item.sequence = sequence;
  return item;
}

// Writes each item as key=value@sequence;, for example "a=1@1;", so one comparison also catches
// surplus items.
std::string Summary(const Items& items) {
  std::string text;
  for (const auto& [key, item] : items) text += key + "=" + item.value + "@" + std::to_string(item.sequence) + ";";
  return text;
}

TEST(GroupAttributeCodecTest, RequestsFollowTheirLayouts) {
  GroupAttributeCodec codec;
  // Field 2 holds 0x13 = 19 bytes: group ID 3, item 10, empty member key 2, and two flag and
  // sequence pairs of 2 each. Literals are split before "a" because a hex escape would otherwise
  // take that letter as another digit.
  EXPECT_EQ(AttributeCodecBytes(codec.EncodeInitRequest("g", {Item("a", "v", 3)}, "", 7)),
            AttributeCodecRaw("\x08\x01\x12\x13"
                "\x0a\x01g"
                "\x12\x08\x0a\x01" "a" "\x12\x01v\x18\x03"
                "\x1a\x00"
                "\x20\x01"
                "\x28\x07"));
  // Updating sends 2 in field 1 and its body in field 3, where initialising uses 1 and field 2.
  // The zero sequence is still written, as \x28\x00.
  EXPECT_EQ(AttributeCodecBytes(codec.EncodeUpdateRequest("g", {}, "k", 0)),
            AttributeCodecRaw("\x08\x02\x1a\x0a\x0a\x01g\x1a\x01k\x20\x01\x28\x00"));
  // Every key twice: as a key and as an item without its value.
  EXPECT_EQ(AttributeCodecBytes(codec.EncodeDeleteRequest("g", {Item("a", "dropped", 2)}, "", 5)),
            AttributeCodecRaw("\x08\x01\x12\x15"
                "\x0a\x01g"
                "\x12\x01" "a"
                "\x1a\x00"
                "\x22\x07\x0a\x01" "a" "\x12\x00\x18\x02"
                "\x28\x01"
                "\x30\x05"));
  // With nothing to list, the empty member key still goes out as \x12\x00.
  EXPECT_EQ(AttributeCodecBytes(codec.EncodeClearRequest("g", "", 4)), AttributeCodecRaw("\x08\x02\x1a\x09\x0a\x01g\x12\x00\x18\x01\x20\x04"));
  // Field 4 says whether a member key is carried.
  EXPECT_EQ(AttributeCodecBytes(codec.EncodeGetAllAttributeRequest("g", 9, "")),
            AttributeCodecRaw("\x08\x01\x12\x09\x0a\x01g\x10\x09\x1a\x00\x20\x00"));
  EXPECT_EQ(AttributeCodecBytes(codec.EncodeGetAllAttributeRequest("g", 0, "m")),
            AttributeCodecRaw("\x08\x01\x12\x0a\x0a\x01g\x10\x00\x1a\x01m\x20\x01"));
}

TEST(GroupAttributeCodecTest, DecodersReadSequencesItemsAndRefusals) {
  GroupAttributeCodec codec;
  // Initialise and update keep the later of two items with one key.
  const std::string set_items = AttributeCodecRaw("\x08\x06\x12\x05\x0a\x01" "a" "\x18\x01\x12\x05\x0a\x01" "a" "\x18\x02");
  uint64_t sequence = 0;
  Items items;
  // The 16 bytes of set_items are wrapped as field 3; a length below 128 fits in the single byte
  // written here. There is no result field, and that reads as code 0.
  EXPECT_EQ(GroupResultCode(codec.DecodeInitResponse(AttributeCodecAnswer("\x1a" + std::string(1, static_cast<char>(set_items.size())) + set_items),
                                                     &sequence, &items)),
            0);
  EXPECT_EQ(sequence, 6u);
  // Neither item carries a value field, so the value reads as empty.
  EXPECT_EQ(Summary(items), "a=@2;");
  items.clear();
  // The same body, now under field 4, where the update answer is read from.
  codec.DecodeUpdateResponse(AttributeCodecAnswer("\x22" + std::string(1, static_cast<char>(set_items.size())) + set_items),
                             &sequence, &items);
  EXPECT_EQ(Summary(items), "a=@2;");
  // The read keeps the first of two and skips items without a key.
  items.clear();
  // Here the items are field 1 and the sequence field 2, the reverse of the initialise and update
  // bodies. The third item has only an empty value and no key.
  EXPECT_EQ(GroupResultCode(codec.DecodeGetAllAttributeResponse(
                AttributeCodecAnswer(AttributeCodecRaw("\x1a\x1a"
                           "\x0a\x08\x0a\x01" "a" "\x12\x01" "1" "\x18\x01"
                           "\x0a\x08\x0a\x01" "a" "\x12\x01" "2" "\x18\x02"
                           "\x0a\x02\x12\x00"
                           "\x10\x08")),
                &sequence, &items)),
            0);
  EXPECT_EQ(Summary(items), "a=1@1;");
  EXPECT_EQ(sequence, 8u);
  // Delete answers carry their body in field 3, clear answers in field 4; both hold the sequence
  // in field 1.
  codec.DecodeDeleteResponse(AttributeCodecAnswer(AttributeCodecRaw("\x1a\x02\x08\x03")), &sequence);
  EXPECT_EQ(sequence, 3u);
  codec.DecodeClearResponse(AttributeCodecAnswer(AttributeCodecRaw("\x22\x02\x08\x04")), &sequence);
  EXPECT_EQ(sequence, 4u);

  // The second body announces five bytes but has one. The third pairs error 11 with a body holding
  // 9, which the delete decoder must not store as the sequence.
  struct Case {
    std::string body;
    int32_t code;
    std::string message;
  } cases[] = {
      {"", 6001, "parse response failed"},
      {AttributeCodecRaw("\x0a\x05\x08"), 6001, "parse response failed"},
      {AttributeCodecRaw("\x0a\x05\x08\x0b\x12\x01x\x1a\x02\x08\x09"), 11, "x"},
  };
  for (const Case& c : cases) {
    // No answer here carries 42, so finding it afterwards shows that neither decoder wrote to the
    // sequence.
    uint64_t kept = 42;
    Items untouched;
    const base::Value result = codec.DecodeGetAllAttributeResponse(AttributeCodecAnswer(c.body), &kept, &untouched);
    EXPECT_EQ(GroupResultCode(result), c.code);
    EXPECT_EQ(GroupResultMessage(result), c.message);
    EXPECT_EQ(GroupResultCode(codec.DecodeDeleteResponse(AttributeCodecAnswer(c.body), &kept)), c.code);
    EXPECT_EQ(kept, 42u);
    EXPECT_TRUE(untouched.empty());
  }
}

}  // namespace
