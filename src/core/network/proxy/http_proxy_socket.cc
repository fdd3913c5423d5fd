/*
 * Supplies the HTTP side of a proxy tunnel: it checks the destination host, formats one CONNECT
 * request and judges the proxy's answer. The class keeps no progress of its own between calls;
 * each look at the answer parses it again from its first byte, so the caller has to pass
 * everything received so far. Local failures end in ERR_INVALID_ARGUMENT, while a refusal or an
 * oversized head ends in ERR_SOCKS_CONNECTION_FAILED.
 */
#include "core/network/proxy/http_proxy_socket.h"

#include <string_view>
#include <utility>

#include "core/foundation/log/format_string.h"
#include "core/foundation/log/log_level.h"
#include "core/foundation/log/log_rate_limiter.h"
#include "core/foundation/log/logger.h"
#include "core/foundation/util/common_util.h"
#include "core/network/proxy/http_proxy_reply.h"
#include "platform/net/ip_address.h"
#include "platform/net/net_errors.h"

namespace {

// How much of a refusal's status line a log line shows.
constexpr size_t kLoggedStatusLineBytes = 256;

// A host that would change the request line: white space or control bytes.
bool IsSafeHost(const std::string& host) {
  // The bytes are taken as unsigned so that those above 0x7F compare as large values; as negative
  // chars they would count as control bytes.
  for (unsigned char c : host) {
    if (c <= 0x20 || c == 0x7F) return false;
  }
  return true;
}

}  // namespace

HttpProxySocket::HttpProxySocket(std::string destination_host, uint16_t destination_port,
                                 const std::string& proxy_host, uint16_t proxy_port, std::string user_name,
                                 std::string password)
    : ProxyClientSocket(std::move(destination_host), destination_port, proxy_host, proxy_port, std::move(user_name),
                        std::move(password), kInitialReadCapacity, static_cast<int>(HttpProxyReply::kMaxHeadBytes)) {}

HttpProxySocket::~HttpProxySocket() = default;

std::string HttpProxySocket::BuildConnectRequest(const std::string& host, uint16_t port, const std::string& user_name,
                                                 const std::string& password) {
  net::IPAddress literal;
  // Without brackets the colons of an IPv6 literal would run into the port: "::1" with port 443
  // becomes "[::1]:443".
  const std::string authority =
      (literal.AssignFromIPLiteral(host) && literal.IsIPv6() ? "[" + host + "]" : host) + ":" + std::to_string(port);
  std::string request = "CONNECT " + authority +
                        " HTTP/1.1\r\nProxy-Connection: Keep-Alive\r\nContent-Length: 0\r\n";
  // Either credential alone is enough for the header, and the colon is always encoded: user "u"
  // without a password gives the text "u:".
  if (!user_name.empty() || !password.empty()) {
    // One line: a Base64 text with line breaks would end the header early.
    request += "Proxy-Authorization: Basic " + CommonUtil::Base64Encode(user_name + ":" + password, false) + "\r\n";
  }
  // The empty line ends the head, so it has to come after the optional header.
  request += "\r\n";
  // The request is formatted into a buffer of kMaxRequestSize bytes with its
  // terminating NUL.
  if (request.size() >= kMaxRequestSize) return std::string();
  return request;
}

int HttpProxySocket::CheckDestination() const {
  if (!IsSafeHost(destination_host())) {
    NEROVA_LOG(kLogError, "invalid destination host|size:%zu", destination_host().size());
    return net::ERR_INVALID_ARGUMENT;
  }
  return net::OK;
}

int HttpProxySocket::BuildMessage(std::string* message) {
  *message = BuildConnectRequest(destination_host(), destination_port(), user_name(), password());
  // A built request is never empty, so an empty string can only mean that it was too long. The log
  // gets sizes alone, which keeps the credentials out of it.
  if (message->empty()) {
    NEROVA_LOG(kLogError, "http proxy connect request too long|host size:%zu|username size:%zu|password size:%zu",
               destination_host().size(), user_name().size(), password().size());
    return net::ERR_INVALID_ARGUMENT;
  }
  return net::OK;
}

// |error| is written only when the result is kFailed; both failing cases break out of the switch
// to reach that assignment.
ProxyClientSocket::ReplyStep HttpProxySocket::OnReplyBytes(std::span<const uint8_t> received, int* error) {
  const std::string_view text(reinterpret_cast<const char*>(received.data()), received.size());
  const HttpProxyReply::Result reply = HttpProxyReply::Parse(text);
  switch (reply.outcome) {
    case HttpProxyReply::Outcome::kNeedMore:
      return ReplyStep::kReadMore;
    case HttpProxyReply::Outcome::kEstablished:
      // The tunnel's first bytes may arrive in the same read as the answer: of 30 bytes starting
      // with "HTTP/1.1 200 OK" and a blank line, 19 are the head and 11 are kept for the tunnel.
      KeepTunnelBytes(received.subspan(reply.head_length));
      return ReplyStep::kEstablished;
    case HttpProxyReply::Outcome::kRefused: {
      // A string_view has no terminating NUL, so the line is copied before it goes to a "%s"
      // format.
      const std::string line(HttpProxyReply::StatusLine(text, kLoggedStatusLineBytes));
      NEROVA_LOG_LIMITED(kLogError, "http proxy failed:%s", line.c_str());
      break;
    }
    case HttpProxyReply::Outcome::kTooLarge:
      NEROVA_LOG_LIMITED(kLogError, "http proxy reply too large|size:%zu", received.size());
      break;
  }
  *error = net::ERR_SOCKS_CONNECTION_FAILED;
  return ReplyStep::kFailed;
}

// After 128 bytes this allows 16256 more. It reaches 0 at the bound, where Parse no longer answers
// kNeedMore.
int HttpProxySocket::ReadLimit(int received) const {
  // The head's end is unknown: read what the buffer takes, up to the bound.
  return static_cast<int>(HttpProxyReply::kMaxHeadBytes) - received;
}
