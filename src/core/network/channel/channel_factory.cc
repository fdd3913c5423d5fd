/*
 * Hands out channels under one running number and chooses their transport. A QUIC request goes to
 * the installed creator first, and a TcpChannel serves it when there is no creator or the creator
 * returns null.
 */
#include "core/network/channel/channel_factory.h"

#include <memory>
#include <utility>

#include "core/foundation/log/format_string.h"
#include "core/foundation/log/log_level.h"
#include "core/foundation/log/log_rate_limiter.h"
#include "core/foundation/log/logger.h"
#include "core/network/channel/tcp_channel.h"

ChannelFactory* ChannelFactory::GetInstance() {
  // Never destroyed: channels are made until the process ends.
  static ChannelFactory* instance = new ChannelFactory();
  return instance;
}

ChannelFactory::ChannelFactory() = default;
ChannelFactory::~ChannelFactory() = default;

ChannelPtr ChannelFactory::CreateChannel(bool use_quic, bool is_long_connection) {
  // Taken before the transport is chosen, so a TCP channel that replaces a failed QUIC one keeps
  // its number, the same one the warning shows.
  const uint32_t channel_id = ++channel_counter_;
  if (use_quic) {
    if (!quic_creator_.is_null()) {
      ChannelPtr channel = quic_creator_.Run(channel_id);
      if (channel != nullptr) return channel;
    }
    NEROVA_LOG_LIMITED(kLogWarn, "quic channel unavailable, use tcp channel|channel id:%u", channel_id);
  }
  return std::make_shared<TcpChannel>(channel_id, is_long_connection);
}

void ChannelFactory::SetQuicChannelCreator(QuicChannelCreator creator) { quic_creator_ = std::move(creator); }
