/*
 * Turns one integer into a choice of socket class: zero gives the plain single socket, which takes
 * neither interface name, and every other value, negative ones included, gives the two-network
 * one.
 */
#include "core/quic/socket/quic_socket_factory.h"

#include "core/quic/socket/dual_network_udp_socket.h"
#include "core/quic/socket/quic_udp_socket.h"

namespace quic {

QuicSocketFactory* QuicSocketFactory::GetInstance() {
  // Never deleted, so the pointer stays valid during static destruction at exit.
  static QuicSocketFactory* const instance = new QuicSocketFactory();
  return instance;
}

std::unique_ptr<QuicClientSocket> QuicSocketFactory::CreateUdpClientSocket(int binding_mode,
                                                                           const std::string& wifi_interface,
                                                                           const std::string& cellular_interface) {
  if (binding_mode != 0) return std::make_unique<DualNetworkUdpSocket>(wifi_interface, cellular_interface);
  return std::make_unique<QuicUdpSocket>();
}

}  // namespace quic
