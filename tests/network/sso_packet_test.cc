/*
 * Checks the SSO packet format in both directions. Requests are packed and then compared with
 * hand-written bytes, or deciphered and read field by field. Responses, hand-written or built by
 * the sso_test helpers, are unpacked and must give the right fields or the right error. Keys,
 * encrypt type and account fields come from the process-wide SystemConfig, so a test sets the
 * ticket first and creates its packets after. Later tests cover storage reuse, large bodies handed
 * over without a copy, tickets of an earlier login, limits on inflating, and replaceable GCM
 * functions.
 */
#include "core/network/sso/sso_packet.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <string>
#include <vector>

#include "core/foundation/crypto/aes_cbc.h"
#include "core/foundation/crypto/key_settings.h"
#include "core/foundation/crypto/sm4.h"
#include "core/foundation/crypto/tea.h"
#include "core/model/settings/device_info.h"
#include "core/model/settings/network_info.h"
#include "core/storage/config/system_config.h"
#include "testing/support/task_environment.h"
#include "tests/network/sso_test_bytes.h"

namespace {

using im::basic::NQCopyOnWriteBuffer;
using sso_test::Bytes;
using sso_test::kD2Key;
using sso_test::PutStr;
using sso_test::PutU32;
using sso_test::PutText;
using sso_test::ToBuffer;
using sso_test::ToBytes;

// The hand-written bytes rely on this having five digits: its length field in the clear request is
// 9 (4 + 5), and MalformedResponsesFail steps over 5 text bytes to find the end of the outer head.
constexpr uint64_t kSsoTinyId = 12345;

// Puts the shared SystemConfig singleton into a known state before each test, because tickets and
// device settings left by one test would otherwise show up in the bytes of the next.
class SsoPacketTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Reports success and stores nothing, so what the config saves through this writer during a
    // test is dropped.
    config_->SetFileWriter([](const std::string&, std::string_view) { return true; });
    // A device id, once set, is kept: an earlier test in this process may
    // have set one, which the hand-written bytes below do not hold.
    config_->Reset();
    // These values reappear in the expected bytes of the clear request: "dev" as a text of length
    // 7 (4 + 3), and the network type below as the single byte 0x01.
    im::DeviceInfo device;
    device.device_id = "dev";
    config_->SetDeviceInfo(device);
    im::NetworkInfo network;
    network.network_type = 1;
    config_->SetNetworkInfo(network);
  }
  // The config outlives the fixture, so the ticket is removed here to keep later tests in the
  // process from starting logged in.
  void TearDown() override { config_->ClearLoginUserTicket(); }

  // Makes a ticket of |tiny_id| current and returns it.
  SystemConfig::TicketPtr Login(uint64_t tiny_id, uint32_t encrypt_type, const std::string& d2_key = kD2Key) {
    SystemConfig::TicketPtr ticket = SystemConfig::MakeEmptyTicket();
    ticket->user_id = "user" + std::to_string(tiny_id);
    ticket->tiny_id = tiny_id;
    // Two-letter values give length fields of 6 (4 + 2) in the hand-written request, and
    // CheckRequestBlock looks for exactly "A2" in the inner head.
    ticket->a2 = "A2";
    ticket->d2 = "D2";
    ticket->d2_key = d2_key;
    ticket->encrypt_type = encrypt_type;
    // The ticket that was current until now becomes the previous one, which Unpack still tries.
    // Two calls in a row therefore decide both tickets.
    config_->SetLoginUserTicket(ticket);
    return ticket;
  }

  // Unpacks |bytes| as the packet processor does: a fresh full packet whose
  // body holds the received bytes.
  static bool UnpackFull(const Bytes& bytes, SsoPacket* packet, NQCopyOnWriteBuffer* body) {
    // The received bytes go in through SetBody and the decoded body comes out through |body|,
    // while head fields and last_unpack_error stay in |packet| for the caller to inspect.
    packet->SetBody(ToBuffer(bytes));
    return packet->Unpack(body);
  }

  // Declared before config_, so the task environment already exists when GetInstance is called.
  base::test::TaskEnvironment env_;
  SystemConfig* config_ = SystemConfig::GetInstance();
};

// Light packets need no ticket: none is set here, and the head holds no account field.
TEST_F(SsoPacketTest, LightHelloPacksToHandWrittenBytes) {
  SsoPacket packet(true);
  packet.SetCommand("OS.Hello");
  packet.SetSequence(0x01020304);
  NQCopyOnWriteBuffer out;
  ASSERT_TRUE(packet.Pack(&out));
  // A light text has a one-byte length that counts itself, so the 8 characters of "OS.Hello" give
  // 9 and an empty text gives 1. The total counts its own field too: 4 + 4 + 4 + 9 + 1 + 4 = 26.
  const Bytes expected = {0x00, 0x00, 0x00, 0x1A,                          // total 26
                          0x01, 0x34, 0x61, 0xCD,                          // version 20210125
                          0x01, 0x02, 0x03, 0x04,                          // sequence
                          0x09, 'O',  'S',  '.',  'H', 'e', 'l', 'l', 'o',  // command
                          0x01,                                            // extra text ""
                          0x00, 0x00, 0x00, 0x00};                         // client ip
  EXPECT_EQ(ToBytes(out), expected);
  EXPECT_TRUE(packet.IsLightPacket());
  // The light layout has no place for an error code or a cookie, so the getters must answer with
  // neutral values.
  EXPECT_EQ(packet.GetErrorCode(), 0);
  EXPECT_EQ(packet.GetSessionCookie(), "");
}

TEST_F(SsoPacketTest, LightReplyDecodesClientAddress) {
  // The total is 4 + 4 + 4 + 9 + 3 + 4 = 28 (0x1C). The last four bytes are the address, first
  // part first: 0A 00 00 FE reads as 10.0.0.254.
  const Bytes reply = {0x00, 0x00, 0x00, 0x1C, 0x01, 0x34, 0x61, 0xCD, 0x00, 0x00, 0x00, 0x07, 0x09, 'O',
                       'S',  '.',  'H',  'e',  'l',  'l',  'o',  0x03, 'x',  'y',  0x0A, 0x00, 0x00, 0xFE};
  SsoPacket packet(true);
  packet.SetBody(ToBuffer(reply));
  NQCopyOnWriteBuffer body;
  ASSERT_TRUE(packet.Unpack(&body));
  EXPECT_EQ(packet.GetSequence(), 7u);
  EXPECT_EQ(packet.GetCommand(), "OS.Hello");
  EXPECT_EQ(packet.light_head()->extra_text, "xy");
  EXPECT_EQ(packet.GetClientIP(), "10.0.0.254");
  // The light head takes up the whole packet, so nothing is left to hand out as a body.
  EXPECT_TRUE(body.empty());
  EXPECT_FALSE(packet.IsFromCurrentSession());

  // Total length one off either way, a cut field, and a text length of 0
  // (below its own byte) all fail.
  for (int delta : {-1, 1}) {
    Bytes bad = reply;
    // Byte 3 is the low byte of the total, so 28 becomes 27 or 29 while the buffer keeps its 28
    // bytes.
    bad[3] = static_cast<uint8_t>(bad[3] + delta);
    SsoPacket p(true);
    p.SetBody(ToBuffer(bad));
    EXPECT_FALSE(p.Unpack(&body)) << delta;
  }
  Bytes cut(reply.begin(), reply.end() - 1);
  // The total is corrected to 27, so the length check passes and the failure comes from the client
  // address having only three bytes left.
  cut[3] = static_cast<uint8_t>(cut.size());
  SsoPacket p1(true);
  p1.SetBody(ToBuffer(cut));
  EXPECT_FALSE(p1.Unpack(&body));
  Bytes zero_length = reply;
  // Offset 12 is the length byte of the command, right after the total, version and sequence of 4
  // bytes each.
  zero_length[12] = 0;
  SsoPacket p2(true);
  p2.SetBody(ToBuffer(zero_length));
  EXPECT_FALSE(p2.Unpack(&body));
  SsoPacket p3(true);
  // Two bytes cannot even hold the 4-byte total.
  p3.SetBody(ToBuffer({0x00, 0x00}));
  EXPECT_FALSE(p3.Unpack(&body));
}

TEST_F(SsoPacketTest, FullRequestInTheClearMatchesHandWrittenBytes) {
  // The ticket asks for type 1, but the heartbeat command is sent as type 0, which is why the
  // whole packet can be written out by hand below.
  Login(kSsoTinyId, 1);
  SsoPacket packet;
  packet.SetCommand("heartbeat.alive");
  packet.SetSequence(0x0A0B0C0D);
  packet.SetSessionCookie("ck");
  // The flags are added to the default ones with a bitwise or: 0x3FFF3 | 8 gives the 0x3FFFB
  // expected below.
  packet.AddHeadFlags(8);
  packet.SetBody(ToBuffer({0x08, 0x01}));
  NQCopyOnWriteBuffer out;
  ASSERT_TRUE(packet.Pack(&out));
  // Both ids are read from the config instead of being written as bytes, so the expectation holds
  // whatever they are set to.
  const uint32_t qul = config_->GetQulAppID();
  const uint32_t sdk_app_id = config_->GetSDKAppID();

  // Texts in a full packet have a 4-byte length that counts itself, so "D2" gives 6. The outer
  // head is 4 + 4 + 1 + 6 + 1 + 9 + 4 + 4 + 12 + 16 = 61 bytes; with the inner head of 75 and the
  // body field of 6 this makes 142.
  Bytes expected = {0x00, 0x00, 0x00, 0x8E,  // total 142
                    0x00, 0x00, 0x17, 0x70,  // leading 6000
                    0x00,                    // encrypt type 0
                    0x00, 0x00, 0x00, 0x06, 'D', '2', 0x14, 0x00, 0x00, 0x00, 0x09, '1', '2', '3', '4', '5',
                    0x00, 0x00, 0x00, 0x04,                                        // reserved text
                    0x00, 0x03, 0xFF, 0xFB,                                        // 0x3FFF3 | 8
                    0x00, 0x00, 0x00, 0x0C, '7', '.', '4', '.', '4', '6', '4', '3'};
  // The tag field is present even when nothing is enciphered, and is then filled with zeros.
  expected.insert(expected.end(), 16, 0x00);  // tag
  // The inner head length leaves out the body field. It is 28 fixed bytes plus texts of 6, 19, 6,
  // 7, 4 and 5 bytes, which makes 75.
  const Bytes inner_start = {0x00, 0x00, 0x00, 0x4B,   // inner head 75
                             0x0A, 0x0B, 0x0C, 0x0D};  // sequence
  sso_test::PutBytes(&expected, inner_start);
  PutU32(&expected, qul);
  PutU32(&expected, sdk_app_id);
  expected.push_back(0x01);                   // network type
  expected.insert(expected.end(), 11, 0x00);  // reserved
  // The last head text, "||A", differs from the others in having a 2-byte length: 2 + 3 = 5. The
  // body follows with a 4-byte length again, 4 + 2 = 6.
  const Bytes texts = {0x00, 0x00, 0x00, 0x06, 'A', '2', 0x00, 0x00, 0x00, 0x13, 'h', 'e', 'a', 'r', 't', 'b',
                       'e',  'a',  't',  '.',  'a', 'l', 'i',  'v',  'e',  0x00, 0x00, 0x00, 0x06, 'c', 'k',
                       0x00, 0x00, 0x00, 0x07, 'd', 'e', 'v',  0x00, 0x00, 0x00, 0x04, 0x00, 0x05, '|', '|',
                       'A',  0x00, 0x00, 0x00, 0x06, 0x08, 0x01};
  sso_test::PutBytes(&expected, texts);
  EXPECT_EQ(ToBytes(out), expected);
}

TEST_F(SsoPacketTest, FullResponseFromHandWrittenBytes) {
  // The first response below carries the tiny id "99" although 12345 is logged in. It still
  // unpacks, because type 0 does not check the id.
  Login(kSsoTinyId, 1);
  // Type 0, with response flags 0 and an error.
  Bytes with_flags = {0x00, 0x00, 0x00, 0x4B, 0x00, 0x00, 0x17, 0x70, 0x00, 0x14, 0x00, 0x00, 0x00, 0x06, '9', '9'};
  with_flags.insert(with_flags.end(), 16, 0xAA);  // tag, unused by type 0
  // The first six fields take 4 + 4 + 4 + 7 + 6 + 7 = 32 bytes. A head length of 36 leaves 4 more,
  // and that is how the flags field is known to be present.
  const Bytes inner = {0x00, 0x00, 0x00, 0x24,                                   // inner head 36
                       0x00, 0x00, 0x00, 0x2A,                                   // sequence 42
                       0xFF, 0xFF, 0xD8, 0xEF,                                   // -10001
                       0x00, 0x00, 0x00, 0x07, 'b',  'a',  'd',                  // message
                       0x00, 0x00, 0x00, 0x06, 'c',  'm',                        // command
                       0x00, 0x00, 0x00, 0x07, 'n',  'e',  'w',                  // cookie
                       0x00, 0x00, 0x00, 0x00,                                   // flags
                       0x00, 0x00, 0x00, 0x07, 0x0A, 0x01, 'z'};                 // body
  sso_test::PutBytes(&with_flags, inner);
  ASSERT_EQ(with_flags.size(), 0x4Bu);
  SsoPacket packet;
  NQCopyOnWriteBuffer body;
  ASSERT_TRUE(UnpackFull(with_flags, &packet, &body));
  EXPECT_EQ(packet.GetSequence(), 42u);
  EXPECT_EQ(packet.GetErrorCode(), -10001);
  EXPECT_EQ(packet.GetErrorMessage(), "bad");
  EXPECT_EQ(packet.GetCommand(), "cm");
  EXPECT_EQ(packet.GetSessionCookie(), "new");
  EXPECT_EQ(ToBytes(body), (Bytes{0x0A, 0x01, 'z'}));
  // Sent in the clear: never a session packet.
  EXPECT_FALSE(packet.IsFromCurrentSession());

  // The same without flags: the head length equals fields 1 to 6, the body
  // length follows the cookie.
  Bytes no_flags = {0x00, 0x00, 0x00, 0x3D, 0x00, 0x00, 0x17, 0x70, 0x00, 0x14, 0x00, 0x00, 0x00, 0x04};
  no_flags.insert(no_flags.end(), 16, 0x00);
  // Here the six fields take 4 + 4 + 4 + 4 + 6 + 4 = 26 bytes, the whole head length, so the next
  // word must be read as the body length and not as flags.
  const Bytes inner3 = {0x00, 0x00, 0x00, 0x1A,              // inner head 26
                        0x00, 0x00, 0x00, 0x2B,              // sequence 43
                        0x00, 0x00, 0x00, 0x00,              // code 0
                        0x00, 0x00, 0x00, 0x04,              // message ""
                        0x00, 0x00, 0x00, 0x06, 'c',  'm',   // command
                        0x00, 0x00, 0x00, 0x04,              // cookie ""
                        0x00, 0x00, 0x00, 0x05, 0x7F};       // body
  sso_test::PutBytes(&no_flags, inner3);
  ASSERT_EQ(no_flags.size(), 0x3Du);
  SsoPacket packet2;
  ASSERT_TRUE(UnpackFull(no_flags, &packet2, &body));
  EXPECT_EQ(packet2.GetSequence(), 43u);
  // Flags that are absent from the head must read as 0, so the body is not taken for a compressed
  // one.
  EXPECT_EQ(packet2.inner_head()->response_flags, 0u);
  EXPECT_EQ(ToBytes(body), (Bytes{0x7F}));
}

TEST_F(SsoPacketTest, CommandChoosesEncryptType) {
  // Type 5 appears in no command rule below, so a result of 0 or 2 can come only from the command,
  // and the last row shows the ticket's type being used otherwise.
  Login(kSsoTinyId, 5);
  struct Case {
    const char* command;
    uint8_t type;
  };
  // The rows fix two points: letter case does not matter, and the commands that continue
  // velrun64.trans_emp with an ending get the same type as the plain one.
  const Case cases[] = {{"heartbeat.alive", 0},
                        {"HeartBeat.ALIVE", 0},
                        {"velrun64.trans_emp", 2},
                        {"VelRun64.Trans_Emp_Reg_Online", 2},
                        {"velrun64.trans_emp_test", 2},
                        {"imopenstat.im_native_sdk_report_v2", 2},
                        {"im_open_msg.msg_send", 5}};
  for (const Case& c : cases) {
    SsoPacket packet;
    packet.SetCommand(c.command);
    EXPECT_EQ(packet.GetEncryptType(), c.type) << c.command;
    // The command itself is sent as given.
    EXPECT_EQ(packet.GetCommand(), c.command);
  }
}

TEST_F(SsoPacketTest, WithoutTicketRequestsUseTypeOneAndEmptyAccountFields) {
  // SetUp's Reset leaves no ticket current, whatever ran before.
  SsoPacket packet;
  packet.SetCommand("im_open_msg.msg_send");
  // Without a ticket there is no type to take over, so the packet falls back to 1.
  EXPECT_EQ(packet.GetEncryptType(), 1);
  NQCopyOnWriteBuffer out;
  // A missing ticket is not an error: Pack succeeds with no account key, and the account fields
  // are sent as empty texts.
  ASSERT_TRUE(packet.Pack(&out));
  EXPECT_EQ(packet.outer_head()->d2, "");
  EXPECT_EQ(packet.outer_head()->tiny_id_text, "");
  EXPECT_EQ(packet.inner_head()->a2, "");
}

TEST_F(SsoPacketTest, AfterTheSessionEndsRequestsGoOutAsWithoutTicket) {
  // Type 5 differs from the fallback of 1, so a packet that still used the ended session would
  // show up in the check of the type.
  Login(kSsoTinyId, 5);
  config_->ClearLoginUserTicket();
  SsoPacket packet;
  packet.SetCommand("im_open_msg.msg_send");
  EXPECT_EQ(packet.GetEncryptType(), 1);
  NQCopyOnWriteBuffer out;
  ASSERT_TRUE(packet.Pack(&out));
  EXPECT_EQ(packet.outer_head()->d2, "");
  EXPECT_EQ(packet.outer_head()->tiny_id_text, "");
  EXPECT_EQ(packet.inner_head()->a2, "");
}

// Each packet takes its number when it is constructed, from one counter shared by both kinds. The
// order of these three declarations therefore matters, and the checks need no other packet to be
// created in between.
TEST_F(SsoPacketTest, SequencesIncreaseAcrossLightAndFullPackets) {
  SsoPacket a;
  SsoPacket b(true);
  SsoPacket c;
  EXPECT_EQ(b.GetSequence(), a.GetSequence() + 1);
  EXPECT_EQ(c.GetSequence(), b.GetSequence() + 1);
}

// Deciphers the block of a packed request as the server would, and checks
// the request's inner head.
void CheckRequestBlock(const Bytes& request, uint8_t type, const std::string& d2_key, uint32_t sequence,
                       const std::string& command, const Bytes& body) {
  // Outer head: total, leading, type, d2, 20, tiny id, reserved, flags,
  // version, tag.
  size_t pos = 4 + 4;
  // A failing ASSERT leaves only this function, so the calling test runs on after it.
  ASSERT_EQ(request[pos], type);
  pos += 1;
  // Moves the position past a text. The length counts its own 4 bytes, so adding it to the start
  // is enough: a length of 6 at offset 9 leads to 15.
  auto skip_str = [&](size_t* p) {
    *p += (static_cast<size_t>(request[*p]) << 24 | static_cast<size_t>(request[*p + 1]) << 16 |
           static_cast<size_t>(request[*p + 2]) << 8 | request[*p + 3]);
  };
  // For tiny id 12345 the steps are: d2 ends at 15, the byte 20 at 16, the tiny id at 25, the
  // reserved text at 29, the flags at 33, the version at 45 and the tag at 61, where the block
  // begins.
  skip_str(&pos);
  pos += 1;
  skip_str(&pos);
  skip_str(&pos);
  pos += 4;
  skip_str(&pos);
  // Points into |request|, and is used by type 5 alone; the other types just step over the field.
  const uint8_t* tag = request.data() + pos;
  pos += 16;
  const Bytes cipher(request.begin() + static_cast<long>(pos), request.end());
  const std::string key = sso_test::Key16(d2_key);
  // Points into |key|, so that string has to stay alive until the switch is done.
  const auto* k = reinterpret_cast<const uint8_t*>(key.data());
  // The cipher size is room enough for each type here, since the plain text is not longer than the
  // cipher. The cases then shrink |plain| to the length actually deciphered.
  Bytes plain(cipher.size());
  switch (type) {
    case 0:
      plain = cipher;
      break;
    case 1:
    case 2: {
      // Type 1 uses the key of the ticket, type 2 a fixed key from the settings. A type 2 block
      // therefore says nothing about the session it belongs to.
      const std::string tea_key = type == 1 ? key : KeySettings::GetInstance().Get(KeyId::kPacketFixedTeaKey);
      int n = static_cast<int>(plain.size());
      ASSERT_TRUE(TeaDecrypt(cipher.data(), static_cast<int>(cipher.size()),
                             reinterpret_cast<const uint8_t*>(tea_key.data()), plain.data(), &n));
      plain.resize(static_cast<size_t>(n));
      break;
    }
    case 4: {
      // Passes in the room available and comes back as the length without padding.
      size_t n = plain.size();
      ASSERT_EQ(Sm4EcbDecrypt(cipher.data(), cipher.size(), plain.data(), &n, k), kSm4Ok);
      plain.resize(n);
      break;
    }
    case 5: {
      // The iv and the additional data are fixed settings; of the three inputs only the key
      // depends on the ticket. The tag comes from the outer head, and deciphering fails if it does
      // not match.
      const std::string iv = KeySettings::GetInstance().Get(KeyId::kPacketSm4GcmIv);
      const std::string aad = KeySettings::GetInstance().Get(KeyId::kPacketSm4GcmAad);
      size_t n = plain.size();
      ASSERT_EQ(Sm4GcmDecryptShortIv(cipher.data(), cipher.size(), plain.data(), &n, tag, 16, k,
                                     reinterpret_cast<const uint8_t*>(iv.data()),
                                     reinterpret_cast<const uint8_t*>(aad.data()), 16),
                kSm4Ok);
      plain.resize(n);
      break;
    }
    case 6: {
      // A non-const copy, because AesCbcDecrypt takes the iv through a mutable pointer.
      std::string iv = KeySettings::GetInstance().Get(KeyId::kPacketAesIv);
      NQCopyOnWriteBuffer out;
      ASSERT_TRUE(AesCbcDecrypt(cipher.data(), cipher.size(), &out, key, reinterpret_cast<uint8_t*>(iv.data())));
      plain = ToBytes(out);
      break;
    }
  }
  // Inner head: length, sequence, ..., then the texts from offset 28.
  ASSERT_GE(plain.size(), 28u);
  const uint32_t head_length = static_cast<uint32_t>(plain[0]) << 24 | plain[1] << 16 | plain[2] << 8 | plain[3];
  // The shifted bytes are promoted to int, so the sequence is cast to int to compare values of the
  // same signedness.
  EXPECT_EQ(plain[4] << 24 | plain[5] << 16 | plain[6] << 8 | plain[7], static_cast<int>(sequence));
  // These two texts directly follow the 28 fixed bytes (4 + 4 + 4 + 4 + 1 + 11), so they can be
  // compared as one run without parsing.
  Bytes a2_and_command;
  PutStr(&a2_and_command, "A2");
  PutStr(&a2_and_command, command);
  EXPECT_TRUE(std::equal(a2_and_command.begin(), a2_and_command.end(), plain.begin() + 28));
  Bytes tail;
  // The body length counts its own 4 bytes as well: a body of 8 bytes is announced as 12.
  PutU32(&tail, static_cast<uint32_t>(body.size() + 4));
  sso_test::PutBytes(&tail, body);
  // Checked before the comparison below, which then cannot run past the end of |plain|.
  ASSERT_EQ(plain.size(), head_length + tail.size());
  EXPECT_TRUE(std::equal(tail.begin(), tail.end(), plain.begin() + head_length));
}

TEST_F(SsoPacketTest, EveryEncryptTypeRoundTrips) {
  const Bytes body = {0x08, 0x96, 0x01, 0x12, 0x03, 'a', 'b', 'c'};
  // Type 3 and types from 7 on are left out because Pack refuses them.
  for (uint8_t type : {0, 1, 2, 4, 5, 6}) {
    SCOPED_TRACE(static_cast<int>(type));
    Login(kSsoTinyId, type);
    SsoPacket request;
    request.SetCommand("im_open_msg.msg_send");
    request.SetBody(ToBuffer(body));
    NQCopyOnWriteBuffer packed;
    ASSERT_TRUE(request.Pack(&packed));
    // The command has no type of its own, so the ticket's type must come through unchanged.
    ASSERT_EQ(request.GetEncryptType(), type);
    const Bytes request_bytes = ToBytes(packed);
    ASSERT_EQ(request_bytes[0] << 24 | request_bytes[1] << 16 | request_bytes[2] << 8 | request_bytes[3],
              static_cast<int>(request_bytes.size()));
    CheckRequestBlock(request_bytes, type, kD2Key, request.GetSequence(), "im_open_msg.msg_send", body);

    sso_test::Response response;
    response.encrypt_type = type;
    response.tiny_id_text = std::to_string(kSsoTinyId);
    // The reply takes over the sequence of the request, the number by which the two are matched in
    // the check below.
    response.sequence = request.GetSequence();
    response.command = "im_open_msg.msg_send";
    response.session_cookie = "cookie";
    response.body = {0x10, 0x01};
    response.d2_key = kD2Key;
    SsoPacket decoded;
    NQCopyOnWriteBuffer decoded_body;
    ASSERT_TRUE(UnpackFull(sso_test::BuildResponse(response), &decoded, &decoded_body));
    EXPECT_EQ(decoded.GetSequence(), request.GetSequence());
    EXPECT_EQ(decoded.GetSessionCookie(), "cookie");
    EXPECT_EQ(ToBytes(decoded_body), response.body);
    // Types 1, 4, 5 and 6 are enciphered with the ticket's key, which ties a response to the
    // session. Type 0 is in the clear and type 2 uses the fixed key, so neither counts as coming
    // from it.
    EXPECT_EQ(decoded.IsFromCurrentSession(), type == 1 || type >= 4);
  }
}

TEST_F(SsoPacketTest, PackWritesOverAStorageOnlyItsOutputHolds) {
  Login(kSsoTinyId, 1);
  const Bytes body(5000, 0x5A);
  // Packs the same body into |out| and deciphers the result each time, so bytes left over from an
  // earlier packet in a reused storage would be noticed.
  auto pack = [&](NQCopyOnWriteBuffer* out) {
    SsoPacket request;
    request.SetCommand("im_open_msg.msg_send");
    request.SetBody(ToBuffer(body));
    ASSERT_TRUE(request.Pack(out));
    CheckRequestBlock(ToBytes(*out), 1, kD2Key, request.GetSequence(), "im_open_msg.msg_send", body);
  };
  NQCopyOnWriteBuffer out;
  pack(&out);
  const uint8_t* first = out.cdata();
  pack(&out);  // held by nobody else, and it fits
  EXPECT_EQ(out.cdata(), first);

  const NQCopyOnWriteBuffer other = out;  // shared: left as it was
  // A separate copy of the bytes: |other| shares its storage with |out|, so comparing the two
  // would not reveal an overwrite.
  const Bytes before = ToBytes(other);
  pack(&out);
  EXPECT_NE(out.cdata(), other.cdata());
  EXPECT_EQ(ToBytes(other), before);

  // Exclusively held and large enough, but far too large for a packet of little more than 5000
  // bytes. It must be replaced, so that a small packet does not keep a big block alive.
  NQCopyOnWriteBuffer too_large(size_t{64 * 1024});  // over twice the packet
  const uint8_t* large = too_large.cdata();
  pack(&too_large);
  EXPECT_NE(too_large.cdata(), large);
}

TEST_F(SsoPacketTest, LargePlainBodyIsPackedApartWithoutCopy) {
  struct Case {
    uint32_t type;
    size_t body_size;
    bool apart;
  };
  // The limit itself counts as large, one byte less does not. Types 1 and 2 stay in one piece at
  // sizes over the limit, since their body is part of the enciphered block.
  const Case cases[] = {{0, SsoPacket::kBodyApartSize, true},
                        {0, 300000, true},
                        {0, SsoPacket::kBodyApartSize - 1, false},
                        {1, 300000, false},
                        {2, SsoPacket::kBodyApartSize, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "type " << c.type << " body " << c.body_size);
    Login(kSsoTinyId, c.type);
    Bytes body(c.body_size);
    // Gives 3, 10, 17 and so on, repeating after 256 bytes, so a body shifted by less than that
    // cannot pass the comparison.
    for (size_t i = 0; i < body.size(); ++i) body[i] = static_cast<uint8_t>(i * 7 + 3);
    const NQCopyOnWriteBuffer given = ToBuffer(body);
    SsoPacket request;
    request.SetCommand("im_open_msg.msg_send");
    request.SetBody(given);
    EXPECT_EQ(request.PacksBodyApart(), c.apart);
    NQCopyOnWriteBuffer out;
    // Filled beforehand, to show that Pack empties |tail| when the body is not packed apart.
    NQCopyOnWriteBuffer tail = ToBuffer({9, 9});
    ASSERT_TRUE(request.Pack(&out, &tail));
    if (c.apart) {
      // Equal addresses prove that the body was not copied. Its first kBodyLeadSize bytes are in
      // |out| behind the heads, and |tail| is a view of the rest.
      EXPECT_EQ(tail.cdata(), given.cdata() + SsoPacket::kBodyLeadSize);
      EXPECT_EQ(tail.size(), body.size() - SsoPacket::kBodyLeadSize);
    } else {
      EXPECT_TRUE(tail.empty());
    }
    // The heads followed by the body are the packet, length field included.
    Bytes packet = ToBytes(out);
    const Bytes rest = ToBytes(tail);
    packet.insert(packet.end(), rest.begin(), rest.end());
    EXPECT_EQ(uint32_t{packet[0]} << 24 | uint32_t{packet[1]} << 16 | uint32_t{packet[2]} << 8 | packet[3],
              packet.size());
    CheckRequestBlock(packet, static_cast<uint8_t>(c.type), kD2Key, request.GetSequence(), "im_open_msg.msg_send",
                      body);
  }
}

TEST_F(SsoPacketTest, UnsupportedEncryptTypesAreRefusedByPack) {
  // The type is one byte on the wire, so 300 could not be sent as it is; cut to a byte it would be
  // 44, which is no supported type either.
  for (uint32_t type : {3u, 7u, 300u}) {
    Login(kSsoTinyId, type);
    SsoPacket packet;
    packet.SetCommand("im_open_msg.msg_send");
    NQCopyOnWriteBuffer out;
    EXPECT_FALSE(packet.Pack(&out)) << type;
    // After a refusal the output holds nothing that could be sent by mistake.
    EXPECT_TRUE(out.empty());
  }
}

// A well-formed type 1 response, and damaged copies of it.
TEST_F(SsoPacketTest, MalformedResponsesFail) {
  // Twice, so that the previous ticket, which Unpack also tries, is this
  // one and not one an earlier test in the process left behind.
  Login(kSsoTinyId, 1);
  Login(kSsoTinyId, 1);
  sso_test::Response good;
  good.encrypt_type = 1;
  good.tiny_id_text = std::to_string(kSsoTinyId);
  good.sequence = 9;
  good.command = "cmd";
  good.body = {1, 2, 3};
  good.d2_key = kD2Key;
  const Bytes good_bytes = sso_test::BuildResponse(good);
  {
    // The undamaged response has to unpack, or the failures below would prove nothing about the
    // damage.
    SsoPacket packet;
    NQCopyOnWriteBuffer body;
    ASSERT_TRUE(UnpackFull(good_bytes, &packet, &body));
  }
  // Writes the real size into a shortened copy, so that it passes the check of the total and fails
  // at a later one.
  auto with_total = [](Bytes bytes) {
    const auto n = static_cast<uint32_t>(bytes.size());
    bytes[0] = static_cast<uint8_t>(n >> 24);
    bytes[1] = static_cast<uint8_t>(n >> 16);
    bytes[2] = static_cast<uint8_t>(n >> 8);
    bytes[3] = static_cast<uint8_t>(n);
    return bytes;
  };
  // Changes the response before it is built, so lengths and cipher fit together and only the
  // changed value is wrong.
  auto response_with = [&](auto change) {
    sso_test::Response r = good;
    change(&r);
    return sso_test::BuildResponse(r);
  };
  // Plain block with a body length beyond the deciphered bytes.
  auto long_body_length = [&] {
    Bytes plain = sso_test::ResponsePlainBlock(good);
    // The block ends with the 4-byte body length and the 3 body bytes, so this is the low byte of
    // the length. It changes from 7 (4 + 3) to 32, with only 7 bytes there.
    plain[plain.size() - good.body.size() - 1] = 0x20;
    uint8_t tag[16] = {};
    return sso_test::Wrap(1, good.tiny_id_text, tag, sso_test::Encipher(1, kD2Key, plain, tag));
  };
  // SM4-ECB with a last block whose padding byte is 0.
  auto bad_padding = [&] {
    // Two zero blocks enciphered without padding. Deciphered, the last byte is 0, while a valid
    // padding byte is between 1 and 16.
    Bytes plain(32, 0x00);
    const std::string key = sso_test::Key16(kD2Key);
    Bytes cipher(32);
    size_t n = cipher.size();
    Sm4EcbEncryptNoPadding(plain.data(), plain.size(), cipher.data(), &n,
                           reinterpret_cast<const uint8_t*>(key.data()));
    uint8_t tag[16] = {};
    return sso_test::Wrap(4, good.tiny_id_text, tag, cipher);
  };
  auto gcm_tag_mismatch = [&] {
    sso_test::Response r = good;
    // The type in the response selects the cipher, so type 5 is deciphered although the ticket
    // says 1.
    r.encrypt_type = 5;
    Bytes bytes = sso_test::BuildResponse(r);
    // The tag is the 16 bytes before the block: after total, leading, type,
    // 20 and the tiny id text.
    bytes[4 + 4 + 1 + 1 + 4 + r.tiny_id_text.size()] ^= 0x01;
    return bytes;
  };
  using E = SsoPacket::UnpackError;
  struct Case {
    const char* name;
    Bytes bytes;
    E error;
  };
  Bytes longer = good_bytes;
  longer[3] = static_cast<uint8_t>(longer[3] + 1);
  Bytes shorter = good_bytes;
  shorter[3] = static_cast<uint8_t>(shorter[3] - 1);
  Bytes text_below_width = good_bytes;
  // The length field starts at 10, after the total, leading word, type and the byte 20, and its
  // low byte is at 13. It normally holds 9 (4 + 5).
  text_below_width[10 + 3] = 3;  // tiny id text length 3 < 4
  // These 35 bytes end right after the tag, so there is no block to decipher.
  Bytes outer_only(good_bytes.begin(), good_bytes.begin() + 4 + 4 + 1 + 1 + 4 + 5 + 16);
  // The tag starts at 19, so only one of its 16 bytes is left.
  Bytes cut_tag(good_bytes.begin(), good_bytes.begin() + 20);
  // Each row names the expected error, so a response that fails at a different check than intended
  // is noticed too. In the last row the body 1, 2, 3 is not a zlib stream.
  const Case cases[] = {
      {"total one more", longer, E::kMalformed},
      {"total one less", shorter, E::kMalformed},
      {"tiny id text length below its width", text_below_width, E::kMalformed},
      {"nothing after the outer head", with_total(outer_only), E::kMalformed},
      {"tag does not fit", with_total(cut_tag), E::kMalformed},
      {"fewer than 4 bytes", Bytes{0, 0, 0}, E::kMalformed},
      {"type 3", response_with([](sso_test::Response* r) { r->encrypt_type = 3; }), E::kBadEncryptType},
      {"type 7", response_with([](sso_test::Response* r) { r->encrypt_type = 7; }), E::kBadEncryptType},
      {"tiny id mismatch", response_with([](sso_test::Response* r) { r->tiny_id_text = "12"; }), E::kTinyIdMismatch},
      {"wrong key", response_with([](sso_test::Response* r) { r->d2_key = "another key 1234"; }), E::kDecryptFailed},
      {"body length beyond the block", long_body_length(), E::kMalformed},
      {"bad padding", bad_padding(), E::kDecryptFailed},
      {"gcm tag mismatch", gcm_tag_mismatch(), E::kDecryptFailed},
      {"compressed body that does not inflate",
       response_with([](sso_test::Response* r) { r->response_flags = 1; }), E::kInflateFailed},
  };
  for (const Case& c : cases) {
    SsoPacket packet;
    NQCopyOnWriteBuffer body;
    EXPECT_FALSE(UnpackFull(c.bytes, &packet, &body)) << c.name;
    EXPECT_EQ(packet.last_unpack_error(), c.error) << c.name;
  }
}

TEST_F(SsoPacketTest, TinyIdIsCheckedOnlyForSessionTypes) {
  // The key is right for both ids below, so a failure can come only from the id.
  Login(12, 1);
  for (uint8_t type : {0, 1, 2}) {
    sso_test::Response r;
    r.encrypt_type = type;
    r.tiny_id_text = "12";
    r.d2_key = kD2Key;
    SsoPacket packet;
    NQCopyOnWriteBuffer body;
    EXPECT_TRUE(UnpackFull(sso_test::BuildResponse(r), &packet, &body)) << int{type};
    r.tiny_id_text = "13";
    SsoPacket other;
    // The id "13" belongs to another account. Type 1 refuses it, while types 0 and 2, which do not
    // use the ticket's key, let it through.
    EXPECT_EQ(UnpackFull(sso_test::BuildResponse(r), &other, &body), type != 1) << int{type};
  }
}

TEST_F(SsoPacketTest, PreviousTicketStillUnpacksButIsNotTheCurrentSession) {
  Login(111, 1, "old key 0123456");
  // Moves ticket 111 to the previous place. A response enciphered for it can still arrive after
  // the switch, so it must remain readable.
  Login(222, 1, "new key 0123456");
  sso_test::Response r;
  r.encrypt_type = 1;
  r.tiny_id_text = "111";
  r.d2_key = "old key 0123456";
  r.body = {5};
  SsoPacket packet;
  NQCopyOnWriteBuffer body;
  ASSERT_TRUE(UnpackFull(sso_test::BuildResponse(r), &packet, &body));
  EXPECT_EQ(ToBytes(body), Bytes{5});
  // Lets a caller tell a late response for account 111 from one for 222, although both unpack.
  EXPECT_FALSE(packet.IsFromCurrentSession());
}

Bytes Deflate(const Bytes& input) {
  // The largest size the output can have, so compress cannot run out of room. The call then sets
  // it to the real size.
  uLongf size = compressBound(input.size());
  Bytes out(size);
  EXPECT_EQ(compress(out.data(), &size, input.data(), input.size()), Z_OK);
  out.resize(size);
  return out;
}

TEST_F(SsoPacketTest, CompressedBodiesInflateWithinTheCap) {
  // Type 0 leaves the block in the clear, so these cases depend on inflating and not on a cipher.
  Login(kSsoTinyId, 0);
  sso_test::Response r;
  // Flag value 1 marks the body as compressed.
  r.response_flags = 1;
  Bytes text;
  for (int i = 0; i < 2000; ++i) PutText(&text, "message " + std::to_string(i) + ";");
  r.body = Deflate(text);
  SsoPacket packet;
  NQCopyOnWriteBuffer body;
  ASSERT_TRUE(UnpackFull(sso_test::BuildResponse(r), &packet, &body));
  EXPECT_EQ(ToBytes(body), text);

  // 4 MiB of a repeated random kilobyte: about 100 times smaller once
  // compressed, so only the 3 MiB cap stops it; the packet fails instead of
  // yielding an empty body.
  Bytes block(1024);
  // A fixed seed gives the same block on each run. Its bytes hardly compress by themselves, so the
  // gain comes from the repeats, which keeps the ratio below 200.
  uint32_t seed = 1;
  for (uint8_t& b : block) b = static_cast<uint8_t>((seed = seed * 1103515245u + 12345u) >> 24);
  Bytes big;
  for (int i = 0; i < 4096; ++i) sso_test::PutBytes(&big, block);
  r.body = Deflate(big);
  // Makes sure that the ratio limit is not what stops this body, leaving the cap as the cause.
  ASSERT_GT(r.body.size() * 200, big.size());
  SsoPacket bomb;
  EXPECT_FALSE(UnpackFull(sso_test::BuildResponse(r), &bomb, &body));
  EXPECT_EQ(bomb.last_unpack_error(), SsoPacket::UnpackError::kInflateFailed);
  // More than 200 times its size, though below the cap, fails too.
  r.body = Deflate(Bytes(1u << 20, 0));
  // Zeros shrink by about a thousand times, and this confirms that 1 MiB of them is over the ratio
  // limit while being under the 3 MiB cap.
  ASSERT_LT(r.body.size() * 200, 1u << 20);
  SsoPacket ratio;
  EXPECT_FALSE(UnpackFull(sso_test::BuildResponse(r), &ratio, &body));
  // A truncated stream fails.
  r.body = Deflate(text);
  // Half a stream still inflates to some bytes but never reaches its end, and such a partial body
  // must not be handed out.
  r.body.resize(r.body.size() / 2);
  SsoPacket truncated;
  EXPECT_FALSE(UnpackFull(sso_test::BuildResponse(r), &truncated, &body));
}

TEST_F(SsoPacketTest, CustomGcmFunctionsAreUsedWhenInstalled) {
  Login(kSsoTinyId, 5);
  // Static, so the lambdas below can count without capturing anything. They keep their values when
  // the test is repeated in one process, hence the reset.
  static int encrypt_calls = 0;
  static int decrypt_calls = 0;
  encrypt_calls = decrypt_calls = 0;
  // Both functions count the call and pass it on to the built-in cipher, so the packets stay valid
  // and the counters show the path taken.
  config_->SetPacketEncryptFunction([](const uint8_t* in, size_t len, uint8_t* out, size_t* out_len, uint8_t* tag,
                                       size_t* tag_len, const uint8_t* key, const uint8_t* iv, const uint8_t* aad,
                                       size_t aad_len) {
    ++encrypt_calls;
    return Sm4GcmEncryptShortIv(in, len, out, out_len, tag, tag_len, key, iv, aad, aad_len);
  });
  config_->SetPacketDecryptFunction([](const uint8_t* in, size_t len, uint8_t* out, size_t* out_len,
                                       const uint8_t* tag, size_t tag_len, const uint8_t* key, const uint8_t* iv,
                                       const uint8_t* aad, size_t aad_len) {
    ++decrypt_calls;
    return Sm4GcmDecryptShortIv(in, len, out, out_len, tag, tag_len, key, iv, aad, aad_len);
  });
  SsoPacket request;
  request.SetCommand("im_open_msg.msg_send");
  NQCopyOnWriteBuffer out;
  ASSERT_TRUE(request.Pack(&out));
  sso_test::Response r;
  r.encrypt_type = 5;
  r.tiny_id_text = std::to_string(kSsoTinyId);
  r.d2_key = kD2Key;
  SsoPacket response;
  NQCopyOnWriteBuffer body;
  EXPECT_TRUE(UnpackFull(sso_test::BuildResponse(r), &response, &body));
  // Taken out again because the config is shared by the tests that follow in this process.
  config_->SetPacketEncryptFunction(nullptr);
  config_->SetPacketDecryptFunction(nullptr);
  // One call for Pack and one for Unpack. The response was enciphered by the test helper, which
  // does not go through the installed function.
  EXPECT_EQ(encrypt_calls, 1);
  EXPECT_EQ(decrypt_calls, 1);
}

}  // namespace
