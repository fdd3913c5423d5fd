// The friend-application bodies against their byte layouts (written by hand).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/relationship/application/friend_application_codec.h"
#include "testing/support/wire_bytes.h"

namespace {

using nerova::testing::AnswerBuffer;
using nerova::testing::ByteString;
using nerova::testing::WrittenBytes;

using Codec = FriendApplicationCodec;

// One byte each for the key and the length, then the text, so TextField(0x1A, "s") is 1A 01 73. It
// fits texts of up to 127 bytes; a longer one needs a length varint of two bytes.
std::string TextField(int key, const std::string& text) { return ByteString({key, static_cast<int>(text.size())}) + text; }

// A result without an error_code reads as -1, so it can't pass for the success code 0.
int64_t CodeOf(const base::Value& result) { return result.FindInt64Key("error_code").value_or(-1); }
// The marker keeps an absent error_message apart from one that is present but empty.
std::string TextOf(const base::Value& result) {
  const std::string* text = result.FindStringKey("error_message");
  return text ? *text : "<none>";
}

TEST(FriendApplicationCodecTest, RequestBodiesMatchTheirLayouts) {
  // Key 0x08 is field 1 as a varint, and 91 4E is 10001: 0x11 + 0x4E * 128 = 17 + 9984.
  const std::string self = ByteString({0x08, 0x91, 0x4E});
  // Zeros are written out (18 00 and 28 00), not left off as defaults.
  EXPECT_EQ(WrittenBytes(Codec::EncodeGetApplicationListRequest(10001, 0, 0)),
            self + TextField(0x12, "Pendency_Type_Both") + ByteString({0x18, 0x00, 0x20, 0x64, 0x28, 0x00}));
  // The second argument travels in field 3 and the third in field 5; field 4 stays at 0x64 in both
  // requests.
  EXPECT_EQ(WrittenBytes(Codec::EncodeGetApplicationListRequest(10001, 5, 7)),
            self + TextField(0x12, "Pendency_Type_Both") + ByteString({0x18, 0x05, 0x20, 0x64, 0x28, 0x07}));
  // AC 02 is 300: 0x2C + 2 * 128 = 44 + 256.
  EXPECT_EQ(WrittenBytes(Codec::EncodeSetApplicationListReadRequest(10001, 300)), self + ByteString({0x10, 0xAC, 0x02}));
  // Tiny IDs in ascending user-ID order: "al" (10003) before "bob" (10002).
  const std::map<std::string, uint64_t> ids = {{"bob", 10002}, {"al", 10003}};
  // Each tiny ID carries its own 0x18 key, so the list is not packed. 93 4E is 10003 and 92 4E is
  // 10002.
  EXPECT_EQ(WrittenBytes(Codec::EncodeDeleteApplicationRequest(10001, ids, 2)),
            self + TextField(0x12, "Pendency_Type_SendOut") + ByteString({0x18, 0x93, 0x4E, 0x18, 0x92, 0x4E}));
  EXPECT_EQ(WrittenBytes(Codec::EncodeDeleteApplicationRequest(10001, ids, 1)),
            self + TextField(0x12, "Pendency_Type_ComeIn") + ByteString({0x18, 0x93, 0x4E, 0x18, 0x92, 0x4E}));
  // An unknown type writes no word.
  EXPECT_EQ(WrittenBytes(Codec::EncodeDeleteApplicationRequest(10001, {{"bob", 10002}}, 9)),
            self + ByteString({0x18, 0x92, 0x4E}));
}

TEST(FriendApplicationCodecTest, PagesAndResults) {
  const std::string come_in = ByteString({0x08, 0x92, 0x4E, 0x10, 0x05}) + TextField(0x1A, "s") + TextField(0x22, "w") +
                              TextField(0x2A, "n") + TextField(0x32, "Pendency_Type_ComeIn");
  const std::string both = ByteString({0x08, 0x93, 0x4E}) + TextField(0x32, "Pendency_Type_Both");
  // The third item is one byte, 0xFF, a varint that announces another byte and ends. Its length
  // prefix is sound, so the outer message still parses and the page fields 2, 3 and 4 after it are
  // read.
  const std::string body = TextField(0x0A, come_in) + TextField(0x0A, both) + ByteString({0x0A, 0x01, 0xFF}) +
                           ByteString({0x10, 0x05, 0x18, 0x03, 0x20, 0x07});
  Codec::Page page;
  std::vector<im::FriendApplication> applications;
  base::Value result = Codec::DecodeGetApplicationListResponse(AnswerBuffer(body), &page, &applications);
  EXPECT_EQ(CodeOf(result), 0);
  EXPECT_EQ(TextOf(result), "OK");
  EXPECT_EQ(page.first, 5u);
  EXPECT_EQ(page.unread, 3u);
  EXPECT_EQ(page.second, 7u);
  ASSERT_EQ(applications.size(), 2u);  // the unparsable item is skipped
  EXPECT_EQ(applications[0].tiny_id, 10002u);
  EXPECT_EQ(applications[0].add_time, 5u);
  EXPECT_EQ(applications[0].add_source, "s");
  EXPECT_EQ(applications[0].add_wording, "w");
  EXPECT_EQ(applications[0].nick_name, "n");
  EXPECT_EQ(applications[0].type, 1);
  EXPECT_EQ(applications[1].type, 0);  // "Both" is not a type of one application

  std::vector<im::FriendOperationResult> results;
  result = Codec::DecodeDeleteApplicationResponse(
      AnswerBuffer(TextField(0x0A, ByteString({0x08, 0x92, 0x4E, 0x10, 0x05}) + TextField(0x1A, "x"))), &results);
  EXPECT_EQ(CodeOf(result), 0);
  ASSERT_EQ(results.size(), 1u);
  EXPECT_EQ(results[0].tiny_id, 10002u);
  EXPECT_EQ(results[0].result_code, 5u);
  EXPECT_EQ(results[0].result_info, "x");

  // C8 3E is 72 + 62 * 128 = 8008, field 1001 as a varint, here 9. D2 3E is 8018, field 1002 as a
  // text, here "e".
  const std::string server_error = ByteString({0xC8, 0x3E, 0x09, 0xD2, 0x3E, 0x01, 'e'});
  // Both bodies go through the three decoders: a server's error keeps its own code and text, while
  // an unparsable body gives 6001.
  for (const std::string& bad : {server_error, ByteString({0xFF})}) {
    const bool unparsable = bad.size() == 1;
    applications.clear();
    base::Value r = Codec::DecodeGetApplicationListResponse(AnswerBuffer(bad), &page, &applications);
    EXPECT_EQ(CodeOf(r), unparsable ? 6001 : 9);
    EXPECT_EQ(TextOf(r), unparsable ? "decode response failed" : "e");
    r = Codec::DecodeSetApplicationListReadResponse(AnswerBuffer(bad));
    EXPECT_EQ(CodeOf(r), unparsable ? 6001 : 9);
    // The earlier decode left one result here; without the clear, the emptiness check below would
    // fail on that old entry.
    results.clear();
    r = Codec::DecodeDeleteApplicationResponse(AnswerBuffer(bad), &results);
    EXPECT_EQ(CodeOf(r), unparsable ? 6001 : 9);
    EXPECT_TRUE(results.empty());
  }
  EXPECT_EQ(CodeOf(Codec::DecodeSetApplicationListReadResponse(AnswerBuffer(""))), 0);
}

}  // namespace
