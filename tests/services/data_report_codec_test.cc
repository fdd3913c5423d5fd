/*
 * Pins the bytes that DataReportCodec writes and reads by comparing them with a body put together
 * by hand. The constants nest from the inside out: head, event and quality record form an item,
 * and the item forms the body. Encoding must produce that body and decoding must accept it, so a
 * change on one side only is noticed. Damaged bodies and the server's answer are covered
 * separately.
 */
#include "core/services/report/data_report_codec.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using im::basic::NQCopyOnWriteBuffer;

NQCopyOnWriteBuffer Buffer(const std::string& bytes) { return NQCopyOnWriteBuffer(bytes.data(), bytes.size()); }
std::string Text(const NQCopyOnWriteBuffer& buffer) {
  return std::string(reinterpret_cast<const char*>(buffer.cdata()), buffer.size());
}

// One item written by hand from the body layout: every field present, in
// ascending order, 0 and empty included; the rates as fixed 64-bit doubles.
const std::string kHead(
    "\x08\x01\x12\x00\x1a\x00\x20\x00\x2a\x00\x32\x00\x38\x00\x40\x00\x4a\x00\x50\x00\x58\x00", 22);
// The count is passed because a plain literal would end at its first zero byte. Code 300 is the
// varint ac 02: 0x2c + 2 x 128 = 44 + 256.
const std::string kEvent(
    "\x08\x03\x10\x00\x18\x00\x22\x00\x2a\x00\x30\x00\x3a\x00"
    "\x40\xac\x02"  // code 300
    "\x4a\x01m"     // message "m"
    "\x52\x00\x5a\x00\x60\x00\x68\x00\x70\x00\x78\x00",
    32);
// The last tag needs two bytes: field 16 with wire type 2 gives 16 x 8 + 2 = 130, above 127.
const std::string kQuality(
    "\x08\x04\x10\x00\x18\x00\x22\x00\x2a\x00\x30\x00\x3a\x00\x40\x00\x48\x00"
    "\x50\x02\x58\x01"                      // total 2, success 1
    "\x61\x00\x00\x00\x00\x00\x00\x49\x40"  // success rate 50.0
    "\x68\x00"
    "\x71\x00\x00\x00\x00\x00\x00\x00\x00"
    "\x79\x00\x00\x00\x00\x00\x00\x00\x00"
    "\x82\x01\x00",  // field 16, empty text
    54);
// The lengths follow from the parts: 22 = 0x16, 32 = 0x20, 54 = 0x36, so the item has 2 + 22 + 2 +
// 32 + 2 + 54 = 114 = 0x72 bytes. A new field in a part changes its count and both lengths around
// it.
const std::string kItem = std::string("\x0a\x16", 2) + kHead + "\x12\x20" + kEvent + "\x1a\x36" + kQuality;
const std::string kBody = std::string("\x0a\x72", 2) + kItem;

// The head keeps its defaults, which must therefore encode as kHead, with 1 in field 1.
ReportRequest GoldenRequest() {
  ReportRequest request;
  ReportEventRecord event;
  event.event_type = 3;
  event.code = 300;
  event.message = "m";
  request.events.push_back(event);
  QualityReportRecord quality;
  quality.quality_type = 4;
  quality.total = 2;
  quality.success = 1;
  quality.success_rate = 50.0;
  request.quality_records.push_back(quality);
  return request;
}

TEST(DataReportCodecTest, BodyMatchesTheLayoutAndReadsBack) {
  ASSERT_EQ(kBody.size(), 116u);
  DataReportCodec codec;
  std::optional<NQCopyOnWriteBuffer> body = codec.EncodeReportRequest({GoldenRequest()});
  ASSERT_TRUE(body.has_value());
  EXPECT_EQ(Text(*body), kBody);

  std::vector<ReportRequest> read;
  ASSERT_TRUE(codec.DecodeReportRequest(Buffer(kBody), &read));
  ASSERT_EQ(read.size(), 1u);
  EXPECT_EQ(read[0], GoldenRequest());

  EXPECT_FALSE(codec.EncodeReportRequest({}).has_value());
}

TEST(DataReportCodecTest, DamagedBodies) {
  // An item without a head is skipped with its records; the others stay.
  const std::string headless = std::string("\x0a\x22\x12\x20", 4) + kEvent;
  struct Case {
    const char* name;
    std::string body;
    bool parses;
    size_t items;
  };
  // The truncated body announces 114 bytes but has 58 left. In ff ff each byte says that another
  // follows, so the tag never ends.
  const Case cases[] = {
      {"empty", "", false, 0},
      {"truncated item", kBody.substr(0, 60), false, 0},
      {"item that is not a message", std::string("\x0a\x02\xff\xff", 4), false, 0},
      {"headless item, then a full one", headless + kBody, true, 1},
      {"two items", kBody + kBody, true, 2},
  };
  DataReportCodec codec;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<ReportRequest> read;
    EXPECT_EQ(codec.DecodeReportRequest(Buffer(c.body), &read), c.parses);
    EXPECT_EQ(read.size(), c.items);
  }
}

// The literal is split before "busy" because b is a hex digit and would be read as part of \x04.
TEST(DataReportCodecTest, Answer) {
  DataReportCodec codec;
  // 1: 1, 2: "busy".
  std::optional<base::Value> answer = codec.DecodeReportResponse(Buffer(std::string("\x08\x01\x12\x04" "busy", 8)));
  ASSERT_TRUE(answer.has_value());
  EXPECT_EQ(answer->FindUint32Key("uint32_result"), 1u);
  ASSERT_NE(answer->FindStringKey("string_err_msg"), nullptr);
  EXPECT_EQ(*answer->FindStringKey("string_err_msg"), "busy");
  EXPECT_FALSE(codec.DecodeReportResponse(Buffer("\x0a\x05")).has_value());
}

}  // namespace
