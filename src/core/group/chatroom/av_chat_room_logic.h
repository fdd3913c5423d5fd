// AVChatRoomLogic: the state of the audio/video chat rooms ("AVChatRoom")
// the login user has joined and their member operations: the recent-member
// list (newest joiners with the owner, fetched at most once per interval),
// members' records from it, the online member count with a short cache,
// member-list pages, kicking or banning for a time, and marking members.
//
// Owned by the group manager, which registers a room when a join or create
// answer carries a recent-member key, forgets it when the user leaves, and
// routes the member operations of chat rooms here. Every completion runs
// exactly once, also for answers that arrive after the room was forgotten
// or the user logged out. Logic thread only.
#ifndef NEROVA_CORE_GROUP_CHATROOM_AV_CHAT_ROOM_LOGIC_H_
#define NEROVA_CORE_GROUP_CHATROOM_AV_CHAT_ROOM_LOGIC_H_

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "core/engine/module/module_callbacks.h"
#include "core/group/chatroom/av_chat_room_codec.h"
#include "core/group/chatroom/av_chat_room_info.h"
#include "core/model/group/group_member_info.h"
#include "core/model/group_change/group_member_info_modify_param.h"
#include "core/model/group_result/group_member_operation_result.h"
#include "platform/base/weak_ptr.h"

class AVChatRoomDelegate;
class BriefUserInfoProvider;

class AVChatRoomLogic {
 public:
  using MemberListCallback = ModuleCallback<uint64_t, const std::vector<im::GroupMemberInfo>&>;
  using MembersCallback = ModuleCallback<const std::vector<im::GroupMemberInfo>&>;
  using CountCallback = ModuleCallback<uint32_t>;
  using ResultsCallback = ModuleCallback<const std::vector<im::GroupMemberOperationResult>&>;
  using Body = im::basic::NQCopyOnWriteBuffer;

  static constexpr int32_t kConfigChangedEvent = 10023;
  // The most recent-member pages one request follows: a server that never
  // marks a last page must not keep the client asking.
  static constexpr uint32_t kMaxRecentMemberPages = 100;

  // Process-wide settings shared by every room; logout keeps them.
  struct Settings {
    uint32_t recent_member_request_interval = 30;  // seconds
    uint32_t recent_member_update_interval = 500;  // milliseconds
    size_t recent_member_count_max = 30;
    uint32_t online_member_count_cache_time = 60;  // seconds
  };
  static Settings& settings();

  AVChatRoomLogic();
  AVChatRoomLogic(const AVChatRoomLogic&) = delete;
  AVChatRoomLogic& operator=(const AVChatRoomLogic&) = delete;
  ~AVChatRoomLogic();

  void SetDelegate(AVChatRoomDelegate* delegate) { delegate_ = delegate; }
  void SetBriefUserInfoProvider(BriefUserInfoProvider* provider) { brief_user_info_provider_ = provider; }

  void OnLogin();
  void OnLogout();

  void AddAVChatRoomInfo(const std::string& group_id, const std::string& long_polling_key,
                         const std::string& recent_member_key);
  void DeleteAVChatRoomInfo(const std::string& group_id);
  void AddRecentMember(const std::string& group_id, const std::vector<im::GroupMemberInfo>& members);
  void DeleteRecentMember(const std::string& group_id, const std::vector<im::GroupMemberInfo>& members);
  // Filter: 1 all, 2 the owner, 3 administrators (refused), 4 ordinary members.
  void GetRecentMemberList(const std::string& group_id, uint32_t filter, MemberListCallback callback);
  void GetRecentMembersInfo(const std::string& group_id, const std::vector<std::string>& user_ids,
                            MembersCallback callback);
  bool GetRecentMemberKey(const std::string& group_id, std::string* key) const;
  void GetOnlineMemberCount(const std::string& group_id, CountCallback callback);
  void SetOnlineMemberCount(const std::string& group_id, uint32_t count);
  void UpdateRecentMemberShutupTime(const im::GroupMemberInfoModifyParam& param);
  void GetGroupMemberList(const std::string& group_id, uint64_t next_sequence, uint32_t filter,
                          MemberListCallback callback);
  void BanGroupMembers(const std::string& group_id, const std::vector<std::string>& user_ids,
                       const std::string& message, uint32_t duration, ResultsCallback callback);
  void MarkGroupMemberList(const std::string& group_id, const std::vector<std::string>& user_ids, uint32_t mark_type,
                           bool enable, ModuleCallback<> callback);

  // For tests.
  const AVChatRoomInfo* FindRoom(const std::string& group_id) const;

 private:
  void LoadConfig();
  void InternalGetGroupOwnerMemberInfo(int32_t code, const std::string& message, const im::GroupMemberInfo& owner);
  std::vector<im::GroupMemberInfo> AnswerFromList(const AVChatRoomInfo& room, uint32_t filter) const;
  void SendRecentMemberRequest(const std::string& group_id, const std::string& key, uint32_t page_start,
                               uint32_t pages, uint32_t filter, MemberListCallback callback);
  void HandleRecentMemberListResponse(std::string group_id, std::string key, uint32_t pages, uint32_t filter,
                                      MemberListCallback callback, int32_t code, const std::string& message,
                                      Body body);
  void HandleIDConvertResponse(std::string group_id, uint32_t filter, MemberListCallback callback,
                               const std::map<uint64_t, std::string>& user_ids);
  void HandleOnlineMemberCountResponse(std::string group_id, CountCallback callback, int32_t code,
                                       const std::string& message, Body body);
  void SendGroupMemberListRequest(const std::string& group_id, uint64_t next_sequence, uint32_t filter,
                                  MemberListCallback callback);
  void HandleGroupMemberListResponse(std::string group_id, MemberListCallback callback, int32_t code,
                                     const std::string& message, Body body);
  void HandleIDConvertResponseForMemberList(std::vector<im::GroupMemberInfo> members, uint64_t next_sequence,
                                            MemberListCallback callback,
                                            const std::map<uint64_t, std::string>& user_ids);
  void HandleBanIDConvertResponse(std::string group_id, std::vector<std::string> user_ids, std::string message,
                                  uint32_t duration, ResultsCallback callback,
                                  const std::map<std::string, uint64_t>& tiny_ids);
  void HandleBanMembersResponse(std::vector<im::GroupMemberOperationResult> results, ResultsCallback callback,
                                int32_t code, const std::string& message, Body body);
  void HandleUserIDConvertResponse(std::string group_id, std::set<std::string> user_ids, uint32_t mark_type,
                                   bool enable, ModuleCallback<> callback,
                                   const std::map<std::string, uint64_t>& tiny_ids);
  void SendMarkGroupMemberListRequest(const std::string& group_id, std::vector<AVChatRoomCodec::MarkItem> items,
                                      bool enable, ModuleCallback<> callback);
  void HandleMarkGroupMemberListResponse(ModuleCallback<> callback, int32_t code, const std::string& message,
                                         Body body);

  AVChatRoomDelegate* delegate_ = nullptr;
  BriefUserInfoProvider* brief_user_info_provider_ = nullptr;
  AVChatRoomCodec codec_;
  std::map<std::string, AVChatRoomInfo> rooms_;
  bool listening_ = false;
  base::WeakPtrFactory<AVChatRoomLogic> weak_factory_{this};
};

#endif  // NEROVA_CORE_GROUP_CHATROOM_AV_CHAT_ROOM_LOGIC_H_
