// ChannelFactory: numbers and makes the channels of the process. Every
// channel, TCP or QUIC, long or short connection, takes the next number of
// one counter (the first channel is 1).
//
// QUIC channels come from a creator that the QUIC layer installs
// (SetQuicChannelCreator). Until one is installed a QUIC request is logged and
// served with a TCP channel, so a caller that asks for QUIC still gets a
// working channel with its number.
//
// One process-wide instance (GetInstance), created on first use and never
// destroyed; a test may make its own. Used on the logic thread; the counter
// is atomic, so a stray caller elsewhere still gets a unique number.
#ifndef NEROVA_CORE_NETWORK_CHANNEL_CHANNEL_FACTORY_H_
#define NEROVA_CORE_NETWORK_CHANNEL_CHANNEL_FACTORY_H_

#include <atomic>
#include <cstdint>

#include "core/network/channel/channel.h"
#include "platform/base/callback.h"

class ChannelFactory {
 public:
  // Makes the QUIC channel with the given number.
  using QuicChannelCreator = base::RepeatingCallback<ChannelPtr(uint32_t channel_id)>;

  static ChannelFactory* GetInstance();

  ChannelFactory();
  ChannelFactory(const ChannelFactory&) = delete;
  ChannelFactory& operator=(const ChannelFactory&) = delete;
  ~ChannelFactory();

  // A new channel with the next number: a QUIC channel when |use_quic| and a
  // creator is installed, else a TcpChannel. Never null.
  ChannelPtr CreateChannel(bool use_quic, bool is_long_connection);

  // Installs (or, with a null callback, removes) the QUIC channel creator.
  void SetQuicChannelCreator(QuicChannelCreator creator);

 private:
  std::atomic<uint32_t> channel_counter_{0};
  QuicChannelCreator quic_creator_;
};

#endif  // NEROVA_CORE_NETWORK_CHANNEL_CHANNEL_FACTORY_H_
