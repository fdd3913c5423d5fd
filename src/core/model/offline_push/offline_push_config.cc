/*
 * Gives the offline-push value type its memberwise copies and moves, and a one-line text that
 * shows the switch alone, leaving the three sound texts out.
 */
#include "core/model/offline_push/offline_push_config.h"

namespace im {

OfflinePushConfig::OfflinePushConfig() = default;
OfflinePushConfig::OfflinePushConfig(const OfflinePushConfig&) = default;
OfflinePushConfig::OfflinePushConfig(OfflinePushConfig&&) noexcept = default;
OfflinePushConfig& OfflinePushConfig::operator=(const OfflinePushConfig&) = default;
OfflinePushConfig& OfflinePushConfig::operator=(OfflinePushConfig&&) noexcept = default;
OfflinePushConfig::~OfflinePushConfig() = default;

std::string OfflinePushConfig::ToString() const {
  // Any value other than 1 prints false, so 2 reads like 0.
  return std::string("open_offline_push:") + (open_offline_push == 1 ? "true" : "false");
}

}  // namespace im
