// The read-report bodies and notifies against bytes written by hand from
// their layouts, and damaged notifies that yield no record.
#include "core/message/read/message_read_report_codec.h"
#include "testing/support/wire_bytes.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using nerova::testing::AnswerBuffer;
using nerova::testing::WrittenBytes;

TEST(MessageReadReportCodecTest, ReportsFollowTheLayout) {
  // 12 0b {08 91 4e | 10 ff ff ff ff 0f (the low 32 bits) | 18 01}
  EXPECT_EQ(WrittenBytes(MessageReadReportCodec::EncodeC2CReadReportRequest(10001, (uint64_t{1} << 32) + 0xffffffffu, true)),
            std::string("\x12\x0b\x08\x91\x4e\x10\xff\xff\xff\xff\x0f\x18\x01", 13));
  EXPECT_EQ(WrittenBytes(MessageReadReportCodec::EncodeGroupReadReportRequest("g1", 300)),
            std::string("\x0a\x02g1\x10\xac\x02", 7));
  // A topic goes under its community with the topic in field 3.
  const std::string topic = "@QRV#_c1@TOPIC#_t1";
  EXPECT_EQ(WrittenBytes(MessageReadReportCodec::EncodeGroupReadReportRequest(topic, 1)),
            std::string("\x0a\x08@QRV#_c1\x10\x01\x1a", 13) + std::string(1, static_cast<char>(topic.size())) + topic);

  // The two answers read alike; an empty one is success for both.
  struct Case {
    std::string body;
    uint32_t c2c_code;
    uint32_t group_code;
    std::string message;
  };
  const Case cases[] = {
      {"", 0, 0, ""},
      {std::string("\x10\x01", 2), 0, 0, ""},                // no field 1: success
      {std::string("\x0a\x05\x08\x97\x4e\x12\x00", 7), 10007, 10007, ""},
      {std::string("\x0a\x06\x08\x01\x12\x02no", 8), 1, 1, "no"},
      {std::string("\x0a\x09\x08", 3), 6001, 6001, "decode pb failed"},  // cut inside field 1
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.body));
    const ReadReportResult c2c = MessageReadReportCodec::DecodeC2CMessageReadResponse(AnswerBuffer(c.body));
    EXPECT_EQ(c2c.code, c.c2c_code);
    EXPECT_EQ(c2c.message, c.c2c_code == 6001 ? "decode pb failed" : c.message);
    const ReadReportResult group = MessageReadReportCodec::DecodeGroupMessageReadResponse(AnswerBuffer(c.body));
    EXPECT_EQ(group.code, c.group_code);
    EXPECT_EQ(group.message, c.group_code == 6001 ? "decode pb failed" : c.message);
  }
}

TEST(MessageReadReportCodecTest, NotifiesFollowTheLayout) {
  // 22 06 {08 91 4e 10 e4 00 (100)} | 2a 06 {0a 02 "g1" 10 07} | 2a 0a {0a 02 "c1" 10 03 1a 02 "t1"}
  const std::string read = std::string("\x22\x06\x08\x91\x4e\x10\x64", 8) + "\x2a\x06\x0a\x02g1\x10\x07" +
                           "\x2a\x0a\x0a\x02" "c1\x10\x03\x1a\x02t1";
  std::vector<C2CUnreadInfo> c2c;
  std::vector<GroupUnreadInfo> groups;
  EXPECT_EQ(MessageReadReportCodec::DecodeReadNotify(read, &c2c, &groups).code, 0u);
  ASSERT_EQ(c2c.size(), 1u);
  EXPECT_EQ(c2c[0].tiny_id, 10001u);
  EXPECT_EQ(c2c[0].message_read_timestamp, 100u);
  ASSERT_EQ(groups.size(), 2u);
  EXPECT_EQ(groups[0].group_id, "g1");
  EXPECT_EQ(groups[0].group_read_sequence, 7u);
  EXPECT_EQ(groups[1].group_id, "t1") << "a topic's own ID names its conversation";

  // 08 92 4e | 22 02 {10 05} | 22 02 {10 09}
  std::vector<im::C2CMessageReceiptInfo> receipts;
  EXPECT_EQ(MessageReadReportCodec::DecodeReceiptNotify(std::string("\x08\x92\x4e\x22\x02\x10\x05\x22\x02\x10\x09", 11),
                                                        &receipts)
                .code,
            0u);
  ASSERT_EQ(receipts.size(), 2u);
  EXPECT_EQ(receipts[1].tiny_id, 10002u);
  EXPECT_EQ(receipts[1].receipt_timestamp, 9u);

  c2c.clear();
  receipts.clear();
  EXPECT_EQ(MessageReadReportCodec::DecodeReadNotify(read.substr(0, 4), &c2c, &groups).code, 6001u);
  EXPECT_EQ(MessageReadReportCodec::DecodeReceiptNotify(std::string("\x22\x09\x10", 3), &receipts).code, 6001u);
  EXPECT_TRUE(c2c.empty());
  EXPECT_TRUE(receipts.empty());
}

}  // namespace
