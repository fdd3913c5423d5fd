// UserStatusLogic: other users' online status read from the server, the
// login user's custom status set, subscriptions to status changes, and the
// pushed status changes (event 10003, sub-type 102) reported to the app's
// relationship observer. Keeps no status cache and no subscription list;
// only the per-call limits of "subscribe_user_status_config" and the own
// custom status (run-time store id 3001).
//
// Logic thread only. Owned by RelationshipManager; answers are bound to
// weak pointers.
#ifndef NEROVA_CORE_RELATIONSHIP_STATUS_USER_STATUS_LOGIC_H_
#define NEROVA_CORE_RELATIONSHIP_STATUS_USER_STATUS_LOGIC_H_

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "core/engine/module/module_callbacks.h"
#include "core/engine/observer/im_relationship_observer.h"
#include "core/foundation/buffer/nq_copy_on_write_buffer.h"
#include "core/model/message/message.h"
#include "core/model/user/user_status.h"
#include "core/relationship/status/user_status_codec.h"
#include "platform/base/weak_ptr.h"

class NotifyCenter;

class UserStatusLogic {
 public:
  static constexpr int32_t kNotificationEvent = 10003;
  static constexpr int32_t kServerConfigUpdatedEvent = 10023;
  static constexpr uint32_t kStatusChangedSubType = 102;
  // Most statuses taken from one notice.
  static constexpr size_t kMaxStatusesPerNotice = 1000;

  using StatusesCallback = ModuleCallback<const std::vector<im::UserStatus>&>;

  // Null |notify_center|: the process-wide one.
  explicit UserStatusLogic(NotifyCenter* notify_center = nullptr);
  UserStatusLogic(const UserStatusLogic&) = delete;
  UserStatusLogic& operator=(const UserStatusLogic&) = delete;
  ~UserStatusLogic();

  void SetObserver(std::weak_ptr<im::IMRelationshipObserver> observer) { observer_ = std::move(observer); }
  void OnLogin();
  void OnLogout();
  // Defaults 500, 100, 100, then the non-zero values of the server's
  // "subscribe_user_status_config".
  void LoadConfig();

  void GetUserStatus(const std::vector<std::string>& user_ids, StatusesCallback callback);
  void SetSelfStatus(const im::UserStatus& status, ModuleCallback<> callback);
  void SubscribeUserStatus(const std::vector<std::string>& user_ids, ModuleCallback<> callback);
  // An empty list ends every subscription.
  void UnsubscribeUserStatus(const std::vector<std::string>& user_ids, ModuleCallback<> callback);

  // Event 10003.
  void OnReceiveUserStatusChangedNotify(uint32_t source, const std::shared_ptr<im::Message>& message);

  uint64_t max_user_count_per_query() const { return max_user_count_per_query_; }

 private:
  // Tiny IDs in |user_ids| order for the IDs that converted (the others are
  // logged); the map tiny ID -> user ID in |users|.
  static std::vector<uint64_t> Converted(const std::vector<std::string>& user_ids,
                                         const std::map<std::string, uint64_t>& tiny_ids,
                                         std::map<uint64_t, std::string>* users);
  static void LogFailures(const UserStatusCodec::FailureMap& failures, const std::map<uint64_t, std::string>& users);
  static im::UserStatus SelfStatus();
  void SendGetUserStatusRequest(std::vector<std::string> user_ids, bool include_self, StatusesCallback callback,
                                const std::map<std::string, uint64_t>& tiny_ids);
  void SendSubscribeRequest(bool subscribe, std::vector<std::string> user_ids, ModuleCallback<> callback,
                            const std::map<std::string, uint64_t>& tiny_ids);
  void HandleUserStatusChangedNotify(std::vector<im::UserStatus> statuses,
                                     const std::map<uint64_t, std::string>& user_ids);

  NotifyCenter* notify_center_;
  std::weak_ptr<im::IMRelationshipObserver> observer_;
  uint64_t max_user_count_per_query_ = 0;
  uint64_t max_user_count_per_subscribe_ = 0;
  uint64_t max_user_count_per_unsubscribe_ = 0;
  bool listening_ = false;
  base::WeakPtrFactory<UserStatusLogic> weak_factory_{this};
};

#endif  // NEROVA_CORE_RELATIONSHIP_STATUS_USER_STATUS_LOGIC_H_
