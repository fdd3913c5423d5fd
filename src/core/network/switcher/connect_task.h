// ConnectTask: one pending connection attempt of the channel switcher: the
// address, the channel made for it, and the delay timer that starts the
// connect. Owned by the switcher's task map on the logic thread; destroying
// the task stops its timer (the channel is closed by the switcher).
#ifndef NEROVA_CORE_NETWORK_SWITCHER_CONNECT_TASK_H_
#define NEROVA_CORE_NETWORK_SWITCHER_CONNECT_TASK_H_

#include "core/model/server/server_address.h"
#include "core/network/channel/channel.h"
#include "platform/base/one_shot_timer.h"

class ConnectTask {
 public:
  ConnectTask(const im::ServerAddress& address, ChannelPtr channel);
  ~ConnectTask();
  ConnectTask(const ConnectTask&) = delete;
  ConnectTask& operator=(const ConnectTask&) = delete;

  const im::ServerAddress& address() const { return address_; }
  const ChannelPtr& channel() const { return channel_; }
  base::OneShotTimer* timer() { return &timer_; }

 private:
  const im::ServerAddress address_;
  const ChannelPtr channel_;
  base::OneShotTimer timer_;
};

#endif  // NEROVA_CORE_NETWORK_SWITCHER_CONNECT_TASK_H_
