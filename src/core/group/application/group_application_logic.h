// GroupApplicationLogic: the group applications that concern the login
// user (join requests to groups it manages, invitations to it, invitations
// waiting for its approval): listing them, marking the list read, and
// accepting or refusing one.
//
// Listing and marking read ask the group service and the community service
// at once and answer once both have answered; each allows one run at a
// time (a second call meanwhile gets 6015). Listing fetches every page of
// both services, fills the user IDs through IDConvertor and the nicknames
// and faces through the brief user-information provider. Accepting and
// refusing go to the service of the application's group.
//
// Owned by the group manager for the life of the engine; logic thread
// only. Answers are bound to weak pointers. No login or logout step.
#ifndef NEROVA_CORE_GROUP_APPLICATION_GROUP_APPLICATION_LOGIC_H_
#define NEROVA_CORE_GROUP_APPLICATION_GROUP_APPLICATION_LOGIC_H_

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "core/engine/module/module_callbacks.h"
#include "core/engine/provider/brief_user_info_provider.h"
#include "core/foundation/buffer/nq_copy_on_write_buffer.h"
#include "core/group/application/group_application_codec.h"
#include "core/model/group_result/group_application.h"
#include "platform/base/weak_ptr.h"

class GroupApplicationLogic {
 public:
  using Applications = std::vector<im::GroupApplication>;
  using ListCallback = ModuleCallback<uint64_t, uint64_t, const Applications&>;

  static constexpr int32_t kRunningCode = 6015;
  static constexpr int32_t kInvalidParamsCode = 6017;
  static constexpr int32_t kInternalCode = 7012;
  // Kind 1's code that still counts as success.
  static constexpr int32_t kCommunityUnavailableCode = 11000;
  // The most pages one service may answer for one listing.
  static constexpr int kMaxPages = 100;

  GroupApplicationLogic();
  GroupApplicationLogic(const GroupApplicationLogic&) = delete;
  GroupApplicationLogic& operator=(const GroupApplicationLogic&) = delete;
  ~GroupApplicationLogic();

  // Not owned; may be null.
  void SetBriefUserInfoProvider(BriefUserInfoProvider* provider) { provider_ = provider; }

  // (code, message, server value, unread count, applications).
  void GetGroupApplicationList(ListCallback callback);
  // |timestamp| in seconds; 0: the server's time now.
  void SetGroupApplicationListRead(uint64_t timestamp, ModuleCallback<> callback);
  // |application| came from the list, with response_type (1 agree, 2
  // refuse) and response_message set by the caller.
  void ResponseGroupApplication(const im::GroupApplication& application, ModuleCallback<> callback);

 private:
  using Body = im::basic::NQCopyOnWriteBuffer;
  static constexpr int kKinds = 2;

  struct ListBlock {
    bool done = false;
    int32_t code = 0;
    std::string message;
    uint64_t unread_count = 0;
    uint64_t server_value = 0;
    int pages = 0;
    Applications applications;
  };
  struct ReadBlock {
    bool done = false;
    int32_t code = 0;
    std::string message;
  };

  static const char* Prefix(int kind) { return kind == 0 ? "group_open_svc." : "million_group_open_svc."; }
  // Kind 0's code if not 0, else kind 1's (its 11000 counts as success).
  static int32_t Outcome(int32_t first, int32_t second);

  void SendListPage(int kind, uint64_t start_sequence);
  void HandleGroupApplicationListResponse(int kind, int32_t code, const std::string& message, Body body);
  void HandleTinyIDConvertResponse(int kind, const std::map<uint64_t, std::string>& user_ids);
  void GetUsersInfo(int kind);
  void HandleGetUsersInfoResponse(int kind, int32_t code, const std::string& message, const BriefUserInfoMap& infos);
  void NotifyGetApplicationListResult(int kind, int32_t code, const std::string& message);

  void HandleSetGroupApplicationListReadResponse(int kind, int32_t code, const std::string& message, Body body);
  void RecordRead(int kind, int32_t code, const std::string& message);

  void SendGroupApplicationHandledRequest(im::GroupApplication application, ModuleCallback<> callback,
                                          const std::map<std::string, uint64_t>& tiny_ids);
  void HandleGroupApplicationHandledResponse(int32_t type, ModuleCallback<> callback, int32_t code,
                                             const std::string& message, Body body);

  BriefUserInfoProvider* provider_ = nullptr;
  ListCallback list_callback_;
  bool list_running_ = false;
  ListBlock list_blocks_[kKinds];
  ModuleCallback<> read_callback_;
  bool read_running_ = false;
  ReadBlock read_blocks_[kKinds];
  GroupApplicationCodec codec_;
  base::WeakPtrFactory<GroupApplicationLogic> weak_factory_{this};
};

#endif  // NEROVA_CORE_GROUP_APPLICATION_GROUP_APPLICATION_LOGIC_H_
