// FriendBlacklistLogic: the login user's blacklist: fetched from the server
// page by page ("Sns.BlackListGet_PB") and completed with friend records
// through the friend-information delegate; users are added to it and
// removed from it. Nothing is stored locally and no observer is called:
// changes reach the app through the server's notifications.
//
// One fetch runs at a time; a second caller is refused with 6015. Logic
// thread only. Owned by RelationshipManager; the delegate is the module's
// (not owned). A logout answers the running fetch 7009 "interrupted by
// logout" with an empty list.
#ifndef NEROVA_CORE_RELATIONSHIP_BLACKLIST_FRIEND_BLACKLIST_LOGIC_H_
#define NEROVA_CORE_RELATIONSHIP_BLACKLIST_FRIEND_BLACKLIST_LOGIC_H_

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "core/engine/module/module_callbacks.h"
#include "core/foundation/buffer/nq_copy_on_write_buffer.h"
#include "core/model/friend/friend_info.h"
#include "core/model/friend_request/friend_operation_result.h"
#include "platform/base/weak_ptr.h"

class FriendInfoDelegate;

class FriendBlacklistLogic {
 public:
  using BlackListCallback = ModuleCallback<const std::vector<im::FriendInfo>&>;
  using OperationsCallback = ModuleCallback<const std::vector<im::FriendOperationResult>&>;

  // A server that never ends the list is followed for at most this many
  // pages.
  static constexpr uint32_t kMaxPages = 1000;
  static constexpr int32_t kInterruptedCode = 7009;

  FriendBlacklistLogic();
  FriendBlacklistLogic(const FriendBlacklistLogic&) = delete;
  FriendBlacklistLogic& operator=(const FriendBlacklistLogic&) = delete;
  ~FriendBlacklistLogic();

  void SetDelegate(FriendInfoDelegate* delegate) { friend_info_delegate_ = delegate; }
  void GetBlackList(BlackListCallback callback);
  void AddToBlackList(const std::vector<std::string>& user_ids, OperationsCallback callback);
  void DeleteFromBlackList(const std::vector<std::string>& user_ids, OperationsCallback callback);

  void OnLogin() {}
  void OnLogout();

 private:
  void SendGetBlackListRequest(uint64_t first, uint64_t second);
  void HandleBlackListResponse(uint64_t generation, int32_t code, const std::string& message,
                               im::basic::NQCopyOnWriteBuffer body);
  void HandleBlackListUserIDs(uint64_t generation, const std::map<uint64_t, std::string>& user_ids);
  void HandleFriendsInfoResponse(uint64_t generation, int32_t code, const std::string& message,
                                 const std::vector<im::FriendInfo>& infos);
  void NotifyBlackListResult(int32_t code, const std::string& message);
  void Change(const char* command, const std::vector<std::string>& user_ids, OperationsCallback callback);
  void HandleIDConvertResponse(const char* command, OperationsCallback callback,
                               const std::map<std::string, uint64_t>& tiny_ids);
  static void HandleChangeResponse(std::map<uint64_t, std::string> users, OperationsCallback callback, int32_t code,
                                   const std::string& message, im::basic::NQCopyOnWriteBuffer body);

  FriendInfoDelegate* friend_info_delegate_ = nullptr;
  bool running_ = false;
  std::vector<uint64_t> tiny_ids_;
  std::vector<im::FriendInfo> entries_;
  BlackListCallback callback_;
  uint32_t pages_ = 0;
  // Bumped when a fetch ends or is dropped: answers of an older fetch are
  // ignored.
  uint64_t generation_ = 0;
  base::WeakPtrFactory<FriendBlacklistLogic> weak_factory_{this};
};

#endif  // NEROVA_CORE_RELATIONSHIP_BLACKLIST_FRIEND_BLACKLIST_LOGIC_H_
