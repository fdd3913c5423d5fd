// The local test service against hand-written bytes: requests built from
// the wire layout by hand must decode in the service, and the service's
// answers must match responses written by hand, so the client's codec and
// the service's cannot share one mistake. Then every encrypt type, the
// handler table, pushes, faults and the HTTP side over real loopback sockets.
#include "testing/server/test_service.h"

#include <httplib.h>

#include <chrono>
#include <cstring>
#include <functional>
#include <mutex>
#include <thread>
#include <string>
#include <vector>

#include <asio.hpp>
#include <gtest/gtest.h>

#include "core/foundation/crypto/key_settings.h"
#include "core/foundation/pb/pb_field_reader.h"
#include "core/foundation/pb/pb_field_writer.h"
#include "core/network/address/http_dns_codec.h"
#include "core/network/address/ip_list_codec.h"
#include "core/network/address/overload_push_codec.h"
#include "core/model/settings/device_info.h"
#include "core/network/sso/sso_packet.h"
#include "core/storage/config/system_config.h"
#include "testing/support/task_environment.h"
#include "testing/server/server_sso_codec.h"
#include "testing/server/test_http_service.h"

namespace nerova::testing {
namespace {

using std::chrono::seconds;

// Big-endian bytes written by hand, independent of the service's writer.
std::string Be32(uint32_t v) {
  // Each cast keeps the low eight bits of its shifted value, so Be32(26) gives 00 00 00 1A. The
  // braces build the string from four separate chars, so zero bytes stay in it, where a C string
  // would end at the first one.
  return {static_cast<char>(v >> 24), static_cast<char>(v >> 16), static_cast<char>(v >> 8), static_cast<char>(v)};
}
// The length field counts its own four bytes as well as the text. Str("") is therefore 00 00 00 04
// and Str("0") is 00 00 00 05 30.
std::string Str(const std::string& text) { return Be32(static_cast<uint32_t>(text.size() + 4)) + text; }
// Same arithmetic as Str, used for a whole frame: the first field is the total size on the wire,
// itself included. ReadFrame relies on this rule when it subtracts 4.
std::string WithLength(const std::string& rest) { return Be32(static_cast<uint32_t>(rest.size() + 4)) + rest; }

// A blocking loopback client with deadlines, playing the client's side.
class RawClient {
 public:
  // The overload taking an error code keeps a failed connect from throwing in the constructor. The
  // result is kept in connected_, which a test can assert before it goes on.
  explicit RawClient(uint16_t port) : socket_(io_) {
    asio::error_code error;
    socket_.connect({asio::ip::make_address_v4("127.0.0.1"), port}, error);
    connected_ = !error;
  }
  bool connected() const { return connected_; }

  // asio::write blocks until the whole string has gone out and throws on an error. TCP keeps no
  // message borders, so two calls may still reach the service as one read, or one call as several.
  void Send(const std::string& bytes) { asio::write(socket_, asio::buffer(bytes)); }

  // One frame by its u32 length; false on time-out, end of stream or error.
  bool ReadFrame(std::string* frame, seconds timeout = seconds(10)) {
    // The length is read first because it tells how many bytes follow. Each of the two reads gets
    // the full timeout, so a slow frame may take up to twice that long.
    std::string head(4, '\0');
    if (!ReadExactly(&head, timeout)) return false;
    uint32_t length = 0;
    // The cast to uint8_t matters where char is signed: a byte such as 0xE4 would otherwise be
    // sign-extended and set all the higher bits of the length.
    for (char c : head) length = (length << 8) | static_cast<uint8_t>(c);
    // The length includes its own field, so a value below 4 is malformed, and length - 4 would
    // wrap round to a huge allocation.
    if (length < 4) return false;
    std::string rest(length - 4, '\0');
    if (!ReadExactly(&rest, timeout)) return false;
    *frame = head + rest;
    return true;
  }

  // The error that ends the stream (eof or a reset), or none on time-out.
  asio::error_code ReadUntilClosed(seconds timeout = seconds(10)) {
    // Data that arrives before the close is overwritten in this buffer and thrown away. The
    // timeout applies to each read, so it starts afresh whenever the peer sends something.
    std::string sink(64 * 1024, '\0');
    for (;;) {
      asio::error_code error = ReadSome(&sink, timeout);
      // A time-out ends the loop too. Run cancels the pending read, whose handler then stores
      // operation_aborted, so a test that expects eof or connection_reset fails instead of
      // hanging.
      if (error) return error;
    }
  }

 private:
  bool ReadExactly(std::string* out, seconds timeout) {
    // The handler writes to these locals by reference, so it must have run before this method
    // returns. Run sees to that even on time-out, by cancelling the read and running its handler.
    bool done = false;
    asio::error_code result;
    // async_read completes only when the buffer is full or an error occurs, so the size of |out|
    // on entry is the number of bytes to wait for. An end of stream halfway counts as an error.
    asio::async_read(socket_, asio::buffer(*out), [&](const asio::error_code& error, size_t) {
      result = error;
      done = true;
    });
    Run(timeout, &done);
    // After a time-out done is true as well, because the cancelled handler has run. The error in
    // result is what makes the read fail.
    return done && !result;
  }
  asio::error_code ReadSome(std::string* out, seconds timeout) {
    bool done = false;
    asio::error_code result = asio::error::timed_out;
    // Unlike async_read this completes as soon as some bytes are there, which suits
    // ReadUntilClosed: it does not know how much will come before the close.
    socket_.async_read_some(asio::buffer(*out), [&](const asio::error_code& error, size_t) {
      result = error;
      done = true;
    });
    Run(timeout, &done);
    return result;
  }
  // Runs until the pending operation is done; cancels it on time-out.
  void Run(seconds timeout, const bool* done) {
    // An io_context that has run out of work stays stopped. Without restart the second operation
    // on this client would return at once with nothing read.
    io_.restart();
    auto deadline = std::chrono::steady_clock::now() + timeout;
    // run_one_until returns 0 when the deadline passes with no handler run, which ends the loop.
    // The flag is tested first so that no further wait starts once the operation is complete.
    while (!*done && io_.run_one_until(deadline) > 0) {
    }
    // The pending handler still points at locals of ReadExactly or ReadSome. Cancelling and then
    // running until no work is left makes it fire now, while those locals exist, and not during a
    // later read.
    if (!*done) {
      socket_.cancel();
      io_.restart();
      io_.run();
    }
  }

  // Must stay declared before socket_: members are built in this order and destroyed in reverse,
  // and the socket needs its io_context for its whole life.
  asio::io_context io_;
  asio::ip::tcp::socket socket_;
  bool connected_ = false;
};

// Waits (without sleeping) for something the service's thread does.
bool WaitFor(const std::function<bool()>& condition) {
  // The condition runs on the test's own thread, over and over, so it should be cheap and have no
  // side effects. It is checked before the clock, so one that already holds returns at once.
  auto deadline = std::chrono::steady_clock::now() + seconds(10);
  while (!condition()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::yield();
  }
  return true;
}

// A request as a client with the service's ticket builds it.
SsoRequest ClientRequest(const TestUser& user, uint8_t encrypt_type, uint32_t sequence, const std::string& command,
                         const std::string& body) {
  SsoRequest r;
  r.leading = 6000;
  r.encrypt_type = encrypt_type;
  // A D2 in the request also steers the key: RoundTrip enciphers with the user's D2 key when this
  // is set and with an empty one when it has been cleared.
  r.d2 = user.d2;
  r.fixed_20 = 20;
  // Must agree with the service's user. RequestsThatDoNotDecodeAreCountedAndDropped shows that a
  // request with another tiny id is dropped even when its key is right.
  r.tiny_id_text = std::to_string(user.tiny_id);
  // Gives 0x3FFFB, the same value HandWrittenRequest writes out as bytes.
  r.head_flags = 0x3FFF3 | 8;
  r.sdk_version = "7.4.4643";
  r.sequence = sequence;
  r.qul_app_id = 7;
  r.sdk_app_id = user.sdk_app_id;
  r.network_type = 1;
  r.a2 = user.a2;
  r.command = command;
  r.device_id = "device";
  r.trailer = "||A";
  r.body = body;
  return r;
}

// Starts a fresh service for each test, so counters, handlers and fault switches do not carry over
// from one test to the next. Tests that send frames themselves use ServerSsoCodec directly; the
// others go through RoundTrip.
class TestServiceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // A fatal failure here makes gtest skip the test body, so no test runs against a service that
    // did not start.
    ASSERT_TRUE(service_.Start());
    // The echo handler returns the request's body unchanged, so a matching body shows that both
    // directions were decoded correctly.
    service_.RegisterHandler("test.echo", [](const SsoRequest& r) { return SsoAnswer{0, "", r.body}; });
  }

  // Sends |request| enciphered for the service's user and reads the answer.
  bool RoundTrip(RawClient* client, const SsoRequest& request, SsoResponseHead* head, std::string* body) {
    // One key serves both directions: the request is enciphered with it and the answer must decode
    // with it. It is chosen by the request's type and by whether the request carries a D2.
    const std::string key = ServerSsoCodec::KeyFor(request.encrypt_type, request.d2.empty() ? "" : user().d2_key);
    std::string bytes;
    if (!ServerSsoCodec::EncodeRequest(request, key, &bytes)) return false;
    client->Send(bytes);
    std::string frame;
    // Takes the next frame on the connection, whichever request it belongs to. Callers must have
    // read earlier answers already, and they check head.sequence where the order matters.
    return client->ReadFrame(&frame) && ServerSsoCodec::DecodeResponse(frame, key, head, body);
  }

  // Returns a copy, so changing it does not change the service. A test that wants another user
  // passes the changed copy to SetUser.
  TestUser user() const { return service_.user(); }

  TestService service_;
};

// Type 0 request written field by field from the request layout.
std::string HandWrittenRequest(uint32_t sequence, const std::string& command, const std::string& body) {
  // The inner head without its length. The last literal needs its explicit size because it begins
  // with a zero byte. Its u16 length of 5 counts its own two bytes and the three characters of
  // "||A".
  std::string inner = Be32(sequence) + Be32(1400) + Be32(1400000001) + std::string(1, '\x01') +
                      std::string(11, '\0') + Str("a2-ticket") + Str(command) + Str("cookie") + Str("dev-1") +
                      Str("") + std::string("\x00\x05||A", 5);
  // The inner head's length also includes its own field and is added last, once the size of the
  // rest is known.
  inner = Be32(static_cast<uint32_t>(inner.size() + 4)) + inner;
  // With type 0 the inner head and body follow as plain bytes, so the layout can be written
  // without any cipher. The byte 0x14 is the 20 that the test expects in fixed_20.
  std::string outer = Be32(6000) + std::string(1, '\0') + Str("") + std::string(1, '\x14') + Str("") + Str("") +
                      Be32(0x3FFFB) + Str("7.4.4643") + std::string(16, '\0');
  // The body has its own length field, again counting itself: the nine bytes of "ping-body" are
  // preceded by 13. The frame's length then covers outer head, inner head, this field and the
  // body.
  return WithLength(outer + inner + Be32(static_cast<uint32_t>(body.size() + 4)) + body);
}

// Both sides of the exchange are compared with bytes built here, not with ServerSsoCodec, which
// could hide an error made alike in encoding and decoding. The sequence 0x01020304 has four
// different bytes, so a wrong byte order cannot pass.
TEST_F(TestServiceTest, DecodesHandWrittenRequestAndAnswersHandWrittenResponse) {
  service_.RegisterHandler("golden.cmd", [](const SsoRequest&) { return SsoAnswer{0, "", "pong"}; });
  RawClient client(service_.sso_port());
  ASSERT_TRUE(client.connected());
  client.Send(HandWrittenRequest(0x01020304, "golden.cmd", "ping-body"));

  std::string frame;
  ASSERT_TRUE(client.ReadFrame(&frame));
  // Response layout: outer head (leading, type, 20, tiny id, tag), then the
  // inner head (length, sequence, code, message, command, cookie, flags),
  // the body length + 4 and the body.
  std::string inner = Be32(0x01020304) + Be32(0) + Str("") + Str("golden.cmd") + Str("") + Be32(0);
  // The fields add up to 34 bytes, of which the command takes 14, so the length written here is
  // 38.
  inner = Be32(static_cast<uint32_t>(inner.size() + 4)) + inner;
  // The tiny id comes back as "0" because the request carried none. The outer head takes 27 bytes,
  // the inner head 38 and the body with its length 8, which with the frame's own length makes 77
  // bytes.
  const std::string expected = WithLength(Be32(6000) + std::string(1, '\0') + std::string(1, '\x14') + Str("0") +
                                          std::string(16, '\0') + inner + Be32(8) + "pong");
  EXPECT_EQ(frame, expected);

  std::vector<SsoRequest> seen = service_.ReceivedRequests();
  // Fatal, because seen[0] below would read past the end of an empty vector.
  ASSERT_EQ(seen.size(), 1u);
  const SsoRequest& r = seen[0];
  EXPECT_FALSE(r.is_light);
  EXPECT_EQ(r.leading, 6000u);
  EXPECT_EQ(r.encrypt_type, 0);
  EXPECT_EQ(r.fixed_20, 20);
  EXPECT_EQ(r.head_flags, 0x3FFFBu);
  EXPECT_EQ(r.sdk_version, "7.4.4643");
  EXPECT_EQ(r.sequence, 0x01020304u);
  EXPECT_EQ(r.qul_app_id, 1400u);
  EXPECT_EQ(r.sdk_app_id, 1400000001u);
  EXPECT_EQ(r.network_type, 1);
  EXPECT_EQ(r.a2, "a2-ticket");
  EXPECT_EQ(r.command, "golden.cmd");
  EXPECT_EQ(r.session_cookie, "cookie");
  EXPECT_EQ(r.device_id, "dev-1");
  EXPECT_EQ(r.trailer, "||A");
  EXPECT_EQ(r.body, "ping-body");
}

TEST_F(TestServiceTest, HelloPingIsAnsweredWithTheClientAddress) {
  RawClient client(service_.sso_port());
  // Light packet: length, version 20210125, sequence, u8-length command,
  // u8-length extra text, client IP 0: 26 bytes.
  const std::string ping = Be32(26) + Be32(20210125) + Be32(77) + "\x09OS.Hello" + "\x01" + Be32(0);
  ASSERT_EQ(ping.size(), 26u);
  client.Send(ping);
  std::string frame;
  ASSERT_TRUE(client.ReadFrame(&frame));
  EXPECT_EQ(frame, Be32(26) + Be32(20210125) + Be32(77) + "\x09OS.Hello" + "\x01" + std::string("\x7f\0\0\x01", 4));
  EXPECT_EQ(service_.pings_seen(), 1u);
}

TEST_F(TestServiceTest, EveryEncryptTypeRoundTrips) {
  // Type 3 is left out because the service refuses it, as another test here shows.
  for (uint8_t type : {0, 1, 2, 4, 5, 6}) {
    SCOPED_TRACE(static_cast<int>(type));
    RawClient client(service_.sso_port());
    SsoResponseHead head;
    std::string body;
    // Size, letter and sequence all depend on the type: type 5 sends 1005 times 'f' under sequence
    // 505. An answer that belongs to another round therefore cannot match.
    const std::string payload(1000 + type, static_cast<char>('a' + type));
    ASSERT_TRUE(RoundTrip(&client, ClientRequest(user(), type, 500 + type, "test.echo", payload), &head, &body));
    EXPECT_EQ(head.encrypt_type, type);
    EXPECT_EQ(head.sequence, 500u + type);
    EXPECT_EQ(head.code, 0);
    EXPECT_EQ(head.command, "test.echo");
    EXPECT_EQ(head.tiny_id_text, std::to_string(user().tiny_id));
    EXPECT_EQ(body, payload);
  }
  EXPECT_EQ(service_.decode_failures(), 0u);
}

TEST_F(TestServiceTest, ClientWithoutTicketUsesTheEmptyKey) {
  SsoRequest request = ClientRequest(user(), 1, 9, "test.echo", "x");
  // All three ticket fields go together, as for a client that has not logged in. The empty D2
  // makes RoundTrip choose the key without a D2 key, and the service answers with tiny id "0".
  request.d2.clear();
  request.a2.clear();
  request.tiny_id_text.clear();
  RawClient client(service_.sso_port());
  SsoResponseHead head;
  std::string body;
  ASSERT_TRUE(RoundTrip(&client, request, &head, &body));
  EXPECT_EQ(head.tiny_id_text, "0");
  EXPECT_EQ(body, "x");
}

TEST_F(TestServiceTest, RequestsThatDoNotDecodeAreCountedAndDropped) {
  RawClient client(service_.sso_port());
  // Wrong key: enciphered with another D2 key.
  SsoRequest request = ClientRequest(user(), 1, 1, "test.echo", "x");
  std::string bytes;
  ASSERT_TRUE(ServerSsoCodec::EncodeRequest(request, std::string(16, 'k'), &bytes));
  client.Send(bytes);
  // Tiny id that is not the ticket's.
  request.tiny_id_text = "12";
  ASSERT_TRUE(ServerSsoCodec::EncodeRequest(request, ServerSsoCodec::KeyFor(1, user().d2_key), &bytes));
  client.Send(bytes);
  // Refused type 3.
  request = ClientRequest(user(), 0, 2, "test.echo", "x");
  ASSERT_TRUE(ServerSsoCodec::EncodeRequest(request, "", &bytes));
  // The encrypt type sits at offset 8, behind the frame length and the leading field of four bytes
  // each. The frame is encoded as type 0 first and then altered in this one byte.
  bytes[8] = 3;
  client.Send(bytes);
  // A good request afterwards is still answered: the stream stayed framed.
  SsoResponseHead head;
  std::string body;
  // RoundTrip reads the first frame that arrives, so sequence 3 also shows that none of the three
  // bad requests was answered. By then all three have been counted.
  ASSERT_TRUE(RoundTrip(&client, ClientRequest(user(), 1, 3, "test.echo", "ok"), &head, &body));
  EXPECT_EQ(head.sequence, 3u);
  EXPECT_EQ(service_.decode_failures(), 3u);
}

TEST_F(TestServiceTest, SplitAndBatchedFramesAreAllAnswered) {
  RawClient client(service_.sso_port());
  const std::string key = ServerSsoCodec::KeyFor(1, user().d2_key);
  std::string one, two;
  ASSERT_TRUE(ServerSsoCodec::EncodeRequest(ClientRequest(user(), 1, 1, "test.echo", "first"), key, &one));
  ASSERT_TRUE(ServerSsoCodec::EncodeRequest(ClientRequest(user(), 1, 2, "test.echo", "second"), key, &two));
  const std::string stream = one + two;
  // Byte by byte for the first three bytes, then the rest in one write.
  for (size_t i = 0; i < 3; ++i) client.Send(stream.substr(i, 1));
  client.Send(stream.substr(3));
  for (uint32_t sequence : {1u, 2u}) {
    std::string frame, body;
    SsoResponseHead head;
    ASSERT_TRUE(client.ReadFrame(&frame));
    ASSERT_TRUE(ServerSsoCodec::DecodeResponse(frame, key, &head, &body));
    EXPECT_EQ(head.sequence, sequence);
  }
  EXPECT_EQ(service_.requests_for("test.echo"), 2u);
}

TEST_F(TestServiceTest, LargeRequestsArriveWholeInPiecesWhetherTheirBodyIsReadApartOrNot) {
  RawClient client(service_.sso_port());
  std::string large(300000, '\0');
  // The pattern repeats only after 256 bytes, since 7 is odd. A piece that was lost, doubled or
  // moved by a few bytes changes the body and does not go unnoticed, as it would with a constant
  // fill.
  for (size_t i = 0; i < large.size(); ++i) large[i] = static_cast<char>(i * 7 + 1);
  struct Case {
    uint8_t type;
    bool damaged;  // the body length field is off by one
  };
  // Only a type 0 frame can be damaged this way: its body length is plain text at a known distance
  // from the end, whereas in type 1 the field is enciphered.
  const Case cases[] = {{0, false}, {1, false}, {0, true}};
  uint32_t sequence = 10;
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "type " << int{c.type} << (c.damaged ? " damaged" : ""));
    const std::string key = ServerSsoCodec::KeyFor(c.type, user().d2_key);
    std::string big, small;
    ASSERT_TRUE(ServerSsoCodec::EncodeRequest(ClientRequest(user(), c.type, ++sequence, "test.echo", large), key, &big));
    if (c.damaged) {
      // The body is the last part of the frame and its length field lies right before it. The next
      // line checks that, so a change of layout fails there and does not damage some other field.
      const size_t field = big.size() - large.size() - 4;
      ASSERT_EQ(big.substr(field, 4), Be32(static_cast<uint32_t>(large.size() + 4)));
      // 300004 is 0x000493E4, so the last byte goes from E4 to E5 with no carry. The frame's own
      // length is untouched: the service can still find the next frame, but the body length no
      // longer fits.
      big[field + 3] = static_cast<char>(big[field + 3] + 1);
    }
    ASSERT_TRUE(ServerSsoCodec::EncodeRequest(ClientRequest(user(), 1, ++sequence, "test.echo", "after"),
                                              ServerSsoCodec::KeyFor(1, user().d2_key), &small));
    // The counter runs on across the cases, so the expectation below is relative to its value
    // before this case's frames are sent.
    const uint64_t failures = service_.decode_failures();
    // The heads cut short, then most of the body, then its end with the next
    // request in the same write.
    const std::string stream = big + small;
    // The cuts fall at 20, inside the heads, and at 200020, inside the body. The last write holds
    // the remaining body and all of the small request, so the service must stop exactly at the
    // frame's end.
    client.Send(stream.substr(0, 20));
    client.Send(stream.substr(20, 200000));
    client.Send(stream.substr(200020));
    SsoResponseHead head;
    std::string frame, body;
    // A damaged request gets no answer, so in that case the first frame to arrive already belongs
    // to the small request.
    if (!c.damaged) {
      ASSERT_TRUE(client.ReadFrame(&frame));
      ASSERT_TRUE(ServerSsoCodec::DecodeResponse(frame, key, &head, &body));
      // Each case uses two sequences, 11 and 12 in the first, so the large request has the one
      // before the current value.
      EXPECT_EQ(head.sequence, sequence - 1);
      EXPECT_EQ(head.tiny_id_text, std::to_string(user().tiny_id));
      // Comparing inside EXPECT_TRUE keeps a failure from printing two strings of 300000 bytes.
      EXPECT_TRUE(body == large);
    }
    // The stream stayed framed: the request behind it is answered too.
    ASSERT_TRUE(client.ReadFrame(&frame));
    ASSERT_TRUE(ServerSsoCodec::DecodeResponse(frame, ServerSsoCodec::KeyFor(1, user().d2_key), &head, &body));
    EXPECT_EQ(head.sequence, sequence);
    EXPECT_EQ(body, "after");
    EXPECT_EQ(service_.decode_failures(), failures + (c.damaged ? 1 : 0));
  }
}

TEST_F(TestServiceTest, UnknownCommandGetsAnErrorAnswer) {
  RawClient client(service_.sso_port());
  SsoResponseHead head;
  std::string body;
  // The request itself decodes, so unlike a damaged one it is answered, under its own sequence,
  // with an error code and an empty body.
  ASSERT_TRUE(RoundTrip(&client, ClientRequest(user(), 2, 5, "no.such_command", "x"), &head, &body));
  EXPECT_EQ(head.code, TestService::kUnknownCommandCode);
  EXPECT_EQ(head.message, "unknown command:no.such_command");
  EXPECT_EQ(head.sequence, 5u);
  EXPECT_TRUE(body.empty());
}

TEST_F(TestServiceTest, DeferredHandlerAnswersLaterAndOnlyOnce) {
  std::vector<SsoResponder> held;
  std::mutex mutex;
  // Returning an empty optional means no answer yet; the copied responder is what allows one
  // later. The handler runs on the service's thread, hence the mutex around |held|, which the test
  // reads too.
  service_.RegisterHandler("later", [&](const SsoRequest& r) {
    std::lock_guard<std::mutex> lock(mutex);
    held.push_back(r.responder);
    return std::optional<SsoAnswer>();
  });
  RawClient client(service_.sso_port());
  std::string bytes;
  const std::string key = ServerSsoCodec::KeyFor(1, user().d2_key);
  ASSERT_TRUE(ServerSsoCodec::EncodeRequest(ClientRequest(user(), 1, 40, "later", ""), key, &bytes));
  client.Send(bytes);
  // The request after it is answered first: the deferred one is still open.
  SsoResponseHead head;
  std::string body;
  // This answer also serves as a signal: requests on one connection are taken in order, so once 41
  // is answered the handler for 40 has stored its responder.
  ASSERT_TRUE(RoundTrip(&client, ClientRequest(user(), 1, 41, "test.echo", "b"), &head, &body));
  EXPECT_EQ(head.sequence, 41u);
  {
    std::lock_guard<std::mutex> lock(mutex);
    ASSERT_EQ(held.size(), 1u);
    // The first Answer sends the response and returns true. The second returns false and has no
    // effect, so a responder can be used for one answer only.
    EXPECT_TRUE(held[0].Answer(SsoAnswer{-10001, "expired", ""}));
    EXPECT_FALSE(held[0].Answer(SsoAnswer{}));
  }
  std::string frame;
  ASSERT_TRUE(client.ReadFrame(&frame));
  ASSERT_TRUE(ServerSsoCodec::DecodeResponse(frame, key, &head, &body));
  EXPECT_EQ(head.sequence, 40u);
  EXPECT_EQ(head.code, -10001);
}

TEST_F(TestServiceTest, ResponseShapesOnDemand) {
  const std::string big(50000, 'z');
  // Here the handler asks for compression in its own answer, whereas SetCompressAnswers in
  // AnswerFaults applies it to the answers of the whole service. DecodeResponse hands back the
  // body already inflated.
  service_.RegisterHandler("shape.compressed", [&](const SsoRequest&) {
    SsoAnswer answer{0, "", big};
    answer.compress = true;
    return answer;
  });
  service_.RegisterHandler("shape.noflags", [](const SsoRequest&) {
    SsoAnswer answer{0, "", "plain"};
    // The inner head then ends without the flags field, so the decoder must notice that it is
    // absent and not take bytes of the body for it.
    answer.response_flags_field = false;
    return answer;
  });
  RawClient client(service_.sso_port());
  SsoResponseHead head;
  std::string body;
  ASSERT_TRUE(RoundTrip(&client, ClientRequest(user(), 0, 1, "shape.compressed", ""), &head, &body));
  EXPECT_EQ(head.response_flags, ServerSsoCodec::kCompressedFlag);
  EXPECT_EQ(body, big);
  ASSERT_TRUE(RoundTrip(&client, ClientRequest(user(), 0, 2, "shape.noflags", ""), &head, &body));
  EXPECT_FALSE(head.has_response_flags);
  EXPECT_EQ(body, "plain");
}

// All faults run over one connection, which shows that none of them closes it. Each switch is
// turned off before the next is set, so that no two act on the same answer.
TEST_F(TestServiceTest, AnswerFaults) {
  RawClient client(service_.sso_port());
  SsoResponseHead head;
  std::string body;

  service_.SetOverload(true);
  ASSERT_TRUE(RoundTrip(&client, ClientRequest(user(), 1, 1, "test.echo", "x"), &head, &body));
  EXPECT_EQ(head.code, TestService::kOverloadCode);
  service_.SetOverload(false);

  service_.SetCompressAnswers(true);
  ASSERT_TRUE(RoundTrip(&client, ClientRequest(user(), 1, 2, "test.echo", "squeeze me"), &head, &body));
  EXPECT_EQ(head.response_flags & ServerSsoCodec::kCompressedFlag, ServerSsoCodec::kCompressedFlag);
  EXPECT_EQ(body, "squeeze me");
  service_.SetCompressAnswers(false);

  service_.SetOversizeAnswers(true);
  ASSERT_TRUE(RoundTrip(&client, ClientRequest(user(), 0, 3, "test.echo", "x"), &head, &body));
  // The service replaces the echoed "x" with a body of its own size, so only the size is compared.
  EXPECT_EQ(body.size(), TestService::kOversizeBodySize);
  service_.SetOversizeAnswers(false);

  // Checks that a delayed answer still arrives and is intact, not how long it took, which would
  // make the test depend on timing.
  service_.SetAnswerDelay(std::chrono::milliseconds(20));
  ASSERT_TRUE(RoundTrip(&client, ClientRequest(user(), 1, 4, "test.echo", "slow"), &head, &body));
  EXPECT_EQ(body, "slow");
  service_.SetAnswerDelay(std::chrono::milliseconds(0));
}

TEST_F(TestServiceTest, DroppedPingAndStallAnswerNothing) {
  RawClient client(service_.sso_port());
  const std::string ping = ServerSsoCodec::EncodeLight(1, "OS.Hello", "", 0);
  service_.SetDropPingReply(true);
  client.Send(ping);
  // Answers on one connection keep their order: the echo coming first
  // proves the ping got none.
  SsoResponseHead head;
  std::string body;
  ASSERT_TRUE(RoundTrip(&client, ClientRequest(user(), 1, 2, "test.echo", "after"), &head, &body));
  // Had the ping been answered, RoundTrip would have read that light frame first and failed to
  // find this sequence.
  EXPECT_EQ(head.sequence, 2u);
  service_.SetDropPingReply(false);

  service_.SetStall(true);
  client.Send(ServerSsoCodec::EncodeLight(3, "OS.Hello", "", 0));
  std::string bytes;
  ASSERT_TRUE(ServerSsoCodec::EncodeRequest(ClientRequest(user(), 2, 4, "test.echo", ""), ServerSsoCodec::KeyFor(2, ""),
                                            &bytes));
  client.Send(bytes);
  // The wait must come before the stall is lifted, or frames still on their way would be answered
  // normally. Four counts ping 1, echo 2, ping 3 and echo 4, so swallowed frames are included.
  ASSERT_TRUE(WaitFor([&] { return service_.requests_seen() >= 4; }));
  service_.SetStall(false);
  client.Send(ServerSsoCodec::EncodeLight(5, "OS.Hello", "", 0));
  std::string frame;
  SsoRequest reply;
  ASSERT_TRUE(client.ReadFrame(&frame));
  ASSERT_TRUE(ServerSsoCodec::DecodeLight(frame, &reply));
  // The first frame after the stall belongs to the new ping, so requests 3 and 4 were dropped for
  // good and not queued for later.
  EXPECT_EQ(reply.sequence, 5u);
  // The stalled service did not even decode the ping it swallowed.
  EXPECT_EQ(service_.pings_seen(), 2u);
}

TEST_F(TestServiceTest, ResetsAndCounters) {
  {
    RawClient client(service_.sso_port());
    std::string frame;
    // The connection is accepted on the service's thread; wait for it.
    ASSERT_TRUE(WaitFor([&] { return service_.open_connections() >= 1; }));
    service_.ResetConnections();
    // A reset, not an orderly end of stream: the client must see the kind of failure that a broken
    // connection gives.
    EXPECT_EQ(client.ReadUntilClosed(), asio::error::connection_reset);
  }
  service_.SetResetOnAccept(true);
  {
    RawClient client(service_.sso_port());
    // The connect still succeeds because the system completes the handshake for a listening socket
    // before the service accepts it. The reset only shows on the following read.
    ASSERT_TRUE(client.connected());
    EXPECT_EQ(client.ReadUntilClosed(), asio::error::connection_reset);
  }
  EXPECT_EQ(service_.connections_accepted(), 2u);
  EXPECT_EQ(service_.open_connections(), 0u);
}

TEST_F(TestServiceTest, FrameBeyondTheLimitClosesTheConnectionUnbuffered) {
  RawClient client(service_.sso_port());
  // Only the length field of a frame above the limit: the service must not
  // wait to buffer it.
  client.Send(Be32(static_cast<uint32_t>(SsoConnection::kMaxFrameSize + 1)));
  // An orderly close is expected here. A service that waited for the announced bytes would leave
  // the read pending until its time-out, and this check would fail.
  EXPECT_EQ(client.ReadUntilClosed(), asio::error::eof);
  EXPECT_TRUE(WaitFor([&] { return service_.open_connections() == 0; }));
}

TEST_F(TestServiceTest, SessionCookieIsWrittenIntoAnswers) {
  service_.SetSessionCookie("cookie-42");
  RawClient client(service_.sso_port());
  SsoResponseHead head;
  std::string body;
  ASSERT_TRUE(RoundTrip(&client, ClientRequest(user(), 1, 1, "test.echo", "x"), &head, &body));
  EXPECT_EQ(head.session_cookie, "cookie-42");
}

TEST_F(TestServiceTest, PushesAreEncipheredForTheUser) {
  RawClient client(service_.sso_port());
  // Connecting can finish before the service's thread has accepted, and a push made in that gap
  // would have no connection to go to.
  ASSERT_TRUE(WaitFor([&] { return service_.open_connections() >= 1; }));
  // A push has no request to copy an encrypt type from, so the user's own type and D2 key decide
  // how it is enciphered.
  const std::string key = ServerSsoCodec::KeyFor(static_cast<uint8_t>(user().encrypt_type), user().d2_key);
  auto read_push = [&](SsoResponseHead* head, std::string* body) {
    std::string frame;
    return client.ReadFrame(&frame) && ServerSsoCodec::DecodeResponse(frame, key, head, body);
  };
  SsoResponseHead head;
  std::string body;

  const uint32_t hello = service_.PushHello("hello-body");
  ASSERT_TRUE(read_push(&head, &body));
  EXPECT_EQ(head.command, "SSO.HelloPush");
  // PushHello returns the sequence it used, which lets the test match the push without assuming
  // how the service numbers them.
  EXPECT_EQ(head.sequence, hello);
  EXPECT_EQ(head.code, 0);
  EXPECT_EQ(body, "hello-body");

  service_.PushOverload("im_open_msg.msg_send", 30, -10114, "busy");
  ASSERT_TRUE(read_push(&head, &body));
  EXPECT_EQ(head.command, "OverLoadPush.notify2");
  std::string command, message;
  int32_t frozen = 0, code = 0;
  ASSERT_TRUE(OverloadPushCodec::Decode(im::basic::NQCopyOnWriteBuffer(body.data(), body.size()), &command, &frozen,
                                        &code, &message));
  EXPECT_EQ(command, "im_open_msg.msg_send");
  EXPECT_EQ(frozen, 30);
  EXPECT_EQ(code, -10114);
  EXPECT_EQ(message, "busy");

  AddressListAnswer list;
  list.tcp = {im::ServerAddress("127.0.0.1", 4000)};
  list.quic = {im::ServerAddress("127.0.0.2", 4001)};
  list.cache_seconds = 600;
  list.force_use = true;
  service_.PushIPList(list);
  ASSERT_TRUE(read_push(&head, &body));
  EXPECT_EQ(head.command, "ConfigPushSvc.PushReq");
  uint32_t cache = 0, bits = 0;
  bool force = false, quic = false;
  std::vector<im::ServerAddress> decoded = IPListCodec::Decode(
      im::basic::NQCopyOnWriteBuffer(body.data(), body.size()), &cache, &force, &quic, &bits);
  // Fatal, since both entries are indexed below. The QUIC address comes first in the encoded list
  // although tcp was filled in first, and channel_type tells the two kinds apart.
  ASSERT_EQ(decoded.size(), 2u);
  EXPECT_EQ(decoded[0].ToString(), "127.0.0.2:4001");
  EXPECT_TRUE(decoded[0].channel_type);
  EXPECT_EQ(decoded[1].ToString(), "127.0.0.1:4000");
  EXPECT_EQ(cache, 600u);
  EXPECT_TRUE(force);
  EXPECT_TRUE(quic);

  service_.KickOut("bye");
  ASSERT_TRUE(read_push(&head, &body));
  EXPECT_EQ(head.command, "im_open_status.stat_forceoffline");
  EXPECT_EQ(body, "bye");
  // The close follows the kick-out push and is orderly, so the client can read the reason before
  // the stream ends.
  EXPECT_EQ(client.ReadUntilClosed(), asio::error::eof);
}

TEST_F(TestServiceTest, ServerConfigurationFetchAndPush) {
  // The version is 12884901895, with bits set in both halves. If any step cut it to 32 bits it
  // would come out as 7 and the checks would fail.
  service_.SetServerConfig((uint64_t{3} << 32) | 7, R"({"file_log_level":"4"})", 3600);
  PbFieldWriter request;
  request.AddUint32(1, user().sdk_app_id);
  request.AddUint64(2, 0);
  // The buffer must have its full size before serializing, because the writer fills the array it
  // is given and does not grow the string.
  std::string request_body(request.ByteSize(), '\0');
  ASSERT_TRUE(request.SerializeToArray(reinterpret_cast<uint8_t*>(request_body.data())));

  RawClient client(service_.sso_port());
  SsoResponseHead head;
  std::string body;
  ASSERT_TRUE(RoundTrip(&client, ClientRequest(user(), 1, 8, "nerova_config_mgr.fetch_configv2", request_body),
                        &head, &body));
  EXPECT_EQ(head.code, 0);
  // Shared by the fetch and the push, which must carry the same fields. ASSERT_TRUE leaves only
  // this lambda, so the test itself goes on after a failure here.
  auto check = [&](const std::string& config_body) {
    PbFieldReader reader;
    ASSERT_TRUE(reader.ParseFromArray(config_body.data(), config_body.size()));
    EXPECT_EQ(reader.GetInt32(1), 0);
    EXPECT_EQ(reader.GetUint32(3), user().sdk_app_id);
    EXPECT_EQ(reader.GetUint64(4), (uint64_t{3} << 32) | 7);
    EXPECT_EQ(reader.GetString(5), R"({"file_log_level":"4"})");
    EXPECT_EQ(reader.GetUint32(6), 3600u);
  };
  check(body);
  // The request sent 0 in field 2, so this is the version the service handed out, not the one it
  // was asked with.
  EXPECT_EQ(service_.last_fetched_config_version(), (uint64_t{3} << 32) | 7);

  // No wait for the connection is needed here, because the fetch has already been answered on it.
  // The fetched body is checked beforehand since DecodeResponse writes the pushed one into the
  // same string.
  service_.PushServerConfig();
  std::string frame;
  ASSERT_TRUE(client.ReadFrame(&frame));
  ASSERT_TRUE(ServerSsoCodec::DecodeResponse(
      frame, ServerSsoCodec::KeyFor(static_cast<uint8_t>(user().encrypt_type), user().d2_key), &head, &body));
  EXPECT_EQ(head.command, "nerova_config_mgr.push_config");
  check(body);
}

TEST_F(TestServiceTest, HttpAnycastAndDnsAnswers) {
  AddressListAnswer list;
  list.tcp = {im::ServerAddress("127.0.0.1", 1234)};
  service_.http().SetAnycastAnswer(list);
  service_.http().SetHttpDnsAnswer({"127.0.0.1", "::1"});

  httplib::Client http("127.0.0.1", service_.http_port());
  im::basic::NQCopyOnWriteBuffer frame = IPListCodec::Encode(1, 1400000001, 0, 2, true);
  auto answer = http.Post("/anycast", std::string(reinterpret_cast<const char*>(frame.cdata()), frame.size()),
                          "application/octet-stream");
  // The result is false when no HTTP response came at all. Testing it first keeps the dereference
  // in the next check valid.
  ASSERT_TRUE(answer);
  ASSERT_EQ(answer->status, 200);
  uint32_t cache = 0, bits = 0;
  bool force = false, quic = false;
  auto decoded = IPListCodec::Decode(im::basic::NQCopyOnWriteBuffer(answer->body.data(), answer->body.size()),
                                     &cache, &force, &quic, &bits);
  ASSERT_EQ(decoded.size(), 1u);
  EXPECT_EQ(decoded[0].ToString(), "127.0.0.1:1234");
  EXPECT_EQ(service_.http().last_anycast_request().app_id, 1400000001u);
  EXPECT_TRUE(service_.http().last_anycast_request().want_quic);

  // The same key enciphers the domain in the query and deciphers the answer, so the client side
  // and the service must both take it from KeySettings.
  const std::string key = KeySettings::GetInstance().Get(KeyId::kHttpDnsKey);
  auto dns = http.Get("/d?id=1&dn=" + HttpDnsCodec::EncodeDomain("login.example.test", key));
  ASSERT_TRUE(dns);
  EXPECT_EQ(service_.http().last_dns_domain(), "login.example.test");
  // The answer holds addresses only. The port in the decoded entries is the 443 passed in here.
  auto addresses = HttpDnsCodec::DecodeAnswer(dns->status, dns->body, key, 443);
  ASSERT_EQ(addresses.size(), 2u);
  EXPECT_EQ(addresses[0].ToString(), "127.0.0.1:443");
  EXPECT_EQ(addresses[1].ip, "::1");

  service_.http().SetAnycastStatus(503);
  service_.http().SetHttpDnsStatus(404);
  EXPECT_EQ(http.Post("/anycast", std::string(reinterpret_cast<const char*>(frame.cdata()), frame.size()),
                      "application/octet-stream")->status, 503);
  EXPECT_EQ(http.Get("/d?id=1&dn=00")->status, 404);
  // Requests answered with an error status are counted as well: one good and one refused for each
  // of the two paths.
  EXPECT_EQ(service_.http().anycast_requests(), 2u);
  EXPECT_EQ(service_.http().http_dns_requests(), 2u);
}

}  // namespace
}  // namespace nerova::testing

// The client's own packets against the service: what SsoPacket packs must
// decode in the service, and the service's answers must unpack in SsoPacket.
namespace nerova::testing {
namespace {

// Puts the real client codec in place of RoundTrip. SsoPacket is given no ticket or key by these
// tests, so they set up the login ticket in SystemConfig, which the whole process shares.
class TestServiceSsoPacketTest : public TestServiceTest {
 protected:
  void SetUp() override {
    TestServiceTest::SetUp();
    // Comes first so that whatever the configuration saves in the calls below goes to this stub,
    // which reports success and writes nothing.
    config_->SetFileWriter([](const std::string&, std::string_view) { return true; });
    // A device id, once set, is kept: an earlier test in this process may
    // have set one.
    config_->Reset();
    im::DeviceInfo device;
    device.device_id = "device-7";
    config_->SetDeviceInfo(device);
  }
  // The configuration outlives the fixture, so a ticket left in it would be seen by later tests in
  // the same process.
  void TearDown() override { config_->ClearLoginUserTicket(); }

  // Packs a client request, sends it and unpacks the answer in SsoPacket.
  void ClientRoundTrip(RawClient* client, const std::string& command, const std::string& body,
                       SsoPacket* answer, uint8_t* sent_type) {
    // The ticket must be in place before this is called and unchanged until it returns, because
    // neither Pack nor UnpackBytes receives a key. Fatal checks leave only this helper, and the
    // caller carries on.
    SsoPacket request;
    request.SetCommand(command);
    request.SetBody(im::basic::NQCopyOnWriteBuffer(body.data(), body.size()));
    // The service later sees this bit joined with the flags the packet sets itself: 0x3FFF3 | 8 in
    // the next test.
    request.AddHeadFlags(8);
    *sent_type = request.GetEncryptType();
    im::basic::NQCopyOnWriteBuffer bytes;
    ASSERT_TRUE(request.Pack(&bytes));
    client->Send(std::string(reinterpret_cast<const char*>(bytes.cdata()), bytes.size()));
    std::string frame;
    ASSERT_TRUE(client->ReadFrame(&frame));
    ASSERT_TRUE(answer->UnpackBytes(reinterpret_cast<const uint8_t*>(frame.data()), frame.size()));
    EXPECT_EQ(answer->GetSequence(), request.GetSequence());
  }

  base::test::TaskEnvironment env_;
  // Points to the process-wide instance, which the fixture does not own.
  SystemConfig* config_ = SystemConfig::GetInstance();
};

TEST_F(TestServiceSsoPacketTest, ClientPacketsOfEveryEncryptTypeRoundTrip) {
  // Encrypt types 0 and 2 come from the command; the others from the ticket.
  struct Case {
    uint32_t ticket_type;
    const char* command;
    uint8_t expected_type;
  };
  const Case cases[] = {{1, "heartbeat.alive", 0}, {1, "test.echo", 1}, {1, "velrun64.trans_emp", 2},
                        {4, "test.echo", 4},       {5, "test.echo", 5}, {6, "test.echo", 6}};
  service_.RegisterHandler("heartbeat.alive", [](const SsoRequest& r) { return SsoAnswer{0, "", r.body}; });
  service_.RegisterHandler("velrun64.trans_emp", [](const SsoRequest& r) { return SsoAnswer{0, "", r.body}; });
  RawClient client(service_.sso_port());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.command + std::string(" type ") + std::to_string(c.expected_type));
    TestUser u = user();
    u.encrypt_type = c.ticket_type;
    // The user must be set before the ticket is made, since MakeLoginTicket builds it from the
    // service's current user. Otherwise client and service would disagree about the encrypt type.
    service_.SetUser(u);
    config_->SetLoginUserTicket(service_.MakeLoginTicket());
    SsoPacket answer;
    uint8_t sent_type = 0;
    const std::string body = "body of " + std::string(c.command);
    ClientRoundTrip(&client, c.command, body, &answer, &sent_type);
    EXPECT_EQ(sent_type, c.expected_type);
    EXPECT_EQ(answer.GetErrorCode(), 0);
    EXPECT_EQ(answer.GetCommand(), c.command);
    im::basic::NQCopyOnWriteBuffer got = answer.GetBody();
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(got.cdata()), got.size()), body);
  }
  EXPECT_EQ(service_.decode_failures(), 0u);
  // The service saw the client's heads as the client filled them.
  std::vector<SsoRequest> seen = service_.ReceivedRequests();
  // Requests are kept in the order of the cases, so seen[1] is the plain "test.echo" of type 1.
  // The loop changed only the user's encrypt type, so D2, A2 and tiny id can still be compared
  // with user().
  ASSERT_EQ(seen.size(), std::size(cases));
  EXPECT_EQ(seen[1].d2, user().d2);
  EXPECT_EQ(seen[1].a2, user().a2);
  EXPECT_EQ(seen[1].tiny_id_text, std::to_string(user().tiny_id));
  EXPECT_EQ(seen[1].device_id, "device-7");
  EXPECT_EQ(seen[1].head_flags, 0x3FFF3u | 8);
}

TEST_F(TestServiceSsoPacketTest, ErrorAnswersCompressedBodiesAndPingUnpackInTheClient) {
  config_->SetLoginUserTicket(service_.MakeLoginTicket());
  RawClient client(service_.sso_port());
  SsoPacket unknown;
  uint8_t type = 0;
  ClientRoundTrip(&client, "no.such_command", "", &unknown, &type);
  EXPECT_EQ(unknown.GetErrorCode(), TestService::kUnknownCommandCode);
  EXPECT_EQ(unknown.GetErrorMessage(), "unknown command:no.such_command");

  // A body that compresses well but less than 200 times.
  std::string body;
  // 10007 is prime and larger than 4000, so no number occurs twice: the text starts 0,7919,5831.
  // That keeps the compression ratio moderate, unlike a long run of one letter.
  for (int i = 0; i < 4000; ++i) body += std::to_string(i * 7919 % 10007) + ",";
  service_.SetCompressAnswers(true);
  SsoPacket compressed;
  ClientRoundTrip(&client, "test.echo", body, &compressed, &type);
  im::basic::NQCopyOnWriteBuffer got = compressed.GetBody();
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(got.cdata()), got.size()), body);
  service_.SetCompressAnswers(false);

  // The flag makes a light packet, which has no ticket or cipher. The reply has to be unpacked by
  // a packet made with the same flag.
  SsoPacket ping(true);
  ping.SetCommand("OS.Hello");
  im::basic::NQCopyOnWriteBuffer bytes;
  ASSERT_TRUE(ping.Pack(&bytes));
  client.Send(std::string(reinterpret_cast<const char*>(bytes.cdata()), bytes.size()));
  std::string frame;
  ASSERT_TRUE(client.ReadFrame(&frame));
  SsoPacket reply(true);
  ASSERT_TRUE(reply.UnpackBytes(reinterpret_cast<const uint8_t*>(frame.data()), frame.size()));
  EXPECT_EQ(reply.GetCommand(), "OS.Hello");
  EXPECT_EQ(reply.GetSequence(), ping.GetSequence());
  // The address is the one the service saw for this connection, sent back in the last four bytes
  // of the reply.
  EXPECT_EQ(reply.GetClientIP(), "127.0.0.1");
}

TEST_F(TestServiceSsoPacketTest, PushesUnpackInTheClient) {
  // The push is enciphered for the service's user, so the client needs this ticket to unpack it,
  // even though it has sent nothing itself.
  config_->SetLoginUserTicket(service_.MakeLoginTicket());
  RawClient client(service_.sso_port());
  ASSERT_TRUE(WaitFor([&] { return service_.open_connections() >= 1; }));
  const uint32_t sequence = service_.PushHello("hello");
  std::string frame;
  ASSERT_TRUE(client.ReadFrame(&frame));
  SsoPacket push;
  ASSERT_TRUE(push.UnpackBytes(reinterpret_cast<const uint8_t*>(frame.data()), frame.size()));
  EXPECT_EQ(push.GetCommand(), "SSO.HelloPush");
  EXPECT_EQ(push.GetSequence(), sequence);
  EXPECT_TRUE(push.IsFromCurrentSession());
}

}  // namespace
}  // namespace nerova::testing
