// The proxy sockets against fake proxies on loopback sockets that this test
// drives byte by byte: the messages they send (checked against bytes
// written out by hand from the CONNECT text and RFC 1928/1929), replies that
// arrive in pieces, and a table of hostile or broken replies.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "core/foundation/time/time_util.h"
#include "core/network/proxy/http_proxy_socket.h"
#include "core/network/proxy/socks5_proxy_socket.h"
#include "platform/net/io_buffer.h"
#include "platform/net/net_errors.h"
#include "platform/net/string_io_buffer.h"
#include "testing/support/task_environment.h"
#include "testing/support/test_completion_callback.h"
#include "tests/network/loopback_peer.h"

namespace {

using nerova::testing::LoopbackListener;
using nerova::testing::LoopbackPeer;

// Makes binary strings comparable and readable in failure output. Going through unsigned char
// keeps c >> 4 within 0 to 15; a signed byte such as 0xff would give a negative index.
std::string Hex(const std::string& bytes) {
  static const char kDigits[] = "0123456789abcdef";
  std::string out;
  for (unsigned char c : bytes) {
    out += kDigits[c >> 4];
    out += kDigits[c & 15];
  }
  return out;
}

// Two digits make one byte, so "0502" gives the bytes 5 and 2, and an odd digit at the end is
// dropped. Appending byte by byte keeps zero bytes, at which a plain C string literal would end.
std::string FromHex(const std::string& hex) {
  std::string out;
  for (size_t i = 0; i + 1 < hex.size(); i += 2) out += static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16));
  return out;
}

TEST(ProxyMessagesTest, HttpConnectRequest) {
  EXPECT_EQ(HttpProxySocket::BuildConnectRequest("10.1.2.3", 8080, "", ""),
            "CONNECT 10.1.2.3:8080 HTTP/1.1\r\nProxy-Connection: Keep-Alive\r\nContent-Length: 0\r\n\r\n");
  // "user:pass" in Base64 is "dXNlcjpwYXNz".
  EXPECT_EQ(HttpProxySocket::BuildConnectRequest("10.1.2.3", 443, "user", "pass"),
            "CONNECT 10.1.2.3:443 HTTP/1.1\r\nProxy-Connection: Keep-Alive\r\nContent-Length: 0\r\n"
            "Proxy-Authorization: Basic dXNlcjpwYXNz\r\n\r\n");
  // An IPv6 host gets brackets, so that its own colons cannot be taken for the one before the
  // port. The first 26 characters reach just past the port.
  EXPECT_EQ(HttpProxySocket::BuildConnectRequest("2001:db8::1", 80, "", "").substr(0, 26), "CONNECT [2001:db8::1]:80 H");

  // Credentials whose Base64 runs past 76 characters stay on one line.
  const std::string request = HttpProxySocket::BuildConnectRequest("10.1.2.3", 80, std::string(200, 'u'),
                                                                   std::string(200, 'p'));
  const size_t value = request.find("Basic ") + 6;
  const size_t end = request.find("\r\n", value);
  // 200 + 1 + 200 bytes make 134 groups of three, the last one padded, and 134 * 4 is 536. A break
  // inserted after 76 characters would make |end| stop there.
  EXPECT_EQ(end - value, 536u);  // 401 bytes in Base64
  EXPECT_EQ(request.substr(end), "\r\n\r\n");

  // A request beyond 1024 bytes is refused, not cut.
  EXPECT_EQ(HttpProxySocket::BuildConnectRequest(std::string(600, 'h'), 80, std::string(255, 'u'),
                                                 std::string(255, 'p')),
            "");
}

TEST(ProxyMessagesTest, Socks5Messages) {
  // Version 5, a count of 3, then three method bytes. Credentials turn the first method from 00
  // (none) into 02 (user and password), so a client that has them does not offer to go without.
  EXPECT_EQ(Hex(Socks5ProxySocket::BuildGreeting(false)), "0503000102");
  EXPECT_EQ(Hex(Socks5ProxySocket::BuildGreeting(true)), "0503020102");
  // Version 1 of the user and password message, then each text behind its length byte: 04 and
  // "user", 06 and "secret".
  EXPECT_EQ(Hex(Socks5ProxySocket::BuildAuthorization("user", "secret")), "010475736572" "06736563726574");
  // Version 5, command 1, a reserved zero, then address type 1 with four bytes. The port comes
  // last with its high byte first: 8080 is 1f90.
  EXPECT_EQ(Hex(Socks5ProxySocket::BuildConnectRequest("127.0.0.1", 8080)), "050100017f0000011f90");
  EXPECT_EQ(Hex(Socks5ProxySocket::BuildConnectRequest("2001:db8::1", 443)),
            "05010004" "20010db8000000000000000000000001" "01bb");
  // Address type 3 carries the name itself behind a length byte, 0a for the ten characters. One
  // byte holds at most 255, which is why the 256 characters below yield an empty message.
  EXPECT_EQ(Hex(Socks5ProxySocket::BuildConnectRequest("im.example", 80)), "050100030a" "696d2e6578616d706c65" "0050");
  EXPECT_EQ(Socks5ProxySocket::BuildConnectRequest(std::string(256, 'h'), 80), "");
}

// One exchange of a fake proxy: wait for |expect| (the next bytes the
// client sends), then send each of |replies| as its own write.
struct Exchange {
  std::string expect;
  // May be empty, for a proxy that takes the message and says nothing.
  std::vector<std::string> replies;
};

class ProxySocketTest : public testing::Test {
 protected:
  // Puts the steady clock on the environment's mock time, so FastForwardBy can move a handshake to
  // its timeout without waiting.
  ProxySocketTest() { SetSteadyClockForTesting(env_.GetMockTickClock()); }
  ~ProxySocketTest() override { SetSteadyClockForTesting(nullptr); }

  // |destination| and port 9000 only appear in the messages; the fake proxy never connects there.
  // In SOCKS5 requests the port shows up as 2328.
  std::unique_ptr<ProxyClientSocket> MakeSocket(bool http, const std::string& user = "",
                                                const std::string& password = "",
                                                const std::string& destination = "127.0.0.1") {
    if (http) {
      return std::make_unique<HttpProxySocket>(destination, 9000, "127.0.0.1", listener_.port(), user, password);
    }
    return std::make_unique<Socks5ProxySocket>(destination, 9000, "127.0.0.1", listener_.port(), user, password);
  }

  // Connects |socket| through the fake proxy that plays |exchanges| (the
  // connection is closed after them when |close_after|); the connect result.
  int Handshake(ProxyClientSocket& socket, const std::vector<Exchange>& exchanges, bool close_after = false) {
    net::TestCompletionCallback done;
    const int rv = socket.Connect(done.callback());
    // A result at hand means that Connect ended without waiting for the network. There is no peer
    // to accept then, so it is passed on as it is.
    if (rv != net::ERR_IO_PENDING) return rv;
    peer_ = nerova::testing::AcceptConnection(env_, listener_);
    if (peer_ == nullptr) return net::ERR_UNEXPECTED;
    size_t expected = 0;
    for (const Exchange& exchange : exchanges) {
      // received() keeps growing over the connection, so the position is a running total. For a
      // SOCKS5 handshake as user/secret it goes 5, 18, 28.
      expected += exchange.expect.size();
      if (!nerova::testing::ReceiveAtLeast(env_, *peer_, expected)) return net::ERR_UNEXPECTED;
      // Compares everything from this exchange's start to the end of what has arrived, so bytes
      // the client sends too early fail here as well.
      EXPECT_EQ(Hex(peer_->received().substr(expected - exchange.expect.size())), Hex(exchange.expect));
      for (const std::string& reply : exchange.replies) {
        EXPECT_TRUE(peer_->Send(reply));
        // Each piece reaches the client before the next is sent.
        env_.RunUntilIdle();
      }
    }
    // Ends the sending side only: the client sees the end of the stream, while the peer can still
    // watch the client close its own side.
    if (close_after) peer_->ShutdownWrite();
    return done.GetResult(env_, rv);
  }

  // Reads what the tunnel holds now through |socket|.
  std::string ReadTunnel(ProxyClientSocket& socket, size_t count) {
    std::string out;
    auto buffer = base::MakeRefCounted<net::IOBuffer>(64);
    // One Read may return just part of the bytes, so it repeats until |count| is reached. An error
    // or the end of the stream leaves the result short, and the caller's comparison then fails.
    while (out.size() < count) {
      net::TestCompletionCallback done;
      const int rv = done.GetResult(env_, socket.Read(buffer.get(), buffer->size(), done.callback()));
      if (rv <= 0) break;
      out.append(buffer->data(), static_cast<size_t>(rv));
    }
    return out;
  }

  base::test::TaskEnvironment env_;
  LoopbackListener listener_;
  std::unique_ptr<LoopbackPeer> peer_;
};

// Matches the default destination of MakeSocket and its port 9000; change them together. Uses of
// sizeof subtract one for the terminating zero.
const char kConnectRequest[] =
    "CONNECT 127.0.0.1:9000 HTTP/1.1\r\nProxy-Connection: Keep-Alive\r\nContent-Length: 0\r\n\r\n";

TEST_F(ProxySocketTest, HttpAnswerInPiecesAndTunnelBytesBehindIt) {
  auto socket = MakeSocket(true);
  // The answer comes in three writes; the server's first bytes share the
  // last one with the blank line, and they are the tunnel's.
  const int rv = Handshake(*socket, {{kConnectRequest, {"HTTP/1.1 200 Conn", "ection established\r\n", "\r\nhello"}}});
  ASSERT_EQ(rv, net::OK);
  EXPECT_TRUE(socket->IsConnected());
  // Connected but not idle, because "hello" arrived along with the proxy's answer and has not been
  // read yet.
  EXPECT_FALSE(socket->IsConnectedAndIdle());
  EXPECT_EQ(ReadTunnel(*socket, 5), "hello");

  // Both ways pass straight through afterwards.
  ASSERT_TRUE(peer_->Send("world"));
  EXPECT_EQ(ReadTunnel(*socket, 5), "world");
  net::TestCompletionCallback wrote;
  auto ping = base::MakeRefCounted<net::StringIOBuffer>("ping");
  EXPECT_EQ(wrote.GetResult(env_, socket->Write(ping.get(), 4, wrote.callback())), 4);
  // The peer's record still begins with the CONNECT request, so four more bytes than that are
  // awaited and the request is skipped below.
  ASSERT_TRUE(nerova::testing::ReceiveAtLeast(env_, *peer_, sizeof(kConnectRequest) - 1 + 4));
  EXPECT_EQ(peer_->received().substr(sizeof(kConnectRequest) - 1), "ping");

  // Connected again: OK at once; Disconnect forgets the tunnel.
  net::TestCompletionCallback unused;
  EXPECT_EQ(socket->Connect(unused.callback()), net::OK);
  socket->Disconnect();
  EXPECT_FALSE(socket->IsConnected());
}

TEST_F(ProxySocketTest, HttpAnswerLongerThanTheFirstBufferIsReadWhole) {
  auto socket = MakeSocket(true, "user", "pass");
  // A head of 932 bytes in all, which the client has to read up to its blank line. It also shows
  // that a version of HTTP/1.0 is accepted.
  const std::string answer = "HTTP/1.0 200 OK\r\nX-Padding: " + std::string(900, 'x') + "\r\n\r\n";
  // sizeof counts the terminating zero, so minus 3 lands before the last "\r\n". The credentials
  // line thus goes in ahead of the blank line that ends the request.
  const std::string request = std::string(kConnectRequest).insert(sizeof(kConnectRequest) - 3,
                                                                   "Proxy-Authorization: Basic dXNlcjpwYXNz\r\n");
  EXPECT_EQ(Handshake(*socket, {{request, {answer}}}), net::OK);
}

TEST_F(ProxySocketTest, Socks5WithCredentialsAndAnIPv6BoundAddressInTwoPieces) {
  auto socket = MakeSocket(false, "user", "secret");
  // 4 + 16 + 2 = 22 bytes, cut after the fifth. That byte, 0x20, belongs to the address here but
  // would be a length for a host name; taken as one, the client would wait for 39 bytes and
  // swallow the tunnel's.
  const std::string bound_v6 = FromHex("05000004") + std::string(1, '\x20') + std::string(15, '\x01') + "\x12\x34";
  const int rv = Handshake(*socket, {{FromHex("0503020102"), {FromHex("0502")}},
                                     {FromHex("010475736572" "06736563726574"), {FromHex("0100")}},
                                     {FromHex("050100017f0000012328"), {bound_v6.substr(0, 5), bound_v6.substr(5) + "tunnel"}}});
  ASSERT_EQ(rv, net::OK);
  EXPECT_TRUE(socket->IsConnected());
  // The reply was read to its length: the bytes behind it reach Read.
  EXPECT_EQ(ReadTunnel(*socket, 6), "tunnel");
}

TEST_F(ProxySocketTest, Socks5WithoutCredentialsAndAHostNameBoundAddress) {
  auto socket = MakeSocket(false, "", "", "im.example");
  // The name goes to the proxy unresolved, as type 3 with its length. The bound address in the
  // reply is a name too: 5 + 4 + 2 = 11 bytes, with the length taken from the fifth.
  const int rv =
      Handshake(*socket, {{FromHex("0503000102"), {FromHex("0500")}},
                          {FromHex("050100030a696d2e6578616d706c652328"), {FromHex("0500000304") + "host" + "\x01\x02"}}});
  EXPECT_EQ(rv, net::OK);
}

TEST_F(ProxySocketTest, RefusedRepliesEndTheConnectWithAClearError) {
  const std::string greet_none = FromHex("0503000102");
  const std::string connect = FromHex("050100017f0000012328");
  // A complete success reply of 10 bytes: header, four address bytes, two for the port. The
  // "closed mid-reply" case sends the first 7.
  const std::string ok_v4 = FromHex("05000001") + std::string(6, '\0');
  struct Case {
    const char* name;
    bool http;
    std::vector<Exchange> exchanges;
    // Where this is false the proxy stays connected after its reply, so the client has to refuse
    // on the bytes alone instead of waiting for more or for the end of the stream.
    bool close_after;
  };
  // The status must be exactly three digits in second place after an HTTP/1.x version, so a 200
  // elsewhere does not count. The 17000 bytes of filler never bring a blank line; only the limit
  // on the head ends that read. The SOCKS5 refusals each send just five bytes of the connect
  // reply, enough to see the code, the reserved byte and the address type.
  const std::vector<Case> cases = {
      {"407 without 200", true, {{kConnectRequest, {"HTTP/1.1 407 Proxy Authentication Required\r\n\r\n"}}}, false},
      {"200 only in the reason", true, {{kConnectRequest, {"HTTP/1.1 403 Forbidden 200\r\n\r\n"}}}, false},
      {"200 only in a header", true, {{kConnectRequest, {"HTTP/1.1 502 Bad Gateway\r\nX-Was: 200\r\n\r\n"}}}, false},
      {"no version", true, {{kConnectRequest, {"200 OK\r\n\r\n"}}}, false},
      {"status 2000", true, {{kConnectRequest, {"HTTP/1.1 2000 OK\r\n\r\n"}}}, false},
      {"not HTTP/1.x", true, {{kConnectRequest, {"HTTP/2 200\r\n\r\n"}}}, false},
      {"head beyond 16 KiB", true, {{kConnectRequest, {"HTTP/1.1 200 OK\r\n" + std::string(17000, 'x')}}}, false},
      {"closed mid-answer", true, {{kConnectRequest, {"HTTP/1.1 200 OK\r\n"}}}, true},
      {"closed before answering", true, {{kConnectRequest, {}}}, true},
      {"socks version", false, {{greet_none, {FromHex("0400")}}}, false},
      {"no acceptable method", false, {{greet_none, {FromHex("05ff")}}}, false},
      {"gssapi chosen", false, {{greet_none, {FromHex("0501")}}}, false},
      {"auth refused", false, {{FromHex("0503020102"), {FromHex("0502")}}, {FromHex("0101750170"), {FromHex("0101")}}}, false},
      {"connect refused", false, {{greet_none, {FromHex("0500")}}, {connect, {FromHex("0505000100")}}}, false},
      {"reserved byte", false, {{greet_none, {FromHex("0500")}}, {connect, {FromHex("0500010100")}}}, false},
      {"address type", false, {{greet_none, {FromHex("0500")}}, {connect, {FromHex("0500000700")}}}, false},
      {"closed mid-reply", false, {{greet_none, {FromHex("0500")}}, {connect, {ok_v4.substr(0, 7)}}}, true},
      {"closed after greeting", false, {{greet_none, {}}}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // This case is the one that needs credentials, and it is found by its name: renaming it in the
    // table makes the client send the wrong greeting. The std::string makes this a comparison of
    // text rather than of pointers.
    auto socket = c.name == std::string("auth refused") ? MakeSocket(false, "u", "p") : MakeSocket(c.http);
    // HTTP and SOCKS5 refusals share one error code, so callers need not know which kind of proxy
    // refused.
    EXPECT_EQ(Handshake(*socket, c.exchanges, c.close_after), net::ERR_SOCKS_CONNECTION_FAILED);
    EXPECT_FALSE(socket->IsConnected());
    // The connection to the proxy is closed.
    EXPECT_TRUE(env_.RunUntil([&] { return !peer_->Pull() && peer_->peer_closed(); }));
  }
}

TEST_F(ProxySocketTest, SilentProxyTimesOut) {
  for (bool http : {true, false}) {
    SCOPED_TRACE(http ? "http" : "socks5");
    auto socket = MakeSocket(http);
    net::TestCompletionCallback done;
    ASSERT_EQ(socket->Connect(done.callback()), net::ERR_IO_PENDING);
    peer_ = nerova::testing::AcceptConnection(env_, listener_);
    ASSERT_NE(peer_, nullptr);
    // Waits until the client's first message is here, so the time that runs out is spent on the
    // proxy's answer. Five bytes are the whole SOCKS5 greeting; 20 are just the start of the HTTP
    // request.
    ASSERT_TRUE(nerova::testing::ReceiveAtLeast(env_, *peer_, http ? 20 : 5));
    // Stops one millisecond short, to pin the timeout from both sides: still pending here, ended
    // with the next step.
    env_.FastForwardBy(base::Seconds(ProxyClientSocket::kHandshakeTimeoutSeconds) - base::Milliseconds(1));
    EXPECT_FALSE(done.have_result());
    env_.FastForwardBy(base::Milliseconds(1));
    EXPECT_EQ(done.GetResult(env_, net::ERR_IO_PENDING), net::ERR_TIMED_OUT);
    EXPECT_FALSE(socket->IsConnected());
  }
}

TEST_F(ProxySocketTest, InvalidSettingsFailBeforeAnyConnection) {
  struct Case {
    const char* name;
    std::string user;
    std::string password;
    std::string destination;
    int result;
  };
  // 255 bytes is the most a SOCKS5 length byte can hold, and the same limit applies to HTTP.
  const Case cases[] = {
      {"user of 256 bytes", std::string(256, 'u'), "p", "127.0.0.1", net::ERR_MALFORMED_IDENTITY},
      {"password of 256 bytes", "u", std::string(256, 'p'), "127.0.0.1", net::ERR_MALFORMED_IDENTITY},
      {"no destination", "", "", "", net::ERR_INVALID_ARGUMENT},
  };
  for (bool http : {true, false}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.name) + (http ? " http" : " socks5"));
      auto socket = MakeSocket(http, c.user, c.password, c.destination);
      net::TestCompletionCallback done;
      EXPECT_EQ(socket->Connect(done.callback()), c.result);
      // Gives a connection attempt that was wrongly started the chance to reach the listener
      // before TryAccept looks for it.
      env_.RunUntilIdle();
      // The error was already returned by Connect, so the callback must not deliver it a second
      // time.
      EXPECT_EQ(done.runs(), 0);
      EXPECT_EQ(listener_.TryAccept(), nullptr);
    }
  }
  // A host that would break the request line, or a name no length byte holds.
  net::TestCompletionCallback done;
  // Written out as it is, this host would end the request line and add a header of its own.
  EXPECT_EQ(MakeSocket(true, "", "", "10.0.0.1\r\nX-Injected: 1")->Connect(done.callback()),
            net::ERR_INVALID_ARGUMENT);
  EXPECT_EQ(MakeSocket(false, "", "", std::string(256, 'h'))->Connect(done.callback()), net::ERR_INVALID_ARGUMENT);
  EXPECT_EQ(listener_.TryAccept(), nullptr);
}

}  // namespace
