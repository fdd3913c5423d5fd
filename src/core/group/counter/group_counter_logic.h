// GroupCounterLogic: the named integer counters the server keeps per group.
// It serves the five engine operations (get, set, increase, decrease,
// delete), keeps a time-limited cache of the counters it fetched or was
// told about, caps the requests an app can cause (a read and a write
// window), and applies the server's counter notices to the cache and the
// app's group observer.
//
// A write does not touch the cache: it follows the server's notices, so
// after a set the cache keeps the old value until the notice arrives. A
// disconnect clears the cache (notices may have been missed).
//
// Owned by the group manager for the life of the engine; logic thread
// only. Answers and the network listener hold weak pointers; an answer that
// arrives after the logic is gone is dropped.
#ifndef NEROVA_CORE_GROUP_COUNTER_GROUP_COUNTER_LOGIC_H_
#define NEROVA_CORE_GROUP_COUNTER_GROUP_COUNTER_LOGIC_H_

#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "core/engine/module/module_callbacks.h"
#include "core/engine/observer/im_group_observer.h"
#include "core/foundation/buffer/nq_copy_on_write_buffer.h"
#include "core/group/counter/group_counter_cache_item.h"
#include "core/group/counter/group_counter_codec.h"
#include "core/group/counter/request_frequency_limiter.h"
#include "core/model/group_change/group_counter_change_info.h"
#include "platform/base/weak_ptr.h"

class GroupCounterLogicDelegate;

class GroupCounterLogic {
 public:
  using Counters = std::map<std::string, int64_t>;
  using CountersCallback = ModuleCallback<const Counters&>;

  static constexpr int32_t kNetworkEvent = 10001;
  static constexpr int32_t kConfigChangedEvent = 10023;
  static constexpr int32_t kInvalidParamsCode = 6017;
  static constexpr int32_t kFrequencyLimitCode = 8516;
  static constexpr uint64_t kDefaultCacheTime = 600;
  static constexpr uint64_t kDefaultPeriod = 5;
  static constexpr uint64_t kDefaultLimit = 20;

  GroupCounterLogic();
  GroupCounterLogic(const GroupCounterLogic&) = delete;
  GroupCounterLogic& operator=(const GroupCounterLogic&) = delete;
  ~GroupCounterLogic();

  // Not owned; null detaches.
  void SetDelegate(GroupCounterLogicDelegate* delegate) { delegate_ = delegate; }
  void SetObserver(std::weak_ptr<im::IMGroupObserver> observer) { observer_ = std::move(observer); }
  void OnLogin();
  void OnLogout();

  // Empty |keys|: all counters. Answered from a fresh cache when it can.
  void GetGroupCounters(const std::string& group_id, const std::set<std::string>& keys, CountersCallback callback);
  // Answer: the counters as the server now holds them.
  void SetGroupCounters(const std::string& group_id, const Counters& counters, CountersCallback callback);
  void IncreaseGroupCounters(const std::string& group_id, const Counters& increments, CountersCallback callback);
  void DecreaseGroupCounters(const std::string& group_id, const Counters& decrements, CountersCallback callback);
  void DeleteGroupCounters(const std::string& group_id, const std::set<std::string>& keys, ModuleCallback<> callback);

  // A counter notice of |group_id|: the cache follows unless an item is
  // older than what it holds; the observer hears every item.
  void ProcessGroupCounterNotify(const std::string& group_id, const std::vector<im::GroupCounterChangeInfo>& items);
  // The user left |group_id|.
  void RemoveGroup(const std::string& group_id) { cache_.erase(group_id); }

  // For tests.
  const std::map<std::string, GroupCounterCacheItem>& cache() const { return cache_; }
  uint64_t cache_time() const { return cache_time_; }
  const GroupCounterRateLimiter& read_limiter() const { return read_limiter_; }

 private:
  using Body = im::basic::NQCopyOnWriteBuffer;

  void LoadConfig();
  void OnNetworkConnectionChange(bool connected);
  void Reset();
  // Fills |*answer|; true on a hit.
  bool LookUp(const std::string& group_id, const std::set<std::string>& keys, Counters* answer) const;
  std::string MemberKey(const std::string& group_id);
  void UpdateCounters(const std::string& group_id, const Counters& counters, int32_t mode, const char* empty_text,
                      CountersCallback callback);

  void HandleSynchronizeGroupCountersResponse(uint64_t session, std::string group_id, std::set<std::string> keys,
                                              CountersCallback callback, int32_t code, const std::string& message,
                                              Body body);
  void HandleUpdateGroupCountersResponse(CountersCallback callback, int32_t code, const std::string& message,
                                         Body body);
  void HandleDeleteGroupCountersResponse(ModuleCallback<> callback, int32_t code, const std::string& message,
                                         Body body);

  std::map<std::string, GroupCounterCacheItem> cache_;
  GroupCounterLogicDelegate* delegate_ = nullptr;
  std::weak_ptr<im::IMGroupObserver> observer_;
  GroupCounterCodec codec_;
  uint64_t cache_time_ = 0;
  GroupCounterRateLimiter read_limiter_;
  GroupCounterRateLimiter write_limiter_;
  bool listening_ = false;
  // Counted at each logout. A read that comes back after the user who asked
  // logged out still answers its caller, but does not fill the next user's
  // cache.
  uint64_t session_ = 0;
  base::WeakPtrFactory<GroupCounterLogic> weak_factory_{this};
};

#endif  // NEROVA_CORE_GROUP_COUNTER_GROUP_COUNTER_LOGIC_H_
