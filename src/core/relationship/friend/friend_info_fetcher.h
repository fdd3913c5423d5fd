// FriendInfoFetcher: downloads the friend information of given users
// ("Sns.FriendGetSpecified_PB"), at most 100 users a request, one request
// after the other, and completes the profiles of users who are not in the
// user's friend list through the user-profile delegate.
//
// Logic thread only. Owned by FriendInfoLogic; the delegate is the
// module's (not owned). Reset (logout) answers every pending request 7009
// "interrupted by logout" with an empty list; their later answers are
// ignored.
#ifndef NEROVA_CORE_RELATIONSHIP_FRIEND_FRIEND_INFO_FETCHER_H_
#define NEROVA_CORE_RELATIONSHIP_FRIEND_FRIEND_INFO_FETCHER_H_

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "core/foundation/buffer/nq_copy_on_write_buffer.h"
#include "core/model/friend/friend_info.h"
#include "core/model/friend/friend_info_get_result.h"
#include "core/model/user/user_info.h"
#include "core/relationship/wire/friend_info_codec.h"
#include "platform/base/callback.h"
#include "platform/base/weak_ptr.h"

class UserInfoDelegate;

class FriendInfoFetcher {
 public:
  using FriendsInfoCallback = base::OnceCallback<void(int32_t code, const std::string& message,
                                                      const std::vector<im::FriendInfoGetResult>& results)>;

  static constexpr size_t kUsersPerRequest = 100;
  static constexpr int32_t kInterruptedCode = 7009;

  FriendInfoFetcher();
  FriendInfoFetcher(const FriendInfoFetcher&) = delete;
  FriendInfoFetcher& operator=(const FriendInfoFetcher&) = delete;
  ~FriendInfoFetcher();

  void SetUserInfoDelegate(UserInfoDelegate* delegate) { user_info_delegate_ = delegate; }
  void GetFriendsInfo(const std::vector<std::string>& user_ids, FriendsInfoCallback callback);
  void Reset();

 private:
  struct Request {
    std::vector<std::string> user_ids;
    std::vector<im::FriendInfo> to_ask;
    std::vector<im::FriendInfoGetResult> results;
    FriendsInfoCallback callback;
    FriendInfoCodec::Batch batch;
  };

  void OnTinyIDs(uint32_t number, const std::map<std::string, uint64_t>& tiny_ids);
  void SendBatch(uint32_t number);
  void HandleFriendsInfoResponse(uint32_t number, int32_t code, const std::string& message,
                                 im::basic::NQCopyOnWriteBuffer body);
  void RequestFriendBasicInfo(uint32_t number);
  void OnProfiles(uint32_t number, int32_t code, const std::string& message, const std::vector<im::UserInfo>& infos);
  void Answer(uint32_t number, int32_t code, const std::string& message);

  UserInfoDelegate* user_info_delegate_ = nullptr;
  uint32_t request_counter_ = 0;
  std::map<uint32_t, std::unique_ptr<Request>> requests_;
  base::WeakPtrFactory<FriendInfoFetcher> weak_factory_{this};
};

#endif  // NEROVA_CORE_RELATIONSHIP_FRIEND_FRIEND_INFO_FETCHER_H_
