// V2KEVFriendshipManager: the friendship side of the exported C++ interface:
// friendship listeners, the friend list and friends' data, searching,
// adding, deleting and checking friends, friend applications, the blacklist
// and friend groups. The app takes the one instance from
// V2KEVManager::GetFriendshipManager().
//
// Threads: every method may be called on any thread and returns at once.
// Results reach the callback on the main queue, never inside the call; an
// argument error is reported at once, on the calling thread, with code 6017
// and the check's text (and logged). A null callback receives nothing.
// Errors of the engine (6013 before InitSDK, 6014 before login, the
// server's codes) reach OnError unchanged. A batch operation succeeds as a
// whole with one result per user; a user's own failure shows only in its
// result's code and text.
//
// Ownership: the manager lives until the process ends; listeners and
// callbacks stay the app's (see V2KEVCallback.h for their lifetime rules).
#ifndef NEROVA_V2KEV_FRIENDSHIP_MANAGER_H_
#define NEROVA_V2KEV_FRIENDSHIP_MANAGER_H_

#include "nerova/V2KEVExport.h"

#include <cstdint>

#include "nerova/V2KEVCallback.h"
#include "nerova/V2KEVContainers.h"
#include "nerova/V2KEVListener.h"
#include "nerova/V2KEVString.h"
#include "nerova/V2KEVUser.h"

enum NEROVA_API V2KEVFriendResponseType : int32_t {
  V2KEV_FRIEND_ACCEPT_AGREE = 0,
  // Agree and add the applicant as a friend in return.
  V2KEV_FRIEND_ACCEPT_AGREE_AND_ADD = 1,
};

class NEROVA_API V2KEVFriendshipManager {
 public:
  virtual ~V2KEVFriendshipManager() = default;

  // Adding a listener twice keeps one registration; removing one that was
  // never added does nothing. V2KEVManager::UnInitSDK removes every listener.
  virtual void AddFriendListener(V2KEVFriendshipListener* listener) = 0;
  virtual void RemoveFriendListener(V2KEVFriendshipListener* listener) = 0;

  virtual void GetFriendList(V2KEVValueCallback<NQV2KEVFriendInfoVector>* callback) = 0;
  // 6017 "userIDList is empty". One result per user, in the engine's order.
  virtual void GetFriendsInfo(const NQV2KEVStringVector& userIDList,
                              V2KEVValueCallback<NQV2KEVFriendInfoResultVector>* callback) = 0;
  // Sends the fields marked in info.modifyFlag (V2KEVFriendInfoModifyFlag).
  // 6017 "info.userID is empty", then "no info field changed" when nothing
  // marked is to be sent.
  virtual void SetFriendInfo(const V2KEVFriendInfo& info, V2KEVCallback* callback) = 0;
  // 6017 "searchParam.keywordList is empty" for no keyword or more than five.
  virtual void SearchFriends(const V2KEVFriendSearchParam& searchParam,
                             V2KEVValueCallback<NQV2KEVFriendInfoResultVector>* callback) = 0;
  // 6017 "application.userID is empty".
  virtual void AddFriend(const V2KEVFriendAddApplication& application,
                         V2KEVValueCallback<V2KEVFriendOperationResult>* callback) = 0;
  // 6017 "userIDList is empty". A type other than 1 means two-way.
  virtual void DeleteFromFriendList(const NQV2KEVStringVector& userIDList, V2KEVFriendType deleteType,
                                    V2KEVValueCallback<NQV2KEVFriendOperationResultVector>* callback) = 0;
  // 6017 "userIDList is empty". A type other than 1 means two-way.
  virtual void CheckFriend(const NQV2KEVStringVector& userIDList, V2KEVFriendType checkType,
                           V2KEVValueCallback<NQV2KEVFriendCheckResultVector>* callback) = 0;

  virtual void GetFriendApplicationList(V2KEVValueCallback<V2KEVFriendApplicationResult>* callback) = 0;
  // The application's userID is read (6017 "application.userID is empty").
  virtual void AcceptFriendApplication(const V2KEVFriendApplication& application,
                                       V2KEVFriendResponseType responseType,
                                       V2KEVValueCallback<V2KEVFriendOperationResult>* callback) = 0;
  virtual void RefuseFriendApplication(const V2KEVFriendApplication& application,
                                       V2KEVValueCallback<V2KEVFriendOperationResult>* callback) = 0;
  // Reads userID and type; a failure of the one user is reported by OnError.
  virtual void DeleteFriendApplication(const V2KEVFriendApplication& application, V2KEVCallback* callback) = 0;
  // Marks every application up to now as read.
  virtual void SetFriendApplicationRead(V2KEVCallback* callback) = 0;

  // 6017 "userIDList is empty".
  virtual void AddToBlackList(const NQV2KEVStringVector& userIDList,
                              V2KEVValueCallback<NQV2KEVFriendOperationResultVector>* callback) = 0;
  virtual void DeleteFromBlackList(const NQV2KEVStringVector& userIDList,
                                   V2KEVValueCallback<NQV2KEVFriendOperationResultVector>* callback) = 0;
  virtual void GetBlackList(V2KEVValueCallback<NQV2KEVFriendInfoVector>* callback) = 0;

  // 6017 "groupName is empty"; the user list may be empty.
  virtual void CreateFriendGroup(const V2KEVString& groupName, const NQV2KEVStringVector& userIDList,
                                 V2KEVValueCallback<NQV2KEVFriendOperationResultVector>* callback) = 0;
  // An empty list asks for every group.
  virtual void GetFriendGroupList(const NQV2KEVStringVector& groupNameList,
                                  V2KEVValueCallback<NQV2KEVFriendGroupVector>* callback) = 0;
  // 6017 "groupNameList is empty".
  virtual void DeleteFriendGroup(const NQV2KEVStringVector& groupNameList, V2KEVCallback* callback) = 0;
  // 6017 "oldName is empty", then "newName is empty".
  virtual void RenameFriendGroup(const V2KEVString& oldName, const V2KEVString& newName,
                                 V2KEVCallback* callback) = 0;
  // 6017 "groupName is empty", then "userIDList is empty".
  virtual void AddFriendsToFriendGroup(const V2KEVString& groupName, const NQV2KEVStringVector& userIDList,
                                       V2KEVValueCallback<NQV2KEVFriendOperationResultVector>* callback) = 0;
  virtual void DeleteFriendsFromFriendGroup(const V2KEVString& groupName, const NQV2KEVStringVector& userIDList,
                                            V2KEVValueCallback<NQV2KEVFriendOperationResultVector>* callback) = 0;
};

#endif  // NEROVA_V2KEV_FRIENDSHIP_MANAGER_H_
