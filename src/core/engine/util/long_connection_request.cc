/*
 * Wraps the command in a fresh packet and moves packet and callback into the long connection's
 * singleton; a null |body| leaves the packet's body unset.
 */
#include "core/engine/util/long_connection_request.h"

#include <utility>

#include "core/network/connection/long_connection.h"
#include "core/network/sso/sso_packet.h"

void SendLongConnectionRequest(const char* command, std::unique_ptr<im::basic::NQCopyOnWriteBuffer> body,
                               SsoResponseCallback callback) {
  auto packet = std::make_unique<SsoPacket>();
  packet->SetCommand(command);
  if (body) packet->SetBody(*body);
  LongConnection::GetInstance()->Send(std::move(packet), std::move(callback));
}
