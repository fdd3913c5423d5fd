// FriendInfoLogic: the friend list and friend information. Decides when
// the stored rows are good enough and when the server is asked: the friend
// list is downloaded once after login (and again after the network was
// lost), later reads come from the store limited to the friends learnt
// since login; friend information comes from the store and, for users not
// fetched since login or stale non-friends, from the server. Sets remarks
// and friend fields ("Sns.FriendUpdate_PB"), searches stored friends, and
// reports added and deleted friends to the app's relationship observer.
//
// Logic thread only. Owned by RelationshipManager; owns the two fetchers;
// holds the store and the observer weakly and the profile delegate as a
// plain pointer (the module's). Every completion runs exactly once.
#ifndef NEROVA_CORE_RELATIONSHIP_FRIEND_FRIEND_INFO_LOGIC_H_
#define NEROVA_CORE_RELATIONSHIP_FRIEND_FRIEND_INFO_LOGIC_H_

#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "core/engine/module/module_callbacks.h"
#include "core/engine/observer/im_relationship_observer.h"
#include "core/foundation/buffer/nq_copy_on_write_buffer.h"
#include "core/model/friend/friend_info.h"
#include "core/model/friend/friend_info_get_result.h"
#include "core/model/friend/friend_search_param.h"
#include "core/model/user/user_info_item.h"
#include "core/relationship/friend/friend_info_fetcher.h"
#include "core/relationship/friend/friend_list_fetcher.h"
#include "platform/base/weak_ptr.h"

class FriendInfoStorage;
class UserInfoDelegate;

class FriendInfoLogic {
 public:
  using FriendListCallback = FriendListFetcher::FriendListCallback;
  using FriendsInfoCallback = FriendInfoFetcher::FriendsInfoCallback;

  static constexpr int32_t kProfileChangedEvent = 10014;
  static constexpr int32_t kNetworkChangedEvent = 10001;
  static constexpr size_t kMaxSearchKeywords = 5;

  FriendInfoLogic();
  FriendInfoLogic(const FriendInfoLogic&) = delete;
  FriendInfoLogic& operator=(const FriendInfoLogic&) = delete;
  ~FriendInfoLogic();

  void SetFriendInfoStorage(const std::shared_ptr<FriendInfoStorage>& storage) { storage_ = storage; }
  void SetUserInfoDelegate(UserInfoDelegate* delegate);
  void SetObserver(std::weak_ptr<im::IMRelationshipObserver> observer) { observer_ = std::move(observer); }

  void GetFriendList(FriendListCallback callback);
  void GetFriendsInfo(const std::vector<std::string>& user_ids, FriendsInfoCallback callback);
  void SetFriendInfo(const std::string& user_id, const std::vector<im::UserInfoItem>& items, ResultCallback callback);
  void SearchFriends(const im::FriendSearchParam& param, FriendsInfoCallback callback);
  // Friends the server says were added: fetched and reported as added.
  void RefreshFriendInfo(const std::vector<std::string>& user_ids);
  // Friends the server says were deleted: reset in the store and reported.
  void NotifyDeleteFriendEvent(const std::vector<std::string>& user_ids);

  void OnLogin();
  void OnLogout();

  bool friend_list_synchronized() const { return friend_list_synchronized_; }

 private:
  void OnGetFriendListFromServer(FriendListCallback callback, int32_t code, const std::string& message,
                                 const std::vector<im::FriendInfo>& friends);
  void GetFriendListFromStorage(FriendListCallback callback);
  void GetFriendsInfoFromStorage(const std::vector<std::string>& user_ids, FriendsInfoCallback callback);
  void OnStoredFriendsInfo(std::vector<std::string> user_ids, FriendsInfoCallback callback, int32_t code,
                           const std::string& message, const std::vector<im::FriendInfo>& infos);
  void OnGetFriendsInfoFromServer(std::vector<im::FriendInfoGetResult> stored, FriendsInfoCallback callback,
                                  int32_t code, const std::string& message,
                                  const std::vector<im::FriendInfoGetResult>& fetched);
  void OnRefreshed(uint64_t session, int32_t code, const std::string& message,
                   const std::vector<im::FriendInfoGetResult>& results);
  void HandleIDConvertResponse(std::string user_id, std::vector<im::UserInfoItem> items, ResultCallback callback,
                               const std::map<std::string, uint64_t>& tiny_ids);
  void HandleSetFriendInfoResponse(std::string user_id, std::vector<im::UserInfoItem> items, ResultCallback callback,
                                   int32_t code, const std::string& message, im::basic::NQCopyOnWriteBuffer body);
  void MergeFriendCustomInfo(uint64_t tiny_id, std::vector<im::UserInfoItem> items, int32_t code,
                             const std::string& message, const std::vector<im::FriendInfoGetResult>& results);
  void PostRemark(const std::string& user_id, uint64_t tiny_id, const std::vector<im::UserInfoItem>& items);
  void OnNetworkChanged(bool connected);

  bool friend_list_synchronized_ = false;
  std::set<std::string> friend_ids_;
  std::set<std::string> fetched_ids_;
  FriendListFetcher friend_list_fetcher_;
  FriendInfoFetcher friend_info_fetcher_;
  std::weak_ptr<FriendInfoStorage> storage_;
  std::weak_ptr<im::IMRelationshipObserver> observer_;
  bool listening_ = false;
  // Bumped by OnLogout: a refresh of an earlier login reports nothing.
  uint64_t session_ = 0;
  base::WeakPtrFactory<FriendInfoLogic> weak_factory_{this};
};

#endif  // NEROVA_CORE_RELATIONSHIP_FRIEND_FRIEND_INFO_LOGIC_H_
