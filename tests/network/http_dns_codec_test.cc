#include "core/network/address/http_dns_codec.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/foundation/crypto/des_ecb.h"
#include "core/foundation/crypto/key_settings.h"
#include "core/foundation/util/common_util.h"

namespace {

const std::string kKey = "k3Y!dns8";

// The answer body a service would send for |plain|.
std::string Body(const std::string& plain, const std::string& key = kKey) {
  std::string cipher;
  EXPECT_TRUE(DesEcbEncrypt(plain, &cipher, key));
  return CommonUtil::HexEncode(cipher.data(), cipher.size());
}

std::vector<std::string> Texts(const std::vector<im::ServerAddress>& list) {
  std::vector<std::string> out;
  for (const auto& a : list) out.push_back(a.ToString());
  return out;
}

TEST(HttpDnsCodecTest, PiecesAndPorts) {
  const std::string body = Body("10.1.2.3;;not-an-ip;2001:db8::7");
  EXPECT_EQ(Texts(HttpDnsCodec::DecodeAnswer(200, body, kKey, 0)),
            (std::vector<std::string>{"10.1.2.3:8080", "10.1.2.3:80", "2001:db8::7:8080", "2001:db8::7:80"}));
  EXPECT_EQ(Texts(HttpDnsCodec::DecodeAnswer(200, body, kKey, 9950)),
            (std::vector<std::string>{"10.1.2.3:9950", "2001:db8::7:9950"}));
}

TEST(HttpDnsCodecTest, StatusAndBodyFaultsGiveEmptyList) {
  const std::string body = Body("10.1.2.3");
  struct Case {
    int status;
    std::string body;
    std::string key;
  } cases[] = {
      {404, body, kKey},                  // not 200
      {200, "", kKey},                    // empty body
      {200, body + "zz", kKey},           // not hex
      {200, body.substr(0, 12), kKey},    // not whole blocks
      {200, body, "short"},               // key not 8 bytes
      {200, Body("1.2.3.4", "otherkey"), kKey},  // wrong key: noise, no literal
  };
  for (const Case& c : cases) {
    EXPECT_TRUE(HttpDnsCodec::DecodeAnswer(c.status, c.body, c.key, 80).empty()) << c.status << " " << c.body;
  }
}

TEST(HttpDnsCodecTest, LengthLimitIs1024HexCharacters) {
  // 511 plaintext bytes take one fill byte: 512 cipher bytes, 1024 hex.
  std::string plain = "10.9.8.7";
  plain.append(511 - plain.size(), ';');
  const std::string body = Body(plain);
  ASSERT_EQ(body.size(), 1024u);
  EXPECT_EQ(Texts(HttpDnsCodec::DecodeAnswer(200, body, kKey, 1)), (std::vector<std::string>{"10.9.8.7:1"}));
  EXPECT_TRUE(HttpDnsCodec::DecodeAnswer(200, body + "0", kKey, 1).empty());
  // 1040 characters are whole blocks but too long.
  std::string longer = "10.9.8.7";
  longer.append(519 - longer.size(), ';');
  ASSERT_EQ(Body(longer).size(), 1040u);
  EXPECT_TRUE(HttpDnsCodec::DecodeAnswer(200, Body(longer), kKey, 1).empty());
}

TEST(HttpDnsCodecTest, FillByteReadAsSigned) {
  // ECB blocks stand alone: the first two cipher blocks of a longer text
  // decipher to exactly those 16 bytes, whatever their last byte.
  auto two_blocks = [](const std::string& sixteen) { return Body(sixteen).substr(0, 32); };
  // Last byte 2: two bytes dropped, "5.6.7.8" loses its tail.
  EXPECT_EQ(HttpDnsCodec::DecipherAnswer(two_blocks("1.2.3.4;5.6.7.8\x02"), kKey), "1.2.3.4;5.6.7.");
  EXPECT_EQ(Texts(HttpDnsCodec::DecodeAnswer(200, two_blocks("1.2.3.4;5.6.7.8\x02"), kKey, 1)),
            (std::vector<std::string>{"1.2.3.4:1"}));
  // Last byte 0xF0 is negative as a signed byte: nothing is dropped.
  EXPECT_EQ(HttpDnsCodec::DecipherAnswer(two_blocks("1.2.3.4;5.6.7.8\xF0"), kKey), "1.2.3.4;5.6.7.8\xF0");
  // Last byte 0x7F is larger than the text: nothing is dropped.
  EXPECT_EQ(HttpDnsCodec::DecipherAnswer(two_blocks("1.2.3.4;5.6.7.8\x7F"), kKey).size(), 16u);
}

TEST(HttpDnsCodecTest, DomainQueryRoundTripsUnderTheBuiltInKey) {
  const std::string key = KeySettings::GetInstance().Get(KeyId::kHttpDnsKey);
  ASSERT_EQ(key.size(), 8u);
  const std::string query = HttpDnsCodec::EncodeDomain("login.example.test", key);
  EXPECT_EQ(query.size(), 48u);  // 18 bytes + 6 fill = 24 bytes
  EXPECT_EQ(query.find_first_not_of("0123456789abcdef"), std::string::npos);
  EXPECT_EQ(HttpDnsCodec::DecipherAnswer(query, key), "login.example.test");
  EXPECT_TRUE(HttpDnsCodec::EncodeDomain("x", "short").empty());
}

}  // namespace
