// QuicSocketFactory: makes the socket of each new QUIC connection: a
// DualNetworkUdpSocket when a per-network binding mode is asked for, else a
// plain QuicUdpSocket. Process-wide, created on first use; stateless, so it
// may be called from any thread (the sockets themselves then live on the
// calling thread, "quic_network").
#ifndef NEROVA_CORE_QUIC_SOCKET_QUIC_SOCKET_FACTORY_H_
#define NEROVA_CORE_QUIC_SOCKET_QUIC_SOCKET_FACTORY_H_

#include <memory>
#include <string>

#include "core/quic/socket/quic_client_socket.h"

namespace quic {

class QuicSocketFactory {
 public:
  static QuicSocketFactory* GetInstance();

  std::unique_ptr<QuicClientSocket> CreateUdpClientSocket(int binding_mode, const std::string& wifi_interface,
                                                          const std::string& cellular_interface);
};

}  // namespace quic

#endif  // NEROVA_CORE_QUIC_SOCKET_QUIC_SOCKET_FACTORY_H_
