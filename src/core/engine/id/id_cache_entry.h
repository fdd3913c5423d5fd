// IDCacheEntry: one user ID / tiny ID pair of the ID converter's memory
// cache. The two cache maps of IDStorage (by user ID and by tiny ID) share
// one entry per pair, so refreshing last_used through either map is seen by
// both. Logic thread only; owned jointly by the two maps.
#ifndef NEROVA_CORE_ENGINE_ID_ID_CACHE_ENTRY_H_
#define NEROVA_CORE_ENGINE_ID_ID_CACHE_ENTRY_H_

#include <cstdint>
#include <string>

#include "platform/base/time_ticks.h"

struct IDCacheEntry {
  std::string user_id;
  uint64_t tiny_id = 0;
  // Monotonic time of the entry's creation or of the last lookup or
  // insertion that hit it; decides which entries survive an eviction.
  base::TimeTicks last_used;
};

#endif  // NEROVA_CORE_ENGINE_ID_ID_CACHE_ENTRY_H_
