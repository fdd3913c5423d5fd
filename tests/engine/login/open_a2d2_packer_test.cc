// The ticket-exchange transport package: request packages checked byte by
// byte against the layout (inner package opened with the key the mode
// names), and answer packages written by hand, intact and damaged.
#include "core/engine/login/codec/open_a2d2_packer.h"

#include <ctime>
#include <string>

#include <gtest/gtest.h>

#include "core/model/server/server_info_setting.h"
#include "core/storage/config/system_config.h"
#include "tests/engine/login/login_bytes.h"

namespace {

using namespace login_bytes;
using im::basic::NQCopyOnWriteBuffer;

const std::string kSharedKey = "0123456789abcdef";
// Twenty-five bytes, a 0x02 prefix and 24 more, the size and prefix the Init test expects of a
// generated client key. The layout checks can therefore count on a fixed key length.
const std::string kClientKey = "\x02" + std::string(24, '\x11');

// Outer head as the layout fixes it, from offset 3 to 32.
const std::string kFixedHead = Hex("1F410838 00000000000000000000 03060000000004 0000000000000000 01");

// Builds the plain inner package: reply code, a zero byte, big-endian data length, one-byte
// reserve length, reserve, data. InnerAnswer(0, "rsv", "answer") gives 00 00 0006 03, then "rsv"
// and "answer", 14 bytes in all. The zero is appended as a char because an empty C string would
// add nothing and shift every later field.
std::string InnerAnswer(uint8_t reply, const std::string& reserve, const std::string& data) {
  return std::string(1, static_cast<char>(reply)) + '\x00' + Be16(static_cast<uint16_t>(data.size())) +
         std::string(1, static_cast<char>(reserve.size())) + reserve + data;
}

// Seals the inner package and frames it. The length field counts the whole package: 20 head bytes
// (start byte, two length bytes, 17 filler bytes), the ciphertext and the end byte. A ciphertext
// of 32 bytes would give 53.
std::string AnswerPackage(const std::string& inner, const std::string& key) {
  const std::string cipher = TeaSeal(inner, key);
  return "\x02" + Be16(static_cast<uint16_t>(20 + cipher.size() + 1)) + std::string(17, '\x5A') + cipher + "\x03";
}

// Tag and value length are two big-endian bytes each, so Tlv(0x0172, "first") is 0172 0005
// "first", nine bytes. Lists of these start with a two-byte count that the caller adds.
std::string Tlv(uint16_t tag, const std::string& value) {
  return Be16(tag) + Be16(static_cast<uint16_t>(value.size())) + value;
}

class OpenA2D2PackerTest : public ::testing::Test {
 protected:
  // Setting both keys directly skips the key agreement, so the tests can seal answers and open
  // packages with a key they know.
  void SetUp() override { packer_.SetKeysForTesting(kSharedKey, kClientKey); }

  // Unpack with a message that shows whether it was touched.
  int32_t Unpack(const std::string& package, std::string* plain, std::string* message) {
    // The message starts with a marker so that a test can tell a reply that sets no text from one
    // that sets an empty text.
    NQCopyOnWriteBuffer out;
    *message = "untouched";
    const int32_t rc = packer_.Unpack(Buffer(package), &out, message);
    *plain = Str(out);
    return rc;
  }

  // Puts the packer in back-signature mode with |backsig|.
  void ReceiveBacksig(const std::string& backsig) {
    std::string plain, message;
    // The signature is the second entry, behind a tag the packer has no use for, so every call
    // also checks that the list is walked by its lengths. The answer is sealed with the agreed
    // key, so this works only while the packer is still in key-agreement mode.
    const std::string data = Be16(2) + Tlv(0x0001, "xyz") + Tlv(0x0172, backsig);
    // Reply 0xB4 comes back as its own value, 180, even when the signature is too long to be kept.
    // A failed ASSERT leaves only this helper, so callers check the stored signature themselves.
    ASSERT_EQ(Unpack(AnswerPackage(InnerAnswer(0xB4, "", data), kSharedKey), &plain, &message), 180);
    EXPECT_EQ(message, "rollback");
  }

  OpenA2D2Packer packer_;
};

TEST_F(OpenA2D2PackerTest, KeyAgreementPackageFollowsTheLayout) {
  const std::string payload = "framed request!";  // p = 15
  // The package carries the time in whole seconds, read inside Pack. Taking the clock before and
  // after gives bounds that hold even if the second changes in between.
  const uint32_t before = static_cast<uint32_t>(std::time(nullptr));
  const std::string package = Str(packer_.Pack(Buffer(payload)));
  const uint32_t after = static_cast<uint32_t>(std::time(nullptr));

  const size_t cipher_length = static_cast<size_t>(TeaEncryptedLength(18 + 15));
  // The head is 54 bytes: start byte 1, length 2, fixed head 30, mode 1, random key 16, and 4 for
  // a field that ends in the key length. The 25-byte client key follows, then the ciphertext and
  // the end byte.
  ASSERT_EQ(package.size(), 54 + 25 + cipher_length + 1);
  EXPECT_EQ(package[0], '\x02');
  EXPECT_EQ(ReadBe16(package, 1), package.size());
  EXPECT_EQ(package.substr(3, 30), kFixedHead);
  EXPECT_EQ(package[33], '\x01');
  EXPECT_EQ(package.substr(34, 16), packer_.random_key_for_testing());
  // 0x0019 is 25, the length of the client key that follows. Back-signature packages carry no
  // client key and have zeros here.
  EXPECT_EQ(package.substr(50, 4), Hex("0102 0019"));
  EXPECT_EQ(package.substr(54, 25), kClientKey);
  EXPECT_EQ(package.back(), '\x03');

  std::string inner;
  // The ciphertext starts at 54 + 25 = 79. It opens with the agreed key, not with the random key
  // that stands readable at offset 34.
  ASSERT_TRUE(TeaOpen(package.substr(79, cipher_length), kSharedKey, &inner));
  ASSERT_EQ(inner.size(), 18u + 15u);
  // 0x0013 is 19: four bytes of time plus the 15 payload bytes. The last of these 14 bytes is the
  // reserve length, zero in this mode, so the time follows at offset 14 and the payload at 18.
  EXPECT_EQ(inner.substr(0, 14), Hex("00 0013 00000000 0000187D 0000 00"));
  const uint32_t time = ReadBe32(inner, 14);
  EXPECT_GE(time, before);
  EXPECT_LE(time, after);
  EXPECT_EQ(inner.substr(18), payload);
  // Every package draws a new random key.
  const std::string first_key = packer_.random_key_for_testing();
  packer_.Pack(Buffer(payload));
  EXPECT_NE(packer_.random_key_for_testing(), first_key);
}

TEST_F(OpenA2D2PackerTest, BacksigReplySwitchesToBacksigPackages) {
  const std::string backsig(40, '\x7E');
  ReceiveBacksig(backsig);
  EXPECT_EQ(packer_.backsig_for_testing(), backsig);

  const std::string payload = "p";
  const std::string package = Str(packer_.Pack(Buffer(payload)));
  // Inner head 14, reserve 46, time 4, payload 1, together 65. The reserve is a count, a tag and a
  // length of two bytes each plus the 40 signature bytes.
  const size_t inner_length = 14 + 46 + 4 + 1;
  const size_t cipher_length = static_cast<size_t>(TeaEncryptedLength(static_cast<int>(inner_length)));
  ASSERT_EQ(package.size(), 54 + cipher_length + 1);
  EXPECT_EQ(ReadBe16(package, 1), package.size());
  EXPECT_EQ(package.substr(3, 30), kFixedHead);
  EXPECT_EQ(package[33], '\x03');
  const std::string random_key = package.substr(34, 16);
  EXPECT_EQ(random_key, packer_.random_key_for_testing());
  EXPECT_EQ(package.substr(50, 4), Hex("0000 0000"));

  std::string inner;
  // Without a client key the ciphertext starts right at 54, and in this mode the random key in the
  // head is the one that opens it.
  ASSERT_TRUE(TeaOpen(package.substr(54, cipher_length), random_key, &inner));
  ASSERT_EQ(inner.size(), inner_length);
  // 0x0005 is the four time bytes plus one payload byte, and 0x2E is the reserve length 46. The
  // signature therefore fills offsets 20 to 59, the time 60 to 63, and the payload starts at 64.
  EXPECT_EQ(inner.substr(0, 14), Hex("00 0005 00000000 0000187D 0000 2E"));
  EXPECT_EQ(inner.substr(14, 6), Hex("0001 0172 0028"));
  EXPECT_EQ(inner.substr(20, 40), backsig);
  EXPECT_EQ(inner.substr(64), payload);

  // The answer comes under the random key; one under the agreed key fails.
  std::string plain, message;
  // A failed decryption must leave the mode and the random key as they are, since the next answer
  // is opened with the same key. Here the code is -7, while key-agreement mode reports -11.
  EXPECT_EQ(Unpack(AnswerPackage(InnerAnswer(0, "", "answer"), kSharedKey), &plain, &message), -7);
  EXPECT_EQ(message, "ZIRUZIZA_DECRYPT_ERROR|randkey decrypt failed!");
  EXPECT_EQ(Unpack(AnswerPackage(InnerAnswer(0, "rsv", "answer"), random_key), &plain, &message), 0);
  EXPECT_EQ(message, "success");
  EXPECT_EQ(plain, "answer");
  // The mode lasts until Reset.
  EXPECT_TRUE(packer_.HasBacksig());
  packer_.Reset();
  EXPECT_FALSE(packer_.HasBacksig());
  EXPECT_TRUE(packer_.Pack(Buffer(payload)).empty()) << "no agreed key after Reset";
}

TEST_F(OpenA2D2PackerTest, AnswersUnderTheAgreedKey) {
  packer_.Pack(Buffer("request"));
  struct Case {
    const char* name;
    std::string package;
    int32_t code;
    std::string message;
    std::string plain;
  };
  const std::string good = AnswerPackage(InnerAnswer(0, "", "payload"), kSharedKey);
  std::string long_length = good;
  // Only the low length byte changes. The package is short enough that adding one does not carry
  // into the high byte, so the header is exactly one too large.
  long_length[2] = static_cast<char>(long_length[2] + 1);
  std::string bad_etx = good;
  bad_etx.back() = '\x04';
  // The same tag twice with different values, to show which one the packer keeps.
  const std::string tlvs = Be16(2) + Tlv(0x0172, "first") + Tlv(0x0172, "second");
  // Code -6 stands for a broken structure, -11 for a failed decryption in this mode. Each damaged
  // row keeps the checks before its own satisfied: "cut short" drops nine bytes and adds an end
  // byte, so only the length, now eight too large, gives it away. The inner data length must match
  // exactly: with seven bytes of data both 9 and 5 are refused.
  const Case cases[] = {
      {"success with reserve", AnswerPackage(InnerAnswer(0, "reserve", "payload"), kSharedKey), 0, "success",
       "payload"},
      {"success without data", AnswerPackage(InnerAnswer(0, "", ""), kSharedKey), 0, "success", ""},
      {"21 bytes", "\x02" + Be16(21) + std::string(17, '\0') + "\x03", -6,
       "ZIRUZIZA_TRANSPKG_ERROR|package size too small", ""},
      {"empty", "", -6, "ZIRUZIZA_TRANSPKG_ERROR|package size too small", ""},
      {"start byte", "\x01" + good.substr(1), -6, "ZIRUZIZA_TRANSPKG_ERROR|package stx/etx error", ""},
      {"end byte", bad_etx, -6, "ZIRUZIZA_TRANSPKG_ERROR|package stx/etx error", ""},
      {"length off by one", long_length, -6, "ZIRUZIZA_TRANSPKG_ERROR|pacage length error", ""},
      {"cut short", good.substr(0, good.size() - 9) + "\x03", -6, "ZIRUZIZA_TRANSPKG_ERROR|pacage length error", ""},
      {"ciphertext not a block multiple",
       "\x02" + Be16(20 + 17 + 1) + std::string(17, '\0') + std::string(17, '\x01') + "\x03", -11,
       "ZIRUZIZA_BACKSIG_DECRYPT_ERROR|try randkey decrypt failed!", ""},
      {"other key", AnswerPackage(InnerAnswer(0, "", "payload"), "fedcba9876543210"), -11,
       "ZIRUZIZA_BACKSIG_DECRYPT_ERROR|try randkey decrypt failed!", ""},
      {"inner of 4 bytes", AnswerPackage(Hex("00000000"), kSharedKey), -6,
       "ZIRUZIZA_TRANSPKG_ERROR|0xa0b data length too small", ""},
      {"data length too long", AnswerPackage(Hex("00 00 0009 00") + "payload", kSharedKey), -6,
       "ZIRUZIZA_TRANSPKG_ERROR|0xa0b data length error", ""},
      {"data length too short", AnswerPackage(Hex("00 00 0005 00") + "payload", kSharedKey), -6,
       "ZIRUZIZA_TRANSPKG_ERROR|0xa0b data length error", ""},
      {"reserve cut", AnswerPackage(Hex("00 00 0000 09") + "abc", kSharedKey), -6,
       "ZIRUZIZA_TRANSPKG_ERROR|0xa0b data length error", ""},
      {"0xb4 with 5 data bytes", AnswerPackage(InnerAnswer(0xB4, "", Hex("0001 0172 00")), kSharedKey), -6,
       "ZIRUZIZA_TRANSPKG_ERROR|tlv data length too small", ""},
      {"0xb4 head cut", AnswerPackage(InnerAnswer(0xB4, "", Be16(2) + Tlv(0x0001, "ab") + Hex("0172")), kSharedKey),
       -6, "ZIRUZIZA_TRANSPKG_ERROR|tlv data truncate!", ""},
      {"0xb4 value cut", AnswerPackage(InnerAnswer(0xB4, "", Be16(1) + Hex("0172 0009") + "abc"), kSharedKey), -6,
       "ZIRUZIZA_TRANSPKG_ERROR|tlv data length error", ""},
      {"0xb4 count beyond the list", AnswerPackage(InnerAnswer(0xB4, "", Be16(3) + Tlv(0x0001, "ab")), kSharedKey),
       -6, "ZIRUZIZA_TRANSPKG_ERROR|tlv data truncate!", ""},
      {"other reply", AnswerPackage(InnerAnswer(0x01, "", "payload"), kSharedKey), 1, "untouched", ""},
      {"0xb4 later tag wins", AnswerPackage(InnerAnswer(0xB4, "", tlvs), kSharedKey), 180, "rollback", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A new packer for each row, because the 0xB4 row changes the mode and stores a signature that
    // would decide how later rows are opened.
    OpenA2D2Packer packer;
    packer.SetKeysForTesting(kSharedKey, kClientKey);
    packer.Pack(Buffer("request"));
    NQCopyOnWriteBuffer plain;
    std::string message = "untouched";
    EXPECT_EQ(packer.Unpack(Buffer(c.package), &plain, &message), c.code);
    EXPECT_EQ(message, c.message);
    EXPECT_EQ(Str(plain), c.plain);
    // Only the accepted 0xB4 answer may store a signature. Rows with a damaged list must leave it
    // empty even where a part of the list was readable.
    EXPECT_EQ(packer.backsig_for_testing(), c.code == 180 ? "second" : "");
  }
}

TEST_F(OpenA2D2PackerTest, AnswerForgedUnderTheClearRandomKeyIsRefused) {
  // The random key of a key-agreement package is readable on the path; an
  // answer under it must not be taken for the server's.
  const std::string package = Str(packer_.Pack(Buffer("request")));
  // Offsets 34 to 49 hold the random key unencrypted. In this mode it must play no part in opening
  // answers.
  const std::string clear_key = package.substr(34, 16);
  std::string plain, message;
  EXPECT_EQ(Unpack(AnswerPackage(InnerAnswer(0, "", "forged ticket"), clear_key), &plain, &message), -11);
  EXPECT_EQ(message, "ZIRUZIZA_BACKSIG_DECRYPT_ERROR|try randkey decrypt failed!");
  EXPECT_EQ(plain, "");
  // Nor may a forged 0xB4 switch the packer to keys in the clear.
  const std::string forged_backsig = InnerAnswer(0xB4, "", Be16(1) + Tlv(0x0172, "forged"));
  EXPECT_EQ(Unpack(AnswerPackage(forged_backsig, clear_key), &plain, &message), -11);
  EXPECT_FALSE(packer_.HasBacksig());
}

TEST_F(OpenA2D2PackerTest, LengthsThatDoNotFitAreRefused) {
  // Key agreement: 54 + 25 + TeaEncryptedLength(18 + p) + 1 <= 65535.
  size_t largest = 0;
  for (size_t p = 65400; p < 65535; ++p) {
    // The 16-bit length field limits the whole package to 65535 bytes, which leaves 65455 for the
    // ciphertext. Ciphertext grows in blocks, so several payload sizes share one length, and the
    // loop keeps the last that fits.
    if (54 + 25 + static_cast<size_t>(TeaEncryptedLength(static_cast<int>(18 + p))) + 1 <= 65535) largest = p;
  }
  const std::string fits = Str(packer_.Pack(Buffer(std::string(largest, 'a'))));
  ASSERT_FALSE(fits.empty());
  EXPECT_EQ(ReadBe16(fits, 1), fits.size());
  // TEA works on 8-byte blocks, so eight more payload bytes need one more block and pass the
  // limit.
  EXPECT_TRUE(packer_.Pack(Buffer(std::string(largest + 8, 'a'))).empty());
  // The inner length counts payload plus time: 70004 would wrap to 4468 in 16 bits and look valid,
  // so the size has to be checked before it is narrowed.
  EXPECT_TRUE(packer_.Pack(Buffer(std::string(70000, 'a'))).empty()) << "payload length would wrap";

  // A back-signature whose reserve length would not fit its byte is not
  // kept; the longest that fits is.
  ReceiveBacksig(std::string(OpenA2D2Packer::kMaxBacksigLength + 1, 'b'));
  EXPECT_FALSE(packer_.HasBacksig());
  ReceiveBacksig(std::string(OpenA2D2Packer::kMaxBacksigLength, 'b'));
  ASSERT_TRUE(packer_.HasBacksig());
  const std::string package = Str(packer_.Pack(Buffer("p")));
  std::string inner;
  // 55 is the 54-byte head plus the end byte; what remains is the ciphertext.
  ASSERT_TRUE(TeaOpen(package.substr(54, package.size() - 55), package.substr(34, 16), &inner));
  EXPECT_EQ(static_cast<uint8_t>(inner[13]), 255);
}

TEST_F(OpenA2D2PackerTest, InitAgreesWithTheConfiguredServerKey) {
  SystemConfig* config = SystemConfig::GetInstance();
  config->AdjustDefaultServerInfo();
  OpenA2D2Packer packer;
  packer.Init();  // the built-in key
  ASSERT_EQ(packer.client_public_key().size(), 25u);
  EXPECT_TRUE(packer.client_public_key()[0] == '\x02' || packer.client_public_key()[0] == '\x03');
  EXPECT_FALSE(packer.Pack(Buffer("p")).empty());

  // A custom server's key that is not a curve point: the agreement fails
  // and the packer keeps what it had.
  im::ServerInfoSetting custom;
  custom.localdns_longconnection_address_list = {im::ServerAddress("127.0.0.1", 1)};
  // The shape of an uncompressed point: prefix 04 and two 24-byte coordinates in hex, all zero.
  // The length is right, so the values themselves make the agreement fail.
  custom.server_public_key = "04" + std::string(96, '0');
  config->SetCustomServerInfo(custom);
  // Two packers meet the bad key: one that never had keys must stay without them and pack nothing,
  // and one that already agreed must keep its client key.
  OpenA2D2Packer fresh;
  fresh.Init();
  EXPECT_TRUE(fresh.client_public_key().empty());
  EXPECT_TRUE(fresh.Pack(Buffer("p")).empty());
  const std::string before = packer.client_public_key();
  packer.Init();
  EXPECT_EQ(packer.client_public_key(), before);
  // The configuration is process-wide, so the custom server has to be taken out again for later
  // tests.
  config->SetCustomServerInfo(im::ServerInfoSetting());
}

}  // namespace
