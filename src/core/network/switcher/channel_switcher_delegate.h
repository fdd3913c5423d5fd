// ChannelSwitcherDelegate: how the channel switcher hands the result of a
// connect cycle to its owner (the long connection). Called on the logic
// thread; the owner clears itself from the switcher before it goes.
#ifndef NEROVA_CORE_NETWORK_SWITCHER_CHANNEL_SWITCHER_DELEGATE_H_
#define NEROVA_CORE_NETWORK_SWITCHER_CHANNEL_SWITCHER_DELEGATE_H_

#include <cstdint>
#include <string>

#include "core/network/channel/channel.h"

class ChannelSwitcherDelegate {
 public:
  virtual ~ChannelSwitcherDelegate() = default;

  // Code 0 with the connected channel, or the failure code and message of
  // the last cycle with the last channel that failed (a fresh, unconnected
  // TCP channel for 9516, no address at all).
  virtual void OnConnectComplete(int32_t code, const std::string& message, ChannelPtr channel) = 0;
};

#endif  // NEROVA_CORE_NETWORK_SWITCHER_CHANNEL_SWITCHER_DELEGATE_H_
