// PacketProcessorDelegate: how the packet processor reports to its owner,
// the long connection: errors of the channel, the life of each request, and
// server pushes. Called on the logic thread, from inside PacketProcessor
// calls; the delegate outlives its registration (the owner clears it before
// it goes).
#ifndef NEROVA_CORE_NETWORK_PACKET_PACKET_PROCESSOR_DELEGATE_H_
#define NEROVA_CORE_NETWORK_PACKET_PACKET_PROCESSOR_DELEGATE_H_

#include <cstddef>
#include <cstdint>
#include <string>

#include "core/foundation/buffer/nq_copy_on_write_buffer.h"
#include "platform/net/ip_address.h"

class PacketProcessorDelegate {
 public:
  virtual ~PacketProcessorDelegate() = default;

  // A read, write or framing error of the channel at |server_address|.
  virtual void OnPacketSendError(const net::IPAddress& server_address, int32_t code, const std::string& message) = 0;
  // A request was queued.
  virtual void OnPacketEnqueue(const std::string& command) = 0;
  // The last byte of a request was written: its packed size and the
  // milliseconds from its creation.
  virtual void OnPacketSent(size_t packed_size, int64_t cost_ms) = 0;
  // A response matched a request: its size and the milliseconds since the
  // request was last sent.
  virtual void OnPacketResponse(size_t packet_size, int64_t cost_ms) = 0;
  // A request timed out; |is_hello| for the "OS.Hello" ping.
  virtual void OnPacketTimeout(bool is_hello) = 0;
  virtual void NotifyUserSigExpired() = 0;
  // Requests fully written on a connected channel go unanswered.
  virtual void OnSsoIsland(const net::IPAddress& server_address) = 0;
  // The server answered -10114.
  virtual void OnServerOverload(const net::IPAddress& server_address) = 0;
  // A server push of this account's session.
  virtual void OnRecvPush(size_t packet_size, const std::string& command, uint32_t sequence,
                          const im::basic::NQCopyOnWriteBuffer& body) = 0;
  // A received packet that answers no pending request could not be read
  // (damaged on the way): it may have been a push, now lost.
  virtual void OnUndecodablePacket() {}
};

#endif  // NEROVA_CORE_NETWORK_PACKET_PACKET_PROCESSOR_DELEGATE_H_
