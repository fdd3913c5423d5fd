// The login bodies against bytes written by hand from their field layouts:
// the framed ticket exchange, the online request and answer, the heartbeat
// and the kick-out push with its acknowledgement; each decoder also gets a
// table of damaged inputs.
#include <cstdint>
#include <string>

#include <gtest/gtest.h>

#include "core/engine/login/codec/heartbeat_codec.h"
#include "core/engine/login/codec/kickout_notify_codec.h"
#include "core/engine/login/codec/online_codec.h"
#include "core/engine/login/codec/open_a2d2_online_codec.h"
#include "core/foundation/enum/enum_texts.h"
#include "core/model/settings/device_info.h"
#include "core/storage/config/system_config.h"
#include "tests/engine/login/login_bytes.h"

namespace {

using namespace login_bytes;
using im::basic::NQCopyOnWriteBuffer;

// Fixes the configuration the encoders read, so that the request bytes can be spelled out by hand:
// device ID "dev-1" is expected as 3A05 or 1205 plus its text, device code 7 as B00107 or 5807.
// The decoder tests share the fixture and use only Result().
class LoginCodecsTest : public ::testing::Test {
 protected:
  // The device ID sticks once set: start from a reset configuration.
  void SetUp() override {
    // Installed before the calls below, so a write they cause lands here: the bytes are dropped
    // and success is reported.
    config_->SetFileWriter([](const std::string&, std::string_view) { return true; });
    config_->Reset();
    im::DeviceInfo device;
    device.device_id = "dev-1";
    device.device_code = 7;
    config_->SetDeviceInfo(device);
  }
  // The configuration is a process-wide singleton, so without this the device would carry over
  // into later tests.
  void TearDown() override { config_->Reset(); }

  // Field 24 (library version) as written: key C2 01, length, text.
  static std::string VersionField() { return Hex("C201") + Len(GetSDKVersionString()); }

  // The result of a decoder as (code, message).
  static std::pair<uint32_t, std::string> Result(const base::Value& v) {
    const std::string* message = v.FindStringKey("error_message");
    return {v.FindUint32Key("error_code").value_or(99999), message ? *message : "<none>"};
  }

  SystemConfig* config_ = SystemConfig::GetInstance();
};

TEST_F(LoginCodecsTest, OnlineRequestBytes) {
  OnlineCodec codec;
  const std::string common = Hex("1000 180B 2000 2800 3000 3A05") + "dev-1";
  struct Case {
    uint64_t tiny_id;
    bool online;
    bool kick;
    std::string bytes;
  };
  // The key A001 is field 20, and B960 is the varint of 12345 (0x39 + 0x60 * 128). With tiny ID 0
  // that field is left out altogether, while other zero values such as 2000 and the kick flag
  // C80100 are still written. The first byte pair carries |online|, the last one |kick|.
  const Case cases[] = {
      {0, true, false, Hex("0801") + common + Hex("B00107") + VersionField() + Hex("C80100")},
      {12345, true, false, Hex("0801") + common + Hex("A001B960 B00107") + VersionField() + Hex("C80100")},
      {12345, false, true, Hex("0800") + common + Hex("A001B960 B00107") + VersionField() + Hex("C80101")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.tiny_id);
    auto body = codec.EncodeRequest(c.tiny_id, c.online, c.kick);
    ASSERT_TRUE(body);
    EXPECT_EQ(Str(*body), c.bytes);
  }
}

// The frame is 28, the head length and body length as big-endian 32-bit numbers, head, body, 29.
// The head is 5 bytes, hence 00000005. In the account part AC02 is 300, the first argument of
// EncodeRequest.
TEST_F(LoginCodecsTest, TicketExchangeRequestFrame) {
  const std::string head = Hex("108B14 1802");
  const std::string account = Hex("08AC02 1A05") + "alice" + Hex("2203") + "SIG" + Hex("300F");
  // The same bytes as the online request with tiny ID 0: online set, no field 20, no kick. It is
  // nested whole as field 2 of the body.
  const std::string online =
      Hex("0801 1000 180B 2000 2800 3000 3A05") + "dev-1" + Hex("B00107") + VersionField() + Hex("C80100");
  const std::string body = Hex("0A") + Len(account) + Hex("12") + Len(online);
  const std::string frame = Hex("28 00000005") + Be32(static_cast<uint32_t>(body.size())) + head + body + Hex("29");

  auto encoded = OpenA2D2OnlineCodec().EncodeRequest(300, "alice", "SIG");
  ASSERT_TRUE(encoded);
  EXPECT_EQ(Str(*encoded), frame);
}

// Ticket answer frame around a head and a body.
std::string TicketFrame(const std::string& head, const std::string& body) {
  // The two lengths count head and body only, not the 10 bytes of framing (two markers and two
  // 4-byte lengths). Head and body are taken as given, so callers can pass damaged ones inside a
  // consistent frame.
  return Hex("28") + Be32(static_cast<uint32_t>(head.size())) + Be32(static_cast<uint32_t>(body.size())) + head +
         body + Hex("29");
}

TEST_F(LoginCodecsTest, TicketAnswerIsReadWithItsEncryptType) {
  const OpenA2D2OnlineCodec codec;
  const std::string head = Hex("3800");
  const std::string tickets = Hex("08B960 1203") + "A2x" + Hex("1A03") + "D2x" + Hex("2204") + "KEYx";
  // Field 13 (key 68) selects the encrypt type through a mapping, not by its own value: 1 gives 6,
  // 2 gives 4, 3 gives 5. Absent, 0 and the unlisted 7 all fall back to 1.
  const struct {
    std::string index_field;
    uint32_t encrypt_type;
  } types[] = {{"", 1}, {Hex("6800"), 1}, {Hex("6801"), 6}, {Hex("6802"), 4}, {Hex("6803"), 5}, {Hex("6807"), 1}};
  for (const auto& t : types) {
    SCOPED_TRACE(t.encrypt_type);
    uint64_t tiny_id = 0;
    std::string a2, d2, d2_key;
    // 0 is not among the expected types, so a decoder that left the output unset would fail even
    // in the fallback rows.
    uint32_t encrypt_type = 0;
    base::Value result =
        codec.DecodeTicketResponse(Buffer(TicketFrame(head, tickets + t.index_field)), &tiny_id, &a2, &d2, &d2_key,
                                   &encrypt_type);
    EXPECT_EQ(Result(result), std::make_pair(0u, std::string("OK")));
    EXPECT_EQ(tiny_id, 12345u);
    EXPECT_EQ(a2, "A2x");
    EXPECT_EQ(d2, "D2x");
    EXPECT_EQ(d2_key, "KEYx");
    EXPECT_EQ(encrypt_type, t.encrypt_type);
  }
}

// Checks the order of the decoder's tests as well as their messages: size, markers, lengths, head,
// the error code in the head, then body. A failure at any of these points must leave the caller's
// outputs as they were.
TEST_F(LoginCodecsTest, DamagedTicketAnswers) {
  const OpenA2D2OnlineCodec codec;
  const std::string good_head = Hex("3800");
  const std::string good_body = Hex("08B960");
  const std::string good = TicketFrame(good_head, good_body);
  std::string bad_end = good;
  bad_end.back() = ']';
  struct Case {
    const char* name;
    std::string plain;
    uint32_t code;
    std::string message;
  };
  // Ten bytes is the smallest frame, so nine fail before the markers are looked at. "too long" has
  // one byte more than its lengths say, "cut" one less. FFFFFFFF + 1 is 0 in 32 bits and must
  // still be refused. F1A204 is 70001 (113 + 34 * 128 + 4 * 16384). The last row is -10004 as a
  // five-byte varint; its body is empty, yet the server's code is returned and not "decode body
  // failed", so the head's error is judged first.
  const Case cases[] = {
      {"empty", "", 6001, "invalid buffer"},
      {"9 bytes", Hex("28 00000000 00000000"), 6001, "invalid buffer"},
      {"start byte", "[" + good.substr(1), 6001, "invalid STX or ETX"},
      {"end byte", bad_end, 6001, "invalid STX or ETX"},
      {"too long", good.substr(0, good.size() - 1) + Hex("0029"), 6001, "invalid buffer length"},
      {"cut", good.substr(0, good.size() - 2) + Hex("29"), 6001, "invalid buffer length"},
      {"lengths that wrap", Hex("28 FFFFFFFF 00000001 00 29"), 6001, "invalid buffer length"},
      {"empty head", TicketFrame("", good_body), 6001, "decode head failed"},
      {"head cut mid-field", TicketFrame(Hex("42 05 61"), good_body), 6001, "decode head failed"},
      {"empty body", TicketFrame(good_head, ""), 6001, "decode body failed"},
      {"body cut mid-field", TicketFrame(good_head, Hex("12 09") + "A2"), 6001, "decode body failed"},
      {"server error", TicketFrame(Hex("38F1A204 4207") + "expired", good_body), 70001, "expired"},
      {"negative server error", TicketFrame(Hex("38ECB1FFFF0F"), ""), static_cast<uint32_t>(-10004), ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Starting values that differ from what the bodies hold (tiny ID 12345), so an output written
    // before the failure shows up below.
    uint64_t tiny_id = 1;
    std::string a2 = "keep";
    std::string d2, d2_key;
    uint32_t encrypt_type = 9;
    base::Value result = codec.DecodeTicketResponse(Buffer(c.plain), &tiny_id, &a2, &d2, &d2_key, &encrypt_type);
    EXPECT_EQ(Result(result), std::make_pair(c.code, c.message));
    EXPECT_EQ(tiny_id, 1u);
    EXPECT_EQ(a2, "keep");
    EXPECT_EQ(encrypt_type, 9u);
  }
}

TEST_F(LoginCodecsTest, TicketExchangeNetworkAnswerIsSplit) {
  const OpenA2D2OnlineCodec codec;
  struct Case {
    const char* name;
    std::string body;
    std::string package;
    std::string online;
  };
  // Field 1 is the ticket package, field 2 the online answer. The package may come alone, but an
  // online answer without a package is dropped, and a body cut mid-field yields neither part.
  const Case cases[] = {
      {"both", Hex("0A03") + "pkg" + Hex("1202") + "on", "pkg", "on"},
      {"no online answer", Hex("0A03") + "pkg", "pkg", ""},
      {"no package", Hex("1202") + "on", "", ""},
      {"empty", "", "", ""},
      {"cut mid-field", Hex("0A05") + "pk", "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    NQCopyOnWriteBuffer package, online;
    codec.DecodeResponse(Buffer(c.body), &package, &online);
    EXPECT_EQ(Str(package), c.package);
    EXPECT_EQ(Str(online), c.online);
  }
}

TEST_F(LoginCodecsTest, OnlineAnswers) {
  const OnlineCodec codec;
  // 80E2CFAA06 is the varint of 1700000000, the server time; then come the address, port 12345
  // (B960), interval 60 (3C) and the custom status.
  const std::string fields = Hex("18 80E2CFAA06 3209") + "127.0.0.1" + Hex("38 B960 40 3C 4A02") + "hi";
  struct Case {
    const char* name;
    std::string body;
    uint32_t code;
    std::string message;
    uint32_t server_time;
  };
  // EA07 is 1002, which is turned into 6208 with a fixed text in place of the server's "gone";
  // other codes, such as 5, pass through with their message. The kicked row carries |fields| too,
  // yet its server time stays 0. A missing result head counts as success, but an empty body does
  // not. 0F is field 1 with wire type 7, which protocol buffers do not define.
  const Case cases[] = {
      {"success", Hex("0A020800") + fields, 0, "OK", 1700000000},
      {"success without a result head", fields, 0, "OK", 1700000000},
      {"kicked", Hex("0A0308EA07 1204") + "gone" + fields, 6208, "kicked off by other", 0},
      {"busy", Hex("0A020805 1204") + "busy", 5, "busy", 0},
      {"empty", "", 6001, "decode response failed", 0},
      {"cut mid-field", Hex("1209") + "127", 6001, "decode response failed", 0},
      {"wrong wire type", Hex("0F01"), 6001, "decode response failed", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    uint32_t server_time = 0, interval = 0, port = 0;
    std::string ip, custom_status;
    base::Value result = codec.Decode(Buffer(c.body), &server_time, &interval, &ip, &port, &custom_status);
    EXPECT_EQ(Result(result), std::make_pair(c.code, c.message));
    EXPECT_EQ(server_time, c.server_time);
    if (c.code == 0) {
      EXPECT_EQ(ip, "127.0.0.1");
      EXPECT_EQ(port, 12345u);
      EXPECT_EQ(interval, 60u);
      EXPECT_EQ(custom_status, "hi");
    }
  }
}

TEST_F(LoginCodecsTest, HeartbeatRequestAndAnswers) {
  const HeartbeatCodec codec;
  auto request = codec.EncodeRequest();
  ASSERT_TRUE(request);
  EXPECT_EQ(Str(*request), Hex("1205") + "dev-1" + Hex("5807 6A") + Len(GetSDKVersionString()));

  struct Case {
    const char* name;
    std::string body;
    uint32_t code;
    std::string message;
    uint32_t interval;
  };
  // 5A is 90. The error row carries an interval too, but the output stays 0. Code 1002 comes back
  // unchanged, unlike in the online answer, where it becomes 6208.
  const Case cases[] = {
      {"success", Hex("0A020800 18 5A 2209") + "127.0.0.1" + Hex("28 B960"), 0, "OK", 90},
      {"absent fields", Hex("0A020800"), 0, "OK", 0},
      {"error", Hex("0A020805 1204") + "busy" + Hex("185A"), 5, "busy", 0},
      {"1002 is not special here", Hex("0A0308EA07"), 1002, "", 0},
      {"empty", "", 6001, "decode response failed", 0},
      {"cut mid-field", Hex("2209") + "12", 6001, "decode response failed", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    uint32_t interval = 0, port = 0;
    std::string ip;
    base::Value result = codec.Decode(Buffer(c.body), &interval, &ip, &port);
    EXPECT_EQ(Result(result), std::make_pair(c.code, c.message));
    EXPECT_EQ(interval, c.interval);
    // A nonzero interval marks the one row that also carries an address and port.
    if (c.interval != 0) {
      EXPECT_EQ(ip, "127.0.0.1");
      EXPECT_EQ(port, 12345u);
    }
  }
}

TEST_F(LoginCodecsTest, KickoutPushAndAcknowledgement) {
  struct Case {
    const char* name;
    std::string body;
    uint32_t field_1, type, platform;
  };
  // Field 8 is a nested message whose field 1 is the platform. If only that message is unreadable
  // (a lone FF), the platform is 0 and the other values stand. If the outer body is cut, all three
  // are 0, even though 084D was complete before the cut.
  const Case cases[] = {
      {"full", Hex("084D 3802 4202 0803"), 77, 2, 3},
      {"no platform", Hex("084D 3802"), 77, 2, 0},
      {"empty", "", 0, 0, 0},
      {"cut mid-field", Hex("084D 4205 08"), 0, 0, 0},
      {"platform not a message", Hex("084D 3802 4201 FF"), 77, 2, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Starts at 9, a value no row expects, so the zeros below prove that the decoder resets its
    // outputs; the ticket decoder leaves them alone instead.
    uint32_t field_1 = 9, type = 9, platform = 9;
    KickoutNotifyCodec::Decode(Buffer(c.body), &field_1, &type, &platform);
    EXPECT_EQ(field_1, c.field_1);
    EXPECT_EQ(type, c.type);
    EXPECT_EQ(platform, c.platform);
  }
  auto ack = KickoutNotifyCodec::EncodeAck(77);
  ASSERT_TRUE(ack);
  EXPECT_EQ(Str(*ack), Hex("084D 1001"));
  // The acknowledgement echoes field 1 of the push, and a zero is written out as 0800 rather than
  // omitted.
  ack = KickoutNotifyCodec::EncodeAck(0);
  ASSERT_TRUE(ack);
  EXPECT_EQ(Str(*ack), Hex("0800 1001"));
}

}  // namespace
