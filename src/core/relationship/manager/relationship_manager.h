// RelationshipManager: the relationship module: the one object through
// which the engine reaches friends and user profiles. It owns the logic
// objects (friend list and information, user profiles) and the shared
// store of the table "userinfo", passes each engine operation to the logic
// object that carries it out, answers the other modules' brief-profile
// questions from a bounded cache with the store and the server behind it,
// and keeps that cache in step with profile changes (event 10014). Its
// notification handler follows the server's relationship notices while a
// user is logged in.
//
// Created by the module factory, owned by the engine, used on the logic
// thread only. The logic objects hold it as their delegates through plain
// pointers, which it takes back before deleting them.
#ifndef NEROVA_CORE_RELATIONSHIP_MANAGER_RELATIONSHIP_MANAGER_H_
#define NEROVA_CORE_RELATIONSHIP_MANAGER_RELATIONSHIP_MANAGER_H_

#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "core/engine/module/relationship_module.h"
#include "core/relationship/manager/brief_user_info_cache.h"
#include "core/relationship/manager/friend_info_delegate.h"
#include "core/relationship/manager/friend_notify_delegate.h"
#include "core/relationship/manager/user_info_delegate.h"
#include "platform/base/weak_ptr.h"

class Database;
class FriendApplicationLogic;
class FriendBlacklistLogic;
class FriendGroupLogic;
class FriendInfoLogic;
class FriendInfoStorage;
class FriendNotifyHandler;
class FriendShipLogic;
class ReceiveMessageOption;
class UserInfoLogic;
class UserStatusLogic;

class RelationshipManager : public RelationshipModule,
                            public UserInfoDelegate,
                            public FriendInfoDelegate,
                            public FriendNotifyDelegate {
 public:
  static constexpr int32_t kProfileChangedEvent = 10014;
  static constexpr int32_t kServerConfigUpdatedEvent = 10023;

  using ProfileChanges = std::map<std::string, std::vector<im::UserInfoItem>>;

  // Null |database|: the process-wide one.
  explicit RelationshipManager(Database* database = nullptr);
  RelationshipManager(const RelationshipManager&) = delete;
  RelationshipManager& operator=(const RelationshipManager&) = delete;
  ~RelationshipManager() override;

  // ---- RelationshipModule ----
  void SetObserver(std::weak_ptr<im::IMRelationshipObserver> observer) override;
  void OnLogin() override;
  void OnLogout() override;
  void SynchronizeReceiveMessageOption() override;

  void GetUsersBriefInfo(const std::vector<std::string>& user_ids, bool friend_query,
                         BriefUserInfoCallback callback) override;
  BriefUserInfoMap GetCachedUsersBriefInfo(const std::vector<std::string>& user_ids) override;
  void FetchUsersBriefInfo(const std::vector<std::string>& user_ids, BriefUserInfoCallback callback) override;
  ReceiveMessageOptionMap GetUserReceiveMessageOption(const std::set<std::string>& user_ids) override;

  void GetFriendList(ModuleCallback<const std::vector<im::FriendInfo>&> callback) override;
  void GetFriendsInfo(const std::vector<std::string>& user_ids,
                      ModuleCallback<const std::vector<im::FriendInfoGetResult>&> callback) override;
  void SetFriendInfo(const std::string& user_id, const std::vector<im::UserInfoItem>& items,
                     ModuleCallback<> callback) override;
  void SearchFriends(const im::FriendSearchParam& param,
                     ModuleCallback<const std::vector<im::FriendInfoGetResult>&> callback) override;
  // Asks with force update false and save true.
  void GetUsersInfo(const std::vector<std::string>& user_ids, const std::vector<std::string>& fields,
                    ModuleCallback<const std::vector<im::UserInfo>&> callback) override;
  void SetSelfInfo(const std::vector<im::UserInfoItem>& items, ModuleCallback<> callback) override;
  void SubscribeUserInfo(const std::vector<std::string>& user_ids, ModuleCallback<> callback) override;
  void UnsubscribeUserInfo(const std::vector<std::string>& user_ids, ModuleCallback<> callback) override;
  void AddFriend(const im::AddFriendParam& param, ModuleCallback<const im::FriendOperationResult&> callback) override;
  void DeleteFriends(const std::vector<std::string>& user_ids, im::FriendType type,
                     ModuleCallback<const std::vector<im::FriendOperationResult>&> callback) override;
  void CheckFriends(const std::vector<std::string>& user_ids, im::FriendType type,
                    ModuleCallback<const std::vector<im::FriendCheckResult>&> callback) override;
  void RespondFriendApplication(const im::FriendResponse& response,
                                ModuleCallback<const im::FriendOperationResult&> callback) override;
  void GetFriendApplicationList(ModuleCallback<uint64_t, const std::vector<im::FriendApplication>&> callback) override;
  void SetFriendApplicationListRead(uint64_t read_time, ModuleCallback<> callback) override;
  void DeleteFriendApplication(const std::set<std::string>& user_ids, im::FriendApplicationType type,
                               ModuleCallback<const std::vector<im::FriendOperationResult>&> callback) override;
  void GetBlackList(ModuleCallback<const std::vector<im::FriendInfo>&> callback) override;
  void AddToBlackList(const std::vector<std::string>& user_ids,
                      ModuleCallback<const std::vector<im::FriendOperationResult>&> callback) override;
  void DeleteFromBlackList(const std::vector<std::string>& user_ids,
                           ModuleCallback<const std::vector<im::FriendOperationResult>&> callback) override;
  void GetFriendGroups(const std::vector<std::string>& names,
                       ModuleCallback<const std::vector<im::FriendGroup>&> callback) override;
  void CreateFriendGroup(const std::string& name, const std::vector<std::string>& user_ids,
                         ModuleCallback<const std::vector<im::FriendOperationResult>&> callback) override;
  void DeleteFriendGroup(const std::vector<std::string>& names, ModuleCallback<> callback) override;
  void RenameFriendGroup(const std::string& old_name, const std::string& new_name,
                         ModuleCallback<> callback) override;
  void AddFriendsToFriendGroup(const std::string& name, const std::vector<std::string>& user_ids,
                               ModuleCallback<const std::vector<im::FriendOperationResult>&> callback) override;
  void DeleteFriendsFromFriendGroup(const std::string& name, const std::vector<std::string>& user_ids,
                                    ModuleCallback<const std::vector<im::FriendOperationResult>&> callback) override;

  void GetUserStatus(const std::vector<std::string>& user_ids,
                     ModuleCallback<const std::vector<im::UserStatus>&> callback) override;
  void SetSelfStatus(const im::UserStatus& status, ModuleCallback<> callback) override;
  void SubscribeUserStatus(const std::vector<std::string>& user_ids, ModuleCallback<> callback) override;
  void UnsubscribeUserStatus(const std::vector<std::string>& user_ids, ModuleCallback<> callback) override;
  void SetUserReceiveMessageOption(const std::set<std::string>& user_ids, im::MessageReceiveOption option,
                                   ModuleCallback<> callback) override;
  // Answers at once from the held options.
  void FetchUserReceiveMessageOption(
      const std::set<std::string>& user_ids,
      ModuleCallback<const std::map<std::string, im::MessageReceiveOption>&> callback) override;
  void SetAllReceiveMessageOption(im::MessageReceiveOption option, int32_t start_hour, int32_t start_minute,
                                  int32_t start_second, uint32_t start_time_stamp, uint32_t duration,
                                  ModuleCallback<> callback) override;
  void GetAllReceiveMessageOption(
      ModuleCallback<im::MessageReceiveOption, int32_t, int32_t, int32_t, uint32_t, uint32_t> callback) override;

  // ---- UserInfoDelegate ----
  void GetUsersInfoForFriendLogic(const std::vector<std::string>& user_ids, bool force_update, uint32_t save,
                                  UsersInfoCallback callback) override;
  // ---- FriendInfoDelegate ----
  void GetFriendsInfoForFriendLogic(const std::vector<std::string>& user_ids, FriendsInfoCallback callback) override;
  // ---- FriendNotifyDelegate ----
  void RefreshFriendInfo(const std::vector<std::string>& user_ids) override;
  void NotifyDeleteFriend(const std::vector<std::string>& user_ids) override;
  void UpdateCachedFriendInfo(const std::vector<im::FriendInfo>& infos) override;

  // Reads "user_info_cache_count_max" (0: 200); also the handler of 10023.
  void LoadConfig();
  // The handler of event 10014: cached entries take the changed nickname,
  // face URL and remark; with |store| the store takes every change.
  void OnUserProfileChanged(const ProfileChanges& changes, bool store);

  const BriefUserInfoCache& cache() const { return cache_; }

 private:
  // The answer map for the IDs that the cache and the own profile know;
  // the rest (in order, repeats kept) in |misses|. |skip_missing| leaves
  // out IDs the store is known not to hold.
  BriefUserInfoMap AnswerFromMemory(const std::vector<std::string>& user_ids, uint64_t now, bool skip_missing,
                                    std::vector<std::string>* misses);
  void OnFetchedProfiles(BriefUserInfoMap answer, BriefUserInfoCallback callback, int32_t code,
                         const std::string& message, const std::vector<im::UserInfo>& infos);
  void OnStoredProfiles(BriefUserInfoMap answer, std::vector<std::string> asked, BriefUserInfoCallback callback,
                        int32_t code, const std::string& message, const std::vector<im::FriendInfo>& infos);
  // The answer of GetCachedUsersBriefInfo's read of |asked|.
  void OnCachedProfilesRead(std::vector<std::string> asked, int32_t code, const std::string& message,
                            const std::vector<im::FriendInfo>& infos);
  void AnswerAndStore(const BriefUserInfoMap& answer, const BriefUserInfoMap& fetched,
                      BriefUserInfoCallback callback);

  std::unique_ptr<FriendInfoLogic> friend_info_logic_;
  std::unique_ptr<FriendShipLogic> friend_ship_logic_;
  std::unique_ptr<FriendGroupLogic> friend_group_logic_;
  std::unique_ptr<FriendBlacklistLogic> friend_blacklist_logic_;
  std::unique_ptr<FriendApplicationLogic> friend_application_logic_;
  std::unique_ptr<UserInfoLogic> user_info_logic_;
  std::unique_ptr<FriendNotifyHandler> friend_notify_handler_;
  std::unique_ptr<UserStatusLogic> user_status_logic_;
  std::unique_ptr<ReceiveMessageOption> receive_message_option_;
  std::shared_ptr<FriendInfoStorage> friend_info_storage_;
  BriefUserInfoCache cache_;
  // The users GetCachedUsersBriefInfo is reading from the store.
  std::set<std::string> stored_profile_reads_;
  bool listening_ = false;
  base::WeakPtrFactory<RelationshipManager> weak_factory_{this};
};

#endif  // NEROVA_CORE_RELATIONSHIP_MANAGER_RELATIONSHIP_MANAGER_H_
