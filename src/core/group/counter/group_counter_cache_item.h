// GroupCounterCacheItem: what the counter logic knows of one group's
// counters. A plain value held in GroupCounterLogic's cache.
#ifndef NEROVA_CORE_GROUP_COUNTER_GROUP_COUNTER_CACHE_ITEM_H_
#define NEROVA_CORE_GROUP_COUNTER_GROUP_COUNTER_CACHE_ITEM_H_

#include <cstdint>
#include <map>
#include <string>

struct GroupCounterCacheItem {
  std::string group_id;
  std::map<std::string, int64_t> counters;
  // Server seconds of the last fill or change.
  uint64_t sync_time = 0;
  // The counters are the group's whole set (from a get answer), not only
  // what notifications told.
  bool full = false;
  // The server's counter sequence of the last fill or change.
  uint64_t sequence = 0;
};

#endif  // NEROVA_CORE_GROUP_COUNTER_GROUP_COUNTER_CACHE_ITEM_H_
