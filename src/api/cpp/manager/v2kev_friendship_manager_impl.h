// V2KEVFriendshipManagerImpl: the friendship manager of the C++ interface.
// It owns no friendship state: each method checks its arguments (logging the
// refusal and failing at once with 6017 on the calling thread), converts
// them, calls one im::IMEngine operation and posts the converted answer to
// the main queue, where the app's callback is called only if it still
// exists. Friends, applications, the blacklist and friend groups live in the
// engine's relationship module.
//
// The friend operations are in v2kev_friendship_manager_impl.cc; the
// application, blacklist and friend-group ones in
// v2kev_friendship_manager_lists.cc.
//
// Threads: methods on any thread; answers are converted on the engine's
// logic thread. Owned by V2KEVManagerImpl; keeps the engine observer weakly,
// for the listener registrations only.
#ifndef NEROVA_API_CPP_MANAGER_V2KEV_FRIENDSHIP_MANAGER_IMPL_H_
#define NEROVA_API_CPP_MANAGER_V2KEV_FRIENDSHIP_MANAGER_IMPL_H_

#include <memory>

#include "nerova/V2KEVFriendshipManager.h"

class V2KEVEngineObserver;

class V2KEVFriendshipManagerImpl : public V2KEVFriendshipManager {
 public:
  explicit V2KEVFriendshipManagerImpl(const std::shared_ptr<V2KEVEngineObserver>& observer);
  ~V2KEVFriendshipManagerImpl() override;

  void AddFriendListener(V2KEVFriendshipListener* listener) override;
  void RemoveFriendListener(V2KEVFriendshipListener* listener) override;
  void GetFriendList(V2KEVValueCallback<NQV2KEVFriendInfoVector>* callback) override;
  void GetFriendsInfo(const NQV2KEVStringVector& userIDList,
                      V2KEVValueCallback<NQV2KEVFriendInfoResultVector>* callback) override;
  void SetFriendInfo(const V2KEVFriendInfo& info, V2KEVCallback* callback) override;
  void SearchFriends(const V2KEVFriendSearchParam& searchParam,
                     V2KEVValueCallback<NQV2KEVFriendInfoResultVector>* callback) override;
  void AddFriend(const V2KEVFriendAddApplication& application,
                 V2KEVValueCallback<V2KEVFriendOperationResult>* callback) override;
  void DeleteFromFriendList(const NQV2KEVStringVector& userIDList, V2KEVFriendType deleteType,
                            V2KEVValueCallback<NQV2KEVFriendOperationResultVector>* callback) override;
  void CheckFriend(const NQV2KEVStringVector& userIDList, V2KEVFriendType checkType,
                   V2KEVValueCallback<NQV2KEVFriendCheckResultVector>* callback) override;
  void GetFriendApplicationList(V2KEVValueCallback<V2KEVFriendApplicationResult>* callback) override;
  void AcceptFriendApplication(const V2KEVFriendApplication& application, V2KEVFriendResponseType responseType,
                               V2KEVValueCallback<V2KEVFriendOperationResult>* callback) override;
  void RefuseFriendApplication(const V2KEVFriendApplication& application,
                               V2KEVValueCallback<V2KEVFriendOperationResult>* callback) override;
  void DeleteFriendApplication(const V2KEVFriendApplication& application, V2KEVCallback* callback) override;
  void SetFriendApplicationRead(V2KEVCallback* callback) override;
  void AddToBlackList(const NQV2KEVStringVector& userIDList,
                      V2KEVValueCallback<NQV2KEVFriendOperationResultVector>* callback) override;
  void DeleteFromBlackList(const NQV2KEVStringVector& userIDList,
                           V2KEVValueCallback<NQV2KEVFriendOperationResultVector>* callback) override;
  void GetBlackList(V2KEVValueCallback<NQV2KEVFriendInfoVector>* callback) override;
  void CreateFriendGroup(const V2KEVString& groupName, const NQV2KEVStringVector& userIDList,
                         V2KEVValueCallback<NQV2KEVFriendOperationResultVector>* callback) override;
  void GetFriendGroupList(const NQV2KEVStringVector& groupNameList,
                          V2KEVValueCallback<NQV2KEVFriendGroupVector>* callback) override;
  void DeleteFriendGroup(const NQV2KEVStringVector& groupNameList, V2KEVCallback* callback) override;
  void RenameFriendGroup(const V2KEVString& oldName, const V2KEVString& newName, V2KEVCallback* callback) override;
  void AddFriendsToFriendGroup(const V2KEVString& groupName, const NQV2KEVStringVector& userIDList,
                               V2KEVValueCallback<NQV2KEVFriendOperationResultVector>* callback) override;
  void DeleteFriendsFromFriendGroup(const V2KEVString& groupName, const NQV2KEVStringVector& userIDList,
                                    V2KEVValueCallback<NQV2KEVFriendOperationResultVector>* callback) override;

 private:
  std::weak_ptr<V2KEVEngineObserver> observer_;
};

#endif  // NEROVA_API_CPP_MANAGER_V2KEV_FRIENDSHIP_MANAGER_IMPL_H_
