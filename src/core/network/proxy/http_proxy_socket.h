// HttpProxySocket: a stream socket whose Connect opens a tunnel to the
// destination through an HTTP proxy with one CONNECT request (Basic
// credentials when a user name or password is set). The tunnel stands only
// on a status line "HTTP/1.x 200"; any other answer, an answer whose head
// exceeds HttpProxyReply::kMaxHeadBytes, or a proxy that closes the
// connection first ends the connect with ERR_SOCKS_CONNECTION_FAILED (the
// error of every proxy refusal). Bytes the proxy sends behind its answer
// are the tunnel's and come out of the first Read.
//
// Thread and ownership as ProxyClientSocket: made by the TCP channel on the
// logic thread for one connection.
#ifndef NEROVA_CORE_NETWORK_PROXY_HTTP_PROXY_SOCKET_H_
#define NEROVA_CORE_NETWORK_PROXY_HTTP_PROXY_SOCKET_H_

#include <cstdint>
#include <span>
#include <string>

#include "core/network/proxy/proxy_client_socket.h"

class HttpProxySocket : public ProxyClientSocket {
 public:
  static constexpr int kInitialReadCapacity = 128;
  // The CONNECT request is built into a buffer of this size; a longer one
  // (a very long host together with long credentials) is refused, not cut.
  static constexpr size_t kMaxRequestSize = 1024;

  HttpProxySocket(std::string destination_host, uint16_t destination_port, const std::string& proxy_host,
                  uint16_t proxy_port, std::string user_name, std::string password);
  ~HttpProxySocket() override;

  // The CONNECT request for a destination (an IPv6 literal is put in
  // brackets); empty when it would exceed kMaxRequestSize.
  static std::string BuildConnectRequest(const std::string& host, uint16_t port, const std::string& user_name,
                                         const std::string& password);

 private:
  int CheckDestination() const override;
  void ResetHandshake() override {}
  int BuildMessage(std::string* message) override;
  ReplyStep OnReplyBytes(std::span<const uint8_t> received, int* error) override;
  int ReadLimit(int received) const override;
};

#endif  // NEROVA_CORE_NETWORK_PROXY_HTTP_PROXY_SOCKET_H_
