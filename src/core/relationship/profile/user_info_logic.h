// UserInfoLogic: user profiles. Sets the logged-in user's own profile on
// the server ("Profile.PortraitSet_PB") and, after the server's success, in
// the configuration and the store; answers other users' profiles from the
// store while they are fresh ("RelationshipConfig::uint32_user_info_expired_
// seconds") and from the server ("Profile.PortraitGetAll_PB") otherwise,
// saving what comes and announcing nicknames and face URLs (event 10014);
// subscribes to and unsubscribes from profile-change notifications.
//
// Logic thread only. Owned by RelationshipManager; holds the shared store
// weakly. Every callback runs exactly once (GetUsersInfo without a callback
// does nothing); a logout answers pending profile reads with 6222.
#ifndef NEROVA_CORE_RELATIONSHIP_PROFILE_USER_INFO_LOGIC_H_
#define NEROVA_CORE_RELATIONSHIP_PROFILE_USER_INFO_LOGIC_H_

#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "core/engine/module/module_callbacks.h"
#include "core/foundation/buffer/nq_copy_on_write_buffer.h"
#include "core/model/friend/friend_info.h"
#include "core/model/user/user_info.h"
#include "core/model/user/user_info_item.h"
#include "core/relationship/profile/get_users_info_task.h"
#include "platform/base/weak_ptr.h"

class FriendInfoStorage;

class UserInfoLogic {
 public:
  using UsersInfoCallback = GetUsersInfoTask::Callback;

  static constexpr int32_t kProfileChangedEvent = 10014;
  static constexpr int32_t kServerConfigUpdatedEvent = 10023;
  static constexpr int32_t kLogoutCode = 6222;
  static constexpr int32_t kInvalidUserIDCode = 70107;
  static constexpr uint64_t kDefaultSubscribeLimit = 100;
  // The server may list users to ask for again; a call follows such lists
  // for at most this many requests.
  static constexpr uint32_t kMaxRequestRounds = 16;

  UserInfoLogic();
  UserInfoLogic(const UserInfoLogic&) = delete;
  UserInfoLogic& operator=(const UserInfoLogic&) = delete;
  ~UserInfoLogic();

  void SetFriendInfoStorage(const std::shared_ptr<FriendInfoStorage>& storage) { storage_ = storage; }

  void SetSelfInfo(const std::vector<im::UserInfoItem>& items, ResultCallback callback);
  // |fields| is accepted and not read. |save| writes what the server sends
  // to the store.
  void GetUsersInfo(const std::vector<std::string>& user_ids, const std::vector<std::string>& fields,
                    UsersInfoCallback callback, bool force_update, bool save);
  void SubscribeUserInfo(const std::vector<std::string>& user_ids, ResultCallback callback);
  // An empty list unsubscribes from every user.
  void UnsubscribeUserInfo(const std::vector<std::string>& user_ids, ResultCallback callback);

  void OnLogin();
  void OnLogout();
  void LoadConfig();

  uint64_t max_user_count_per_subscribe() const { return max_user_count_per_subscribe_; }
  uint64_t max_user_count_per_unsubscribe() const { return max_user_count_per_unsubscribe_; }

 private:
  void OnSetSelfInfo(std::vector<im::UserInfoItem> items, ResultCallback callback, int32_t code,
                     const std::string& message, im::basic::NQCopyOnWriteBuffer body);
  void OnStoredUsers(uint32_t number, int32_t code, const std::string& message,
                     const std::vector<im::FriendInfo>& infos);
  void ConvertIDs(uint32_t number);
  void OnConvertedIDs(uint32_t number, const std::map<std::string, uint64_t>& tiny_ids);
  void SendGetRequest(uint32_t number);
  void OnGetResponse(uint32_t number, int32_t code, const std::string& message, im::basic::NQCopyOnWriteBuffer body);
  void EndTask(uint32_t number, int32_t code, const std::string& message);
  void OnSelfInfoFetched(const std::string& self_id, int32_t code, const std::string& message,
                         const std::vector<im::UserInfo>& infos);
  void Subscribe(const std::vector<std::string>& user_ids, bool subscribe, ResultCallback callback);
  void OnSubscribeConverted(bool subscribe, bool all, ResultCallback callback,
                            const std::map<std::string, uint64_t>& tiny_ids);
  static void OnSubscribeResponse(std::map<uint64_t, std::string> users, ResultCallback callback, int32_t code,
                                  const std::string& message, im::basic::NQCopyOnWriteBuffer body);

  uint32_t task_counter_ = 0;
  std::weak_ptr<FriendInfoStorage> storage_;
  std::map<uint32_t, std::unique_ptr<GetUsersInfoTask>> tasks_;
  uint64_t max_user_count_per_subscribe_ = 0;
  uint64_t max_user_count_per_unsubscribe_ = 0;
  bool listening_ = false;
  base::WeakPtrFactory<UserInfoLogic> weak_factory_{this};
};

#endif  // NEROVA_CORE_RELATIONSHIP_PROFILE_USER_INFO_LOGIC_H_
