// RuntimeInfoStore: the process-wide notice board of facts about the current
// connection and login, kept in memory only. Components that learn a fact
// write it under a numeric id (1001 IP source, 1003/1004 server address,
// 1010 connect cost, 2001 heartbeat interval, 2003 login status, 3001 custom
// status, ...); reports, the channel switcher and the connection monitor read
// it back. The store gives the ids no meaning. Numbers and texts are
// separate: an id set as a number reads as an empty text and the reverse.
//
// One instance, created on first use and never destroyed. GetInstance is
// safe on any thread; the maps are used from the logic thread only (a lock
// guards them anyway, so a stray reader elsewhere cannot corrupt them).
#ifndef NEROVA_CORE_FOUNDATION_RUNTIME_RUNTIME_INFO_STORE_H_
#define NEROVA_CORE_FOUNDATION_RUNTIME_RUNTIME_INFO_STORE_H_

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>

class RuntimeInfoStore {
 public:
  static std::shared_ptr<RuntimeInfoStore> GetInstance();

  RuntimeInfoStore();
  RuntimeInfoStore(const RuntimeInfoStore&) = delete;
  RuntimeInfoStore& operator=(const RuntimeInfoStore&) = delete;
  ~RuntimeInfoStore();

  // The number under |id|, 0 when absent.
  uint64_t GetNumber(uint32_t id) const;
  // Inserts or replaces.
  void SetNumber(uint32_t id, uint64_t value);
  // A copy of the text under |id|, empty when absent.
  std::string GetString(uint32_t id) const;
  // Inserts or replaces.
  void SetString(uint32_t id, const std::string& value);
  // Empties both maps.
  void Clear();

 private:
  mutable std::mutex mutex_;
  std::map<uint32_t, uint64_t> numbers_;
  std::map<uint32_t, std::string> strings_;
};

#endif  // NEROVA_CORE_FOUNDATION_RUNTIME_RUNTIME_INFO_STORE_H_
