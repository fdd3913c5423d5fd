// GroupChatRoomService: the test service's side of audio/video chat rooms
// (groups of type "AVChatRoom" in the message side's TestGroupTable). Their
// messages are not pushed (MessagePushService leaves them out): members
// fetch them by long polling. It answers:
//
//   "group_open_long_polling_svc.get_msg": the key names the user and the
//     room (LongPollingKey); a key of another user, or of a room the user is
//     not in (or that is gone), is answered 10010 "group not found". Else
//     the room's stored messages from the requested sequence on (at most
//     kPageSize, oldest first), the same key, the interval and the sequence
//     after the last message listed, and a fresh echo value in field 12.
//   "group_open_svc.get_online_member_num": members only; the member count.
//   "group_open_svc_extension.get_avchatroom_recent_join_member": members
//     only, with the room's recent-member key; the members from the page
//     start on, in pages of SetRecentPageSize (one page by default).
//   "group_open_avchatroom_svc.get_members": members only; every member.
//   "group_open_avchatroom_svc.modify_user_info": the owner only.
//
// The create and join answers of GroupService carry the keys made here.
// Handlers run on the service's thread; every public method may be called
// from any thread. Unregisters its handlers when destroyed.
#ifndef NEROVA_TESTING_SERVER_GROUP_CHATROOM_SERVICE_H_
#define NEROVA_TESTING_SERVER_GROUP_CHATROOM_SERVICE_H_

#include <atomic>
#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "testing/server/sso_answer.h"
#include "testing/server/sso_request.h"

namespace nerova::testing {

class GroupService;
class MessageService;
class TestService;

class GroupChatRoomService {
 public:
  static constexpr char kChatRoomType[] = "AVChatRoom";
  static constexpr char kLongPollCommand[] = "group_open_long_polling_svc.get_msg";
  static constexpr uint32_t kGroupNotFoundCode = 10010;
  static constexpr uint32_t kNotMemberCode = 10007;
  static constexpr uint32_t kPermissionCode = 10004;
  static constexpr uint32_t kBadRequestCode = 10003;
  static constexpr size_t kPageSize = 20;

  GroupChatRoomService(TestService* service, MessageService* messages, GroupService* groups);
  GroupChatRoomService(const GroupChatRoomService&) = delete;
  GroupChatRoomService& operator=(const GroupChatRoomService&) = delete;
  ~GroupChatRoomService();

  // The keys a create or join answer hands |user_id| for the room.
  static std::string LongPollingKey(const std::string& user_id, const std::string& group_id);
  static std::string RecentMemberKey(const std::string& group_id);

  // The interval (milliseconds) the poll answers ask for.
  void SetInterval(uint32_t interval) { interval_ = interval; }
  // The most members one recent-member page lists (0, the default: all).
  void SetRecentPageSize(uint32_t size) { recent_page_size_ = size; }
  // Recent-member pages never say they are the last (a broken server).
  void SetRecentPagesEndless(bool endless) { recent_pages_endless_ = endless; }
  // Requests of |command| answered so far.
  size_t Requests(const std::string& command) const;

  // "group_open_svc.get_online_member_num" for a chat room: its member count.
  SsoAnswer OnOnlineCount(const std::string& user, const std::string& body);

 private:
  using Answer = SsoAnswer (GroupChatRoomService::*)(const std::string& user, const std::string& body);

  void Register(const char* command, Answer answer);
  SsoAnswer OnPoll(const std::string& user, const std::string& body);
  SsoAnswer OnRecentMembers(const std::string& user, const std::string& body);
  SsoAnswer OnMembers(const std::string& user, const std::string& body);
  SsoAnswer OnMark(const std::string& user, const std::string& body);
  bool IsRoomMember(const std::string& group_id, const std::string& user) const;

  TestService* const service_;
  MessageService* const messages_;
  GroupService* const groups_;
  std::vector<std::string> commands_;
  std::atomic<uint32_t> interval_{1000};
  std::atomic<uint32_t> echo_{0};
  std::atomic<uint32_t> recent_page_size_{0};
  std::atomic<bool> recent_pages_endless_{false};
  mutable std::mutex mutex_;
  std::map<std::string, size_t> requests_;  // guarded by mutex_
};

}  // namespace nerova::testing

#endif  // NEROVA_TESTING_SERVER_GROUP_CHATROOM_SERVICE_H_
