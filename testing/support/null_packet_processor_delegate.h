// NullPacketProcessorDelegate: a packet processor delegate that ignores
// every report, for tests and benchmarks that watch only a few of them (they
// override those).
#ifndef NEROVA_TESTING_SUPPORT_NULL_PACKET_PROCESSOR_DELEGATE_H_
#define NEROVA_TESTING_SUPPORT_NULL_PACKET_PROCESSOR_DELEGATE_H_

#include <cstddef>
#include <cstdint>
#include <string>

#include "core/network/packet/packet_processor_delegate.h"

namespace nerova::testing {

class NullPacketProcessorDelegate : public PacketProcessorDelegate {
 public:
  void OnPacketSendError(const net::IPAddress&, int32_t, const std::string&) override {}
  void OnPacketEnqueue(const std::string&) override {}
  void OnPacketSent(size_t, int64_t) override {}
  void OnPacketResponse(size_t, int64_t) override {}
  void OnPacketTimeout(bool) override {}
  void NotifyUserSigExpired() override {}
  void OnSsoIsland(const net::IPAddress&) override {}
  void OnServerOverload(const net::IPAddress&) override {}
  void OnRecvPush(size_t, const std::string&, uint32_t, const im::basic::NQCopyOnWriteBuffer&) override {}
};

}  // namespace nerova::testing

#endif  // NEROVA_TESTING_SUPPORT_NULL_PACKET_PROCESSOR_DELEGATE_H_
