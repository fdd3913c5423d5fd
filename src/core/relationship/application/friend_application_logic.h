// FriendApplicationLogic: the friend-application list: fetched from the
// server to its last page (callers that ask while a fetch runs share it),
// completed with the applicants' user IDs and face URLs; the list's read
// position reported; applications deleted. Nothing is stored locally.
//
// Logic thread only. Owned by RelationshipManager, which hands it its
// profile delegate as a plain pointer and takes it back before deleting
// it. Answers are bound to weak pointers. A logout answers the callers of
// a running fetch 7009 "interrupted by logout" with an empty list; its
// later answers are ignored.
#ifndef NEROVA_CORE_RELATIONSHIP_APPLICATION_FRIEND_APPLICATION_LOGIC_H_
#define NEROVA_CORE_RELATIONSHIP_APPLICATION_FRIEND_APPLICATION_LOGIC_H_

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "core/engine/module/module_callbacks.h"
#include "core/foundation/buffer/nq_copy_on_write_buffer.h"
#include "core/model/friend_request/friend_application.h"
#include "core/model/friend_request/friend_operation_result.h"
#include "core/model/user/user_info.h"
#include "platform/base/weak_ptr.h"

class UserInfoDelegate;

class FriendApplicationLogic {
 public:
  using ListCallback = ModuleCallback<uint64_t, const std::vector<im::FriendApplication>&>;
  using DeleteCallback = ModuleCallback<const std::vector<im::FriendOperationResult>&>;
  // Most pages one fetch follows: the server's continuation values must
  // not keep the fetch going for ever.
  static constexpr size_t kMaxPages = 1000;
  static constexpr int32_t kInterruptedCode = 7009;

  FriendApplicationLogic();
  FriendApplicationLogic(const FriendApplicationLogic&) = delete;
  FriendApplicationLogic& operator=(const FriendApplicationLogic&) = delete;
  ~FriendApplicationLogic();

  void SetDelegate(UserInfoDelegate* delegate) { user_info_delegate_ = delegate; }
  void OnLogin() {}
  // Ends a running fetch without answering its callers.
  void OnLogout();

  void GetFriendApplicationList(ListCallback callback);
  // |read_time| 0: the server time in whole seconds plus one.
  void SetFriendApplicationListRead(uint64_t read_time, ModuleCallback<> callback);
  void DeleteFriendApplication(const std::set<std::string>& user_ids, int32_t type, DeleteCallback callback);

 private:
  void SendGetApplicationListRequest(uint64_t first, uint64_t second);
  void HandleGetApplicationListResponse(uint64_t generation, int32_t code, const std::string& message,
                                        im::basic::NQCopyOnWriteBuffer body);
  void ConvertApplicationTinyIDs();
  void GetUsersInfo(uint64_t generation, const std::map<uint64_t, std::string>& user_ids);
  void HandleGetUsersInfoResponse(uint64_t generation, int32_t code, const std::string& message,
                                  const std::vector<im::UserInfo>& infos);
  void NotifyApplicationListResult(int32_t code, const std::string& message);
  void HandleIDConvertForDeleteApplication(int32_t type, DeleteCallback callback,
                                           const std::map<std::string, uint64_t>& tiny_ids);

  UserInfoDelegate* user_info_delegate_ = nullptr;
  bool running_ = false;
  uint64_t unread_count_ = 0;
  std::vector<im::FriendApplication> applications_;
  std::vector<ListCallback> callbacks_;
  size_t pages_ = 0;
  // Grows at logout: answers of an abandoned fetch are dropped.
  uint64_t generation_ = 0;
  base::WeakPtrFactory<FriendApplicationLogic> weak_factory_{this};
};

#endif  // NEROVA_CORE_RELATIONSHIP_APPLICATION_FRIEND_APPLICATION_LOGIC_H_
