#include "core/model/internal/server_clock.h"

#include <chrono>

namespace im {
namespace internal {

uint64_t CurrentServerTimeSeconds() {
  // Before any online answer the server time is the wall clock.
  auto now = std::chrono::system_clock::now().time_since_epoch();
  return static_cast<uint64_t>(std::chrono::duration_cast<std::chrono::seconds>(now).count());
}

}  // namespace internal
}  // namespace im
