// FriendListFetcher: downloads the whole friend list ("Sns.FriendGet_PB"),
// page by page to the end, converts the friends' tiny IDs to user IDs and
// completes their profiles through the user-profile delegate. Calls made
// while a download runs wait for it and share its result, answered in call
// order.
//
// Logic thread only. Owned by FriendInfoLogic; the delegate is the
// module's (not owned). Reset (logout) answers the waiting calls 7009
// "interrupted by logout" with an empty list, and answers of the dropped
// download are ignored.
#ifndef NEROVA_CORE_RELATIONSHIP_FRIEND_FRIEND_LIST_FETCHER_H_
#define NEROVA_CORE_RELATIONSHIP_FRIEND_FRIEND_LIST_FETCHER_H_

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "core/foundation/buffer/nq_copy_on_write_buffer.h"
#include "core/model/friend/friend_info.h"
#include "core/model/user/user_info.h"
#include "platform/base/callback.h"
#include "platform/base/weak_ptr.h"

class UserInfoDelegate;

class FriendListFetcher {
 public:
  using FriendListCallback =
      base::OnceCallback<void(int32_t code, const std::string& message, const std::vector<im::FriendInfo>& infos)>;

  // A server that never says "complete" is followed for at most this many
  // pages.
  static constexpr uint32_t kMaxPages = 1000;
  static constexpr int32_t kInterruptedCode = 7009;

  FriendListFetcher();
  FriendListFetcher(const FriendListFetcher&) = delete;
  FriendListFetcher& operator=(const FriendListFetcher&) = delete;
  ~FriendListFetcher();

  void SetUserInfoDelegate(UserInfoDelegate* delegate) { user_info_delegate_ = delegate; }
  void GetFriendList(FriendListCallback callback);
  void Reset();

 private:
  void SendGetFriendListRequest(uint64_t start_index);
  void HandleFriendListResponse(uint64_t generation, int32_t code, const std::string& message,
                                im::basic::NQCopyOnWriteBuffer body);
  void RequestFriendBasicInfo();
  void OnUserIDs(uint64_t generation, const std::map<uint64_t, std::string>& user_ids);
  void OnProfiles(uint64_t generation, int32_t code, const std::string& message,
                  const std::vector<im::UserInfo>& infos);
  void AnswerAll(int32_t code, const std::string& message);

  bool running_ = false;
  UserInfoDelegate* user_info_delegate_ = nullptr;
  uint64_t first_marker_ = 0;
  uint64_t second_marker_ = 0;
  std::vector<FriendListCallback> callbacks_;
  std::vector<im::FriendInfo> friends_;
  uint32_t pages_ = 0;
  // Bumped by Reset and at the end of each download.
  uint64_t generation_ = 0;
  base::WeakPtrFactory<FriendListFetcher> weak_factory_{this};
};

#endif  // NEROVA_CORE_RELATIONSHIP_FRIEND_FRIEND_LIST_FETCHER_H_
