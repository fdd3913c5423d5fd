// GroupAttributeLogic: the key/value attributes of groups. It initialises
// (replaces), updates and deletes them on the server, reads them, keeps a
// per-group cache with the server's attribute sequence and an expiry time,
// caps the requests an app can cause (a read and a write window), follows
// the server's change notices and tells the group observer of every change
// of a group's attributes.
//
// The cache moves only in steps of one sequence: an answer or notice that
// does not follow the cached sequence by exactly one leaves it as it is
// (a notice that skips a step makes the logic read everything again). The
// observer hears of a successful write before the write's caller.
//
// Owned by the group manager for the life of the engine; logic thread
// only. Answers and the network listener hold weak pointers; an answer that
// arrives after the logic is gone is dropped.
#ifndef NEROVA_CORE_GROUP_ATTRIBUTE_GROUP_ATTRIBUTE_LOGIC_H_
#define NEROVA_CORE_GROUP_ATTRIBUTE_GROUP_ATTRIBUTE_LOGIC_H_

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "core/engine/module/module_callbacks.h"
#include "core/engine/observer/im_group_observer.h"
#include "core/foundation/buffer/nq_copy_on_write_buffer.h"
#include "core/group/attribute/group_attribute_codec.h"
#include "core/group/attribute/local_group_attributes.h"
#include "core/group/counter/request_frequency_limiter.h"
#include "platform/base/weak_ptr.h"

class GroupAttributeDelegate;

class GroupAttributeLogic {
 public:
  using Values = std::map<std::string, std::string>;
  using Items = std::map<std::string, im::GroupAttributeItem>;
  using ValuesCallback = ModuleCallback<const Values&>;

  static constexpr int32_t kNetworkEvent = 10001;
  static constexpr int32_t kConfigChangedEvent = 10023;
  static constexpr int32_t kFrequencyLimitCode = 8511;
  static constexpr uint64_t kDefaultCacheTime = 30;
  static constexpr uint64_t kDefaultPeriod = 5;
  static constexpr uint64_t kDefaultReadLimit = 20;
  static constexpr uint64_t kDefaultWriteLimit = 10;
  // Change types of answers and notices.
  static constexpr int32_t kChangeReset = 1;
  static constexpr int32_t kChangeUpdate = 2;
  static constexpr int32_t kChangeClear = 3;
  static constexpr int32_t kChangeDelete = 4;

  GroupAttributeLogic();
  GroupAttributeLogic(const GroupAttributeLogic&) = delete;
  GroupAttributeLogic& operator=(const GroupAttributeLogic&) = delete;
  ~GroupAttributeLogic();

  // Not owned; null detaches.
  void SetDelegate(GroupAttributeDelegate* delegate) { delegate_ = delegate; }
  void SetObserver(std::weak_ptr<im::IMGroupObserver> observer) { observer_ = std::move(observer); }
  void OnLogin();
  void OnLogout();

  // Replaces all attributes of the group.
  void InitGroupAttributes(const std::string& group_id, const Values& attributes, ModuleCallback<> callback);
  // Sets the given keys.
  void UpdateGroupAttributes(const std::string& group_id, const Values& attributes, ModuleCallback<> callback);
  // Deletes the given keys; no keys clears every attribute.
  void DeleteGroupAttributes(const std::string& group_id, const std::vector<std::string>& keys,
                             ModuleCallback<> callback);
  // The given keys (all for none) from a valid cache entry, else from the
  // server (|force| always asks the server).
  void GetGroupAttributes(const std::string& group_id, const std::vector<std::string>& keys, ValuesCallback callback,
                          bool force);

  // One attribute change of a group notice.
  void ProcessGroupAttributeChangeNotify(const std::string& group_id, int32_t change_type, uint64_t cloud_sequence,
                                         bool force_fetch, const Items& items);
  // The user left or lost the group.
  void DeleteLocalGroupAttributes(const std::string& group_id) { cache_.erase(group_id); }

  // For tests.
  const std::map<std::string, LocalGroupAttributes>& cache() const { return cache_; }
  uint64_t cache_time() const { return cache_time_; }
  const RequestFrequencyLimiter& write_limiter() const { return write_limiter_; }

 private:
  using Body = im::basic::NQCopyOnWriteBuffer;
  using Snapshot = std::map<std::string, int64_t>;

  void LoadConfig();
  void OnNetworkConnectionChange(bool connected);
  void Reset();
  std::string MemberKey(const std::string& group_id);
  uint64_t LocalSequence(const std::string& group_id) const;
  Snapshot TakeSnapshot(const std::string& group_id) const;
  bool IsValid(const LocalGroupAttributes& entry) const;
  // The requested values of a valid entry into |*values|; false when the
  // entry is missing or not valid.
  bool ReadValid(const std::string& group_id, const std::vector<std::string>& keys, Values* values) const;
  void SetAttributes(bool reset, const std::string& group_id, const Values& attributes, ModuleCallback<> callback);

  void HandleGroupAttributesSetResponse(uint64_t session, bool reset, std::string group_id, Values requested,
                                        ModuleCallback<> callback, int32_t code, const std::string& message,
                                        Body body);
  void HandleGroupAttributesDeleteResponse(uint64_t session, std::string group_id, std::vector<std::string> keys,
                                           ModuleCallback<> callback, int32_t code, const std::string& message,
                                           Body body);
  // |report| is set for the reads a notice caused: a success then reports
  // the change against it.
  void HandleGroupAttributesGetResponse(uint64_t session, std::string group_id, std::vector<std::string> keys,
                                        ValuesCallback callback, std::unique_ptr<Snapshot> report, int32_t code,
                                        const std::string& message, Body body);
  void RefreshLocalGroupAttributes(const std::string& group_id, int32_t change_type, uint64_t cloud_sequence,
                                   const Items& items);
  void NotifyGroupAttributeChanged(const std::string& group_id, const Snapshot& snapshot);

  std::weak_ptr<im::IMGroupObserver> observer_;
  GroupAttributeDelegate* delegate_ = nullptr;
  GroupAttributeCodec codec_;
  std::map<std::string, LocalGroupAttributes> cache_;
  uint64_t cache_time_ = 0;
  RequestFrequencyLimiter read_limiter_;
  RequestFrequencyLimiter write_limiter_;
  bool listening_ = false;
  // Counted at each logout. An answer that comes back after the user who
  // asked logged out still answers its caller, but neither fills the next
  // user's cache nor reaches the observer.
  uint64_t session_ = 0;
  base::WeakPtrFactory<GroupAttributeLogic> weak_factory_{this};
};

#endif  // NEROVA_CORE_GROUP_ATTRIBUTE_GROUP_ATTRIBUTE_LOGIC_H_
