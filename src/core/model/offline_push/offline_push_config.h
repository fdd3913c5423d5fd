// im::OfflinePushConfig: the account's offline-push setting, read and
// written by the offline-push module. A plain value type.
#ifndef NEROVA_CORE_MODEL_OFFLINE_PUSH_OFFLINE_PUSH_CONFIG_H_
#define NEROVA_CORE_MODEL_OFFLINE_PUSH_OFFLINE_PUSH_CONFIG_H_

#include <cstdint>
#include <string>

#include "core/foundation/export/core_api.h"

namespace im {

class NEROVA_CORE_API OfflinePushConfig {
 public:
  OfflinePushConfig();
  OfflinePushConfig(const OfflinePushConfig&);
  OfflinePushConfig(OfflinePushConfig&&) noexcept;
  OfflinePushConfig& operator=(const OfflinePushConfig&);
  OfflinePushConfig& operator=(OfflinePushConfig&&) noexcept;
  virtual ~OfflinePushConfig();

  // "open_offline_push:true" when the switch is 1, else ":false".
  std::string ToString() const;

  // 1 means offline push on.
  int32_t open_offline_push = 0;
  // Push-sound texts; their meaning belongs to the offline-push module.
  std::string sound_setting_1;
  std::string sound_setting_2;
  std::string sound_setting_3;
};

}  // namespace im

#endif  // NEROVA_CORE_MODEL_OFFLINE_PUSH_OFFLINE_PUSH_CONFIG_H_
