/*
 * Speaks the client side of SOCKS5 in two or three exchanges: the greeting, a user name and
 * password if the proxy picks that method, and the connect request. BuildMessage writes the
 * message for phase_ and sets the answer length to expect; OnReplyBytes parses what has arrived
 * and either adjusts that length or moves phase_ on. ReadLimit turns the length into the size of
 * the next read, so the tunnel's first bytes stay in the TCP connection and KeepTunnelBytes is not
 * needed.
 */
#include "core/network/proxy/socks5_proxy_socket.h"

#include <utility>

#include "core/foundation/log/format_string.h"
#include "core/foundation/log/log_level.h"
#include "core/foundation/log/log_rate_limiter.h"
#include "core/foundation/log/logger.h"
#include "core/network/proxy/socks5_reply.h"
#include "platform/net/ip_address.h"
#include "platform/net/net_errors.h"

namespace {

constexpr uint8_t kCommandConnect = 0x01;
constexpr uint8_t kMethodGssapi = 0x01;
constexpr size_t kMaxHostNameSize = 255;

// High byte first, as the protocol wants it: 443 (0x01BB) becomes 0x01, 0xBB.
void AppendPort(std::string* out, uint16_t port) {
  out->push_back(static_cast<char>(port >> 8));
  out->push_back(static_cast<char>(port & 0xFF));
}

}  // namespace

Socks5ProxySocket::Socks5ProxySocket(std::string destination_host, uint16_t destination_port,
                                     const std::string& proxy_host, uint16_t proxy_port, std::string user_name,
                                     std::string password)
    : ProxyClientSocket(std::move(destination_host), destination_port, proxy_host, proxy_port, std::move(user_name),
                        std::move(password), kInitialReadCapacity, kMaxReplySize) {}

Socks5ProxySocket::~Socks5ProxySocket() = default;

// The method count is fixed at 3. With credentials the user name and password method fills the
// first slot as well as the last, so the count holds in both cases.
std::string Socks5ProxySocket::BuildGreeting(bool has_credentials) {
  const uint8_t first = has_credentials ? Socks5Reply::kMethodUserPassword : Socks5Reply::kMethodNone;
  return {static_cast<char>(Socks5Reply::kVersion), 0x03, static_cast<char>(first), static_cast<char>(kMethodGssapi),
          static_cast<char>(Socks5Reply::kMethodUserPassword)};
}

// Each length is one byte, so a size of 256 would wrap to 0; the limit checked in Connect prevents
// that. A name of 2 and a password of 3 characters give 1+1+2+1+3 = 8 bytes.
std::string Socks5ProxySocket::BuildAuthorization(const std::string& user_name, const std::string& password) {
  std::string message(1, static_cast<char>(Socks5Reply::kAuthVersion));
  message.push_back(static_cast<char>(user_name.size()));
  message += user_name;
  message.push_back(static_cast<char>(password.size()));
  message += password;
  return message;
}

std::string Socks5ProxySocket::BuildConnectRequest(const std::string& host, uint16_t port) {
  std::string message = {static_cast<char>(Socks5Reply::kVersion), static_cast<char>(kCommandConnect), 0x00};
  net::IPAddress literal;
  // An address goes out as its raw 4 or 16 bytes, a name behind a length byte for the proxy to
  // resolve. With the 3 bytes above and the port, an IPv4 request takes 3+1+4+2 = 10 bytes, an
  // 11-character name 3+1+1+11+2 = 18.
  if (literal.AssignFromIPLiteral(host)) {
    message.push_back(static_cast<char>(literal.IsIPv4() ? Socks5Reply::kAddressIPv4 : Socks5Reply::kAddressIPv6));
    for (uint8_t byte : literal.bytes()) message.push_back(static_cast<char>(byte));
  } else {
    // The empty string marks failure; BuildMessage turns it into ERR_INVALID_ARGUMENT.
    if (host.size() > kMaxHostNameSize) return std::string();
    message.push_back(static_cast<char>(Socks5Reply::kAddressDomain));
    message.push_back(static_cast<char>(host.size()));
    message += host;
  }
  AppendPort(&message, port);
  return message;
}

// Applies the same bound as BuildConnectRequest, but before the TCP connection is opened, so an
// overlong name fails without reaching the proxy.
int Socks5ProxySocket::CheckDestination() const {
  net::IPAddress literal;
  if (!literal.AssignFromIPLiteral(destination_host()) && destination_host().size() > kMaxHostNameSize) {
    NEROVA_LOG(kLogError, "invalid destination host size:%zu, must less than 256", destination_host().size());
    return net::ERR_INVALID_ARGUMENT;
  }
  return net::OK;
}

// A second Connect on the same object would otherwise start in the phase where the last one ended.
void Socks5ProxySocket::ResetHandshake() {
  phase_ = Phase::kGreeting;
  expected_length_ = Socks5Reply::kShortReplyLength;
}

int Socks5ProxySocket::BuildMessage(std::string* message) {
  switch (phase_) {
    case Phase::kGreeting:
      *message = BuildGreeting(has_credentials());
      expected_length_ = Socks5Reply::kShortReplyLength;
      break;
    case Phase::kAuthorization:
      *message = BuildAuthorization(user_name(), password());
      expected_length_ = Socks5Reply::kShortReplyLength;
      break;
    case Phase::kConnect: {
      net::IPAddress literal;
      if (!literal.AssignFromIPLiteral(destination_host())) {
        NEROVA_LOG(kLogError, "invalid destination host:%s", destination_host().c_str());
      }
      *message = BuildConnectRequest(destination_host(), destination_port());
      // Only the prefix is asked for at first, since the full length of this answer depends on the
      // address it carries.
      expected_length_ = Socks5Reply::kConnectReplyPrefixLength;
      break;
    }
  }
  return message->empty() ? net::ERR_INVALID_ARGUMENT : net::OK;
}

ProxyClientSocket::ReplyStep Socks5ProxySocket::OnReplyBytes(std::span<const uint8_t> received, int* error) {
  *error = net::ERR_SOCKS_CONNECTION_FAILED;
  Socks5Reply::Result reply;
  switch (phase_) {
    case Phase::kGreeting:
      reply = Socks5Reply::ParseMethod(received);
      break;
    case Phase::kAuthorization:
      reply = Socks5Reply::ParseAuth(received);
      break;
    case Phase::kConnect:
      reply = Socks5Reply::ParseConnect(received);
      break;
  }
  switch (reply.outcome) {
    case Socks5Reply::Outcome::kNeedMore:
      // This is the length of the whole answer, not of the missing part, as ReadLimit subtracts
      // what is already there.
      expected_length_ = reply.length;
      return ReplyStep::kReadMore;
    case Socks5Reply::Outcome::kComplete:
      break;
    case Socks5Reply::Outcome::kBadVersion:
      NEROVA_LOG_LIMITED(kLogError, "invalid version:0x%02X", reply.value);
      return ReplyStep::kFailed;
    case Socks5Reply::Outcome::kBadMethod:
      NEROVA_LOG_LIMITED(kLogError, "unsupport authorization method:0x%02X", reply.value);
      return ReplyStep::kFailed;
    case Socks5Reply::Outcome::kAuthFailed:
      NEROVA_LOG_LIMITED(kLogError, "authorization failed:0x%02X", reply.value);
      return ReplyStep::kFailed;
    case Socks5Reply::Outcome::kRefused:
      NEROVA_LOG_LIMITED(kLogError, "handshake failed|error code:0x%02X|error message:%s", reply.value,
                         Socks5Reply::ReplyCodeText(reply.value).c_str());
      return ReplyStep::kFailed;
    case Socks5Reply::Outcome::kBadReserved:
      NEROVA_LOG_LIMITED(kLogError, "invalid RSV field:0x%02X", reply.value);
      return ReplyStep::kFailed;
    case Socks5Reply::Outcome::kBadAddressType:
      NEROVA_LOG_LIMITED(kLogError, "invalid address type:0x%02X", reply.value);
      return ReplyStep::kFailed;
  }
  switch (phase_) {
    case Phase::kGreeting:
      // The proxy's choice decides whether the authorization exchange runs, not whether
      // credentials are set.
      phase_ = reply.value == Socks5Reply::kMethodUserPassword ? Phase::kAuthorization : Phase::kConnect;
      return ReplyStep::kWriteNext;
    case Phase::kAuthorization:
      phase_ = Phase::kConnect;
      return ReplyStep::kWriteNext;
    case Phase::kConnect:
      return ReplyStep::kEstablished;
  }
  return ReplyStep::kFailed;
}

// With 10 bytes expected and 4 received this gives 6. DoRead treats 0 or less as an error, so an
// answer reported as incomplete must have an expected length above what has arrived.
int Socks5ProxySocket::ReadLimit(int received) const {
  // Never past the answer: what follows it is the tunnel's.
  return static_cast<int>(expected_length_) - received;
}
