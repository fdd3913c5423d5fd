// Socks5ProxySocket: a stream socket whose Connect opens a tunnel to the
// destination through a SOCKS5 proxy (RFC 1928): the greeting with the
// methods "none" or "user name and password" (RFC 1929), the authorization
// when the proxy asks for it, and the CONNECT request for an IPv4 or IPv6
// literal or a host name. Every refusal, a malformed answer, or a proxy that
// closes the connection first ends the connect with
// ERR_SOCKS_CONNECTION_FAILED. Each answer is read to its exact length, so
// the bytes of the tunnel behind it stay on the connection for the first
// Read.
//
// Thread and ownership as ProxyClientSocket: made by the TCP channel on the
// logic thread for one connection.
#ifndef NEROVA_CORE_NETWORK_PROXY_SOCKS5_PROXY_SOCKET_H_
#define NEROVA_CORE_NETWORK_PROXY_SOCKS5_PROXY_SOCKET_H_

#include <cstdint>
#include <span>
#include <string>

#include "core/network/proxy/proxy_client_socket.h"

class Socks5ProxySocket : public ProxyClientSocket {
 public:
  static constexpr int kInitialReadCapacity = 64;
  // The longest answer: a connect reply with a host name of 255 bytes.
  static constexpr int kMaxReplySize = 4 + 1 + 255 + 2;

  Socks5ProxySocket(std::string destination_host, uint16_t destination_port, const std::string& proxy_host,
                    uint16_t proxy_port, std::string user_name, std::string password);
  ~Socks5ProxySocket() override;

  // The three messages, byte for byte.
  static std::string BuildGreeting(bool has_credentials);
  static std::string BuildAuthorization(const std::string& user_name, const std::string& password);
  // Empty when a host name is longer than a length byte can say.
  static std::string BuildConnectRequest(const std::string& host, uint16_t port);

 private:
  enum class Phase { kGreeting, kAuthorization, kConnect };

  int CheckDestination() const override;
  void ResetHandshake() override;
  int BuildMessage(std::string* message) override;
  ReplyStep OnReplyBytes(std::span<const uint8_t> received, int* error) override;
  int ReadLimit(int received) const override;

  Phase phase_ = Phase::kGreeting;
  // The length of the answer being read, once its first bytes fix it.
  size_t expected_length_ = 0;
};

#endif  // NEROVA_CORE_NETWORK_PROXY_SOCKS5_PROXY_SOCKET_H_
