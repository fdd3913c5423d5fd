// V2KEVOfflinePushManagerImpl: the offline push manager of the C++
// interface. It keeps no state: each method builds its engine request,
// calls im::IMEngine and posts the answer to the main queue, where the
// app's callback is called only if it still exists. No argument is tested.
//
// Threads: methods on any thread. Owned by V2KEVManagerImpl.
#ifndef NEROVA_API_CPP_MANAGER_V2KEV_OFFLINE_PUSH_MANAGER_IMPL_H_
#define NEROVA_API_CPP_MANAGER_V2KEV_OFFLINE_PUSH_MANAGER_IMPL_H_

#include <cstdint>

#include "nerova/V2KEVOfflinePushManager.h"

class V2KEVOfflinePushManagerImpl : public V2KEVOfflinePushManager {
 public:
  V2KEVOfflinePushManagerImpl();
  ~V2KEVOfflinePushManagerImpl() override;

  void SetOfflinePushConfig(const V2KEVOfflinePushConfig& config, V2KEVCallback* callback) override;
  void DoBackground(uint32_t unreadCount, V2KEVCallback* callback) override;
  void DoForeground(V2KEVCallback* callback) override;
};

#endif  // NEROVA_API_CPP_MANAGER_V2KEV_OFFLINE_PUSH_MANAGER_IMPL_H_
