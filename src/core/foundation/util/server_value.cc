/*
 * Limits a number to a caller's range and reports when that changed it.
 */
#include "core/foundation/util/server_value.h"

#include <algorithm>

#include "core/foundation/log/log_rate_limiter.h"

uint64_t ClampServerValue(const char* name, uint64_t value, uint64_t min, uint64_t max) {
  // With a range of 5 to 60, 0 gives 5, 90 gives 60, and 60 passes unlogged.
  const uint64_t used = std::clamp(value, min, max);
  if (used != value) {
    NEROVA_LOG_LIMITED(kLogWarn, "server value out of range|name:%s|value:%llu|min:%llu|max:%llu|used:%llu", name,
                       static_cast<unsigned long long>(value), static_cast<unsigned long long>(min),
                       static_cast<unsigned long long>(max), static_cast<unsigned long long>(used));
  }
  return used;
}
