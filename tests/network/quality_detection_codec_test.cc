// The quality bodies against bytes written by hand from the wire tables: a
// pushed TCP task, an HTTP task, the IPv6 rule, damaged bodies, and the
// report of one TCP target.
#include "core/network/quality/quality_detection_codec.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/foundation/util/common_util.h"
#include "core/model/settings/network_info.h"
#include "testing/server/quality_bodies.h"

namespace {

using im::basic::NQCopyOnWriteBuffer;

NQCopyOnWriteBuffer QualityDetectionCodecFromHex(const std::string& hex) {
  std::string bytes(hex.size() / 2, '\0');
  CommonUtil::HexDecode(hex, reinterpret_cast<uint8_t*>(bytes.data()), bytes.size());
  return NQCopyOnWriteBuffer(bytes.data(), bytes.size());
}

std::string ToHex(const NQCopyOnWriteBuffer& buffer) { return CommonUtil::HexEncode(buffer.cdata(), buffer.size()); }

constexpr uint32_t kIPv4 = 1;
constexpr uint32_t kIPv6Only = 2;

TEST(QualityDetectionCodecTest, DecodesATcpTask) {
  const std::string hex =
      "082a"                          // 1 task id 42
      "10e807"                        // 2 request time 1000
      "1a027631"                      // 3 version "v1"
      "2002"                          // 4 type 2
      "28d209"                        // 5 tiny id 1234
      "3a08" "088a808008" "10c03e"    // 7 target: 1 IPv4 10.0.0.1, 2 port 8000
      "3a13" "088a808008" "10bb03"    // 7 target: 1 IPv4 10.0.0.1, 2 port 443,
      "1a093139322e302e322e35"        //   3 text "192.0.2.5" (wins)
      "3a0d" "1a093139322e302e322e36"  // 7 target: "192.0.2.6",
      "1000"                          //   port 0 (skipped)
      "4003"                          // 8 delay 3 s
      "483c"                          // 9 interval 60 s
      "5002"                          // 10 probes 2
      "5864"                          // 11 packet interval 100 ms
      "60e807"                        // 12 packet time-out 1000 ms
      "6a03616263"                    // 13 payload "abc"
      "880101";                       // 17 first IP prior
  QualityDetectionTask task;
  ASSERT_TRUE(QualityDetectionCodec::Decode(QualityDetectionCodecFromHex(hex), kIPv4, &task));
  EXPECT_EQ(task.task_id, 42u);
  EXPECT_EQ(task.reqeust_time, 1000u);
  EXPECT_EQ(task.version, "v1");
  EXPECT_EQ(task.task_type, 2);
  EXPECT_EQ(task.tiny_id, 1234u);
  ASSERT_EQ(task.tcp_server_address_list.size(), 2u);
  EXPECT_EQ(task.tcp_server_address_list[0].ToString(), "10.0.0.1:8000");
  EXPECT_EQ(task.tcp_server_address_list[1].ToString(), "192.0.2.5:443");
  EXPECT_FALSE(task.tcp_server_address_list[0].is_ipv6);
  EXPECT_EQ(task.delay, 3u);
  EXPECT_EQ(task.task_interval, 60u);
  EXPECT_EQ(task.detect_package_count, 2u);
  EXPECT_EQ(task.packet_interval, 100u);
  EXPECT_EQ(task.packet_timeout, 1000u);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(task.package_data.cdata()), task.package_data.size()), "abc");
  EXPECT_TRUE(task.first_ip_prior);
  EXPECT_TRUE(task.http_url_address_list.empty());
  EXPECT_EQ(task.ToString(),
            "task_id:42|reqeust_time:1000s|version:v1|task_type:tcp quality detection|tiny_id:1234|delay:3s|"
            "task_interval:60s|packet interval:100ms|packet timeout:1000ms|package_data size:3|"
            "detect_package_count:2|first_ip_prior:true|tcp_server_address_list:<10.0.0.1:8000,192.0.2.5:443>");
}

TEST(QualityDetectionCodecTest, DecodesAnHttpTask) {
  const std::string hex =
      "2003"                                        // 4 type 3
      "3a17" "2a0a687474703a2f2f682f78"             // 7 target: 5 URL "http://h/x",
      "1a093139322e302e322e39"                      //   3 direct IP "192.0.2.9"
      "3a0b" "1a093139322e302e322e39"               // 7 target without URL (skipped)
      "7001"                                        // 14 POST
      "8201" "08" "0a03582d41" "120131"             // 16 header X-A: 1
      "8201" "05" "0a00" "120176"                   // 16 header without name (skipped)
      "8201" "0c" "0a03582d42" "1205610d0a6262";    // 16 header with a line break (skipped)
  QualityDetectionTask task;
  ASSERT_TRUE(QualityDetectionCodec::Decode(QualityDetectionCodecFromHex(hex), kIPv4, &task));
  ASSERT_EQ(task.http_url_address_list.size(), 1u);
  EXPECT_EQ(task.http_url_address_list[0].url, "http://h/x");
  EXPECT_EQ(task.http_url_address_list[0].direct_ip, "192.0.2.9");
  EXPECT_EQ(task.http_method, QualityDetectionTask::kHttpMethodPost);
  EXPECT_EQ(task.http_headers.size(), 1u);
  EXPECT_EQ(task.http_headers.GetHeader("X-A"), "1");
  // Header values stay out of the log text.
  EXPECT_NE(task.ToString().find("|http_url_address_list:<url:http://h/x|direct_ip:192.0.2.9>|"
                                 "http_headers:<X-A:<1 bytes>>|http_method:Post"),
            std::string::npos);

  // Any method but 1 is a GET.
  QualityDetectionTask get;
  ASSERT_TRUE(QualityDetectionCodec::Decode(QualityDetectionCodecFromHex("20037002"), kIPv4, &get));
  EXPECT_EQ(get.http_method, QualityDetectionTask::kHttpMethodGet);
}

TEST(QualityDetectionCodecTest, AnHttpTaskWithTooManyHeadersIsRefused) {
  // Type 3 and |count| headers with distinct names.
  auto body = [](size_t count) {
    std::string bytes = "\x20\x03";
    for (size_t i = 0; i < count; ++i) {
      const std::string name = "h" + std::to_string(1000 + i);
      bytes += std::string("\x82\x01\x0b\x0a\x05", 5) + name + std::string("\x12\x02vv", 4);
    }
    return NQCopyOnWriteBuffer(bytes.data(), bytes.size());
  };
  QualityDetectionTask task;
  ASSERT_TRUE(QualityDetectionCodec::Decode(body(QualityDetectionCodec::kMaxHttpHeaders), kIPv4, &task));
  EXPECT_EQ(task.http_headers.size(), QualityDetectionCodec::kMaxHttpHeaders);
  QualityDetectionTask refused;
  EXPECT_FALSE(QualityDetectionCodec::Decode(body(QualityDetectionCodec::kMaxHttpHeaders + 1), kIPv4, &refused));
  EXPECT_TRUE(refused.http_headers.empty());
}

TEST(QualityDetectionCodecTest, IPv6TextsOnlyOnAnIPv6OnlyNetwork) {
  // Type 2; 6 = 1; one target: 1 IPv4 10.0.0.1, 2 port 80, 4 IPv6 "2001:db8::1".
  const std::string with_flag = "2002" "3001" "3a14" "088a808008" "1050" "220b323030313a6462383a3a31";
  const std::string without_flag = "2002" "3a14" "088a808008" "1050" "220b323030313a6462383a3a31";
  struct Case {
    const std::string* body;
    uint32_t ip_type;
    const char* address;
    bool ipv6;
  };
  const Case cases[] = {
      {&with_flag, kIPv6Only, "2001:db8::1:80", true},
      {&with_flag, kIPv4, "10.0.0.1:80", false},
      {&with_flag, 3, "10.0.0.1:80", false},
      {&without_flag, kIPv6Only, "10.0.0.1:80", false},
  };
  for (const Case& c : cases) {
    QualityDetectionTask task;
    ASSERT_TRUE(QualityDetectionCodec::Decode(QualityDetectionCodecFromHex(*c.body), c.ip_type, &task));
    ASSERT_EQ(task.tcp_server_address_list.size(), 1u) << c.address;
    EXPECT_EQ(task.tcp_server_address_list[0].ToString(), c.address);
    EXPECT_EQ(task.tcp_server_address_list[0].is_ipv6, c.ipv6);
  }
}

TEST(QualityDetectionCodecTest, DamagedBodies) {
  const char* bodies[] = {
      "",            // empty
      "0a05616263",  // field 1 as bytes, cut short
      "08",          // a key without its value
      "3a0a0801",    // a target longer than the body
      "ffffffffffffffffffff01",  // an over-long varint key
  };
  for (const char* hex : bodies) {
    QualityDetectionTask task;
    EXPECT_FALSE(QualityDetectionCodec::Decode(QualityDetectionCodecFromHex(hex), kIPv4, &task)) << hex;
  }
  // A target that is not a message is skipped; the task still decodes.
  QualityDetectionTask task;
  ASSERT_TRUE(QualityDetectionCodec::Decode(QualityDetectionCodecFromHex("2002" "3a02ffff"), kIPv4, &task));
  EXPECT_TRUE(task.tcp_server_address_list.empty());
}

TEST(QualityDetectionCodecTest, EncodesAReport) {
  QualityDetectionReport report;
  report.task_id = 7;
  report.reqeust_time = 100;
  report.version = "v";
  report.task_type = 2;
  report.tiny_id = 5;
  report.qul_app_id = 1;
  report.sdk_app_id = 2;
  report.client_info = "c";
  report.sdk_version = "s";
  QualityDetectionResultItem item;
  item.result_code = 0;
  item.server_address = im::ServerAddress("1.2.3.4", 80);
  item.ip_type = 1;
  item.detect_package_count = 2;
  item.send_package_begin_time = 5999;
  item.send_package_end_time = 7000;
  item.receive_package_length = 3;
  item.response_data = NQCopyOnWriteBuffer("abc", 3);
  item.sent_package_count = 2;
  item.receive_package_count = 1;
  item.connection_list.emplace_back(1, 2);
  item.package_timeout_count = 1;
  item.up_speed = 10;
  item.down_speed = 20;
  item.signal_wifi = "w";
  item.http_url_address = im::common::HttpURLAddress("http://not/sent", "");
  report.result_item_list.push_back(item);

  const std::string expected =
      "0807" "1064" "1a0176" "2002" "2805" "3001" "3802" "420163" "4a0173"  // 1..9
      "5243"                  // 10 item, 67 bytes:
      "0800"                  //   1 result code 0
      "1000"                  //   2 client IPv4: none, 0
      "2081848c20"            //   4 server IPv4 1.2.3.4
      "3050"                  //   6 port 80
      "3801" "4000" "4802"    //   7 IP type, 8 apn, 9 probes
      "5005" "5807"           //   10, 11 begin and end, seconds
      "6003" "6a03616263"     //   12 length, 13 answer
      "7200" "7800" "800100"  //   14 domain "", 15 DNS time, 16 DNS success
      "880102" "900101"       //   17 sent, 18 received
      "9a01040801" "1002"     //   19 connection time (1, 2)
      "a00101" "a80100"       //   20 time-outs, 21 connect failures
      "b0010a" "b80114"       //   22 up, 23 down
      "c2010177" "ca0100";    //   24 Wi-Fi signal "w", 25 other signal ""
  std::unique_ptr<NQCopyOnWriteBuffer> body = QualityDetectionCodec::Encode(report);
  ASSERT_NE(body, nullptr);
  EXPECT_EQ(ToHex(*body), expected);

  // An HTTP report carries each item's URL; an address marked IPv6 goes as
  // text.
  report.task_type = 3;
  report.result_item_list[0].server_address = im::ServerAddress("2001:db8::1", 443, false, true);
  body = QualityDetectionCodec::Encode(report);
  nerova::testing::QualityReport read;
  ASSERT_TRUE(nerova::testing::QualityBodies::ReadReport(
      std::string(reinterpret_cast<const char*>(body->cdata()), body->size()), &read));
  ASSERT_EQ(read.items.size(), 1u);
  EXPECT_EQ(read.items[0].url, "http://not/sent");
  EXPECT_EQ(read.items[0].server_address, "2001:db8::1:443");
  EXPECT_FALSE(read.items[0].server_ipv4.has_value());
  EXPECT_EQ(read.items[0].client_ipv4, 0u);
}

TEST(QualityDetectionCodecTest, IPv4Numbers) {
  EXPECT_EQ(QualityDetectionCodec::IPv4ToNumber("1.2.3.4"), 0x04030201u);
  EXPECT_EQ(QualityDetectionCodec::NumberToIPv4(0x04030201u), "1.2.3.4");
  for (const char* text : {"", "::1", "2001:db8::1", "host", "1.2.3"}) {
    EXPECT_EQ(QualityDetectionCodec::IPv4ToNumber(text), 0u) << text;
  }
}

}  // namespace
