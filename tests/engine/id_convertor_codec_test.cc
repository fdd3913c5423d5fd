// The ID-conversion bodies against bytes written by hand from their layout,
// and the answer decoder against a table of damaged answers.
#include "core/engine/id/id_convertor_codec.h"

#include <gtest/gtest.h>

#include <string>

namespace id_convertor_codec_test {

using im::basic::NQCopyOnWriteBuffer;

// Passes the length explicitly, so zero bytes inside a body reach the decoder and an empty string
// becomes a zero-length buffer.
NQCopyOnWriteBuffer Buffer(const std::string& bytes) {
  return NQCopyOnWriteBuffer(bytes.data(), bytes.size());
}

std::string Bytes(const std::unique_ptr<NQCopyOnWriteBuffer>& buffer) {
  // A null buffer becomes readable text, so a missing body fails the comparison instead of being
  // dereferenced.
  if (buffer == nullptr) return "<null>";
  return std::string(reinterpret_cast<const char*>(buffer->cdata()), buffer->size());
}

// App ID 1400 is the varint F8 0A; tiny ID 10000 is 90 4E, 300000 is E0 A7 12.
const std::string kHead("\x0a\x03\x08\xf8\x0a", 5);

TEST(IDConvertorCodecTest, RequestsMatchTheLayout) {
  IDConvertorCodec codec;
  // Each tiny ID is its own field 2 varint under a repeated 0x10 tag, not one packed run.
  EXPECT_EQ(Bytes(codec.EncodeTinyIDToUserIDRequest(1400, {10000, 300000})),
            kHead + std::string("\x10\x90\x4e\x10\xe0\xa7\x12", 7));
  // Each user ID is a nested field 2 message: 0x12, length 5, then 0x1A, length 3 and the text.
  // The literals are split before "ann" and "bob" because a and b are hex digits and would
  // otherwise extend the \x03 escape.
  EXPECT_EQ(Bytes(codec.EncodeUserIDToTinyIDRequest(1400, {"ann", "bob"})),
            kHead + std::string("\x12\x05\x1a\x03" "ann" "\x12\x05\x1a\x03" "bob", 14));
  // No IDs means no buffer at all, not a body holding only the head.
  EXPECT_EQ(codec.EncodeTinyIDToUserIDRequest(1400, {}), nullptr);
  EXPECT_EQ(codec.EncodeUserIDToTinyIDRequest(1400, {}), nullptr);
}

// An item {3 "ann", 4 10000}.
const std::string kAnnItem("\x12\x08\x1a\x03" "ann" "\x20\x90\x4e", 10);

TEST(IDConvertorCodecTest, AnswerGivesTheItems) {
  const std::string body = std::string("\x0a\x04\x08\x00\x12\x00", 6) + kAnnItem +
                           std::string("\x12\x05\x1a\x03" "bob", 7);  // bob without a tiny ID
  base::Value answer = IDConvertorCodec().DecodeResponse(Buffer(body));
  EXPECT_EQ(answer.FindUint32Key("uint32_code"), 0u);
  const base::Value* list = answer.FindListKey("rpt_msg_kev_user_id");
  ASSERT_NE(list, nullptr);
  ASSERT_EQ(list->GetList().size(), 2u);
  EXPECT_EQ(*list->GetList()[0].FindStringKey("bytes_open_id"), "ann");
  EXPECT_EQ(list->GetList()[0].FindUint64Key("uint64_tiny_id"), 10000u);
  EXPECT_EQ(*list->GetList()[1].FindStringKey("bytes_open_id"), "bob");
  // A field missing from the item leaves its key out, so callers can tell it from a tiny ID of 0.
  EXPECT_FALSE(list->GetList()[1].FindUint64Key("uint64_tiny_id").has_value());
}

TEST(IDConvertorCodecTest, DamagedAnswers) {
  struct Case {
    const char* name;
    std::string body;
    uint32_t code;
    std::string message;
    int items;  // -1: no list
  };
  // Length 4 with only two bytes left fails as a cut field. A non-zero result code drops even a
  // well-formed item, while a missing head counts as code 0. Field 2 sent as a varint (0x10) is
  // skipped without an error.
  const Case cases[] = {
      {"empty body", "", 0, "", -1},
      {"not protobuf", "\xff", 6001, "decode pb failed", -1},
      {"cut mid-field", std::string("\x0a\x04\x08\x00", 4), 6001, "decode pb failed", -1},
      {"error result", std::string("\x0a\x08\x08\x05\x12\x04" "busy", 10) + kAnnItem, 5, "busy", -1},
      {"no result head", kAnnItem, 0, "", 1},
      {"head without items", std::string("\x0a\x02\x08\x00", 4), 0, "", -1},
      {"items of the wrong wire type", std::string("\x10\x05", 2), 0, "", -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    base::Value answer = IDConvertorCodec().DecodeResponse(Buffer(c.body));
    EXPECT_EQ(answer.FindUint32Key("uint32_code"), c.code);
    // The message key must exist on success too, holding an empty string.
    ASSERT_NE(answer.FindStringKey("bytes_err_msg"), nullptr);
    EXPECT_EQ(*answer.FindStringKey("bytes_err_msg"), c.message);
    const base::Value* list = answer.FindListKey("rpt_msg_kev_user_id");
    // Without items the list key itself is absent; an empty list would fail here.
    if (c.items < 0) {
      EXPECT_EQ(list, nullptr);
    } else {
      ASSERT_NE(list, nullptr);
      EXPECT_EQ(list->GetList().size(), static_cast<size_t>(c.items));
    }
  }
}

TEST(IDConvertorCodecTest, AnswerItemsAreCappedAtTheLargestRequest) {
  std::string body;
  // The items are identical, so this also shows that the cap counts repeats and cuts off the
  // surplus without rejecting the answer.
  for (size_t i = 0; i < IDConvertorCodec::kMaxAnswerItems + 5; ++i) body += kAnnItem;
  base::Value answer = IDConvertorCodec().DecodeResponse(Buffer(body));
  const base::Value* list = answer.FindListKey("rpt_msg_kev_user_id");
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(list->GetList().size(), IDConvertorCodec::kMaxAnswerItems);
}

}  // namespace id_convertor_codec_test
