// TransferSpeed: the bytes-per-second figure that the object-storage
// transfers report: the ceiling of size × 1000 ÷ cost, 0 when the cost is 0.
#ifndef NEROVA_CORE_SERVICES_QORM_TRANSFER_SPEED_H_
#define NEROVA_CORE_SERVICES_QORM_TRANSFER_SPEED_H_

#include <cstdint>

inline uint64_t TransferSpeed(uint64_t size_bytes, uint64_t cost_ms) {
  if (cost_ms == 0) return 0;
  return (size_bytes * 1000 + cost_ms - 1) / cost_ms;
}

#endif  // NEROVA_CORE_SERVICES_QORM_TRANSFER_SPEED_H_
