// GroupChatRoomNoticeService: tells the members of an audio/video chat room
// what the group operations of GroupService changed in it. A chat room's
// messages reach its members by long polling only, so its tips (sub type
// 20) are stored in the room's history, where each member's next poll
// (GroupChatRoomService) finds them, and are pushed to nobody:
//
//   join:    tips 1 (joined) naming the newcomers
//   quit:    tips 2 (quit)
//   remove:  tips 3 (kicked) naming the removed members
//   modify:  tips 6 with the changed name, introduction, notification and
//            face URL
//   owner:   tips 6 with the new owner's tiny ID
//
// Join, quit and kick tips carry the member count (field 8) and the room's
// online member count with its expiry (field 10), as every member of a test
// room counts as online. The members who leave a room lose its long poll
// at once (its answer becomes "group not found"), so those removed, and
// every member of a dismissed room, get the group system notice (sub type
// 23: 4 kicked, 5 dismissed) by push instead, as for other groups.
//
// GroupNotifyService hands it the chat-room events (SetChatRoomListener).
// Runs on the service's thread; stateless beyond its collaborators.
#ifndef NEROVA_TESTING_SERVER_GROUP_CHATROOM_NOTICE_SERVICE_H_
#define NEROVA_TESTING_SERVER_GROUP_CHATROOM_NOTICE_SERVICE_H_

#include <cstdint>
#include <string>
#include <vector>

#include "testing/server/group_service.h"

namespace nerova::testing {

class GroupNotifyService;
class MessageService;
class TestService;

class GroupChatRoomNoticeService {
 public:
  // Seconds the online count of a tip stays valid.
  static constexpr uint32_t kOnlineCountExpiry = 60;

  GroupChatRoomNoticeService(TestService* service, MessageService* messages, GroupNotifyService* notices);
  GroupChatRoomNoticeService(const GroupChatRoomNoticeService&) = delete;
  GroupChatRoomNoticeService& operator=(const GroupChatRoomNoticeService&) = delete;

  // The tips content of a chat room (field 2 of the message body):
  // |targets| and the operator are tiny IDs; |info_changes| is field 4
  // (empty: none).
  static std::string TipsBody(uint32_t type, uint64_t operator_tiny_id, const std::vector<uint64_t>& targets,
                              uint32_t member_count, uint32_t online_count, const std::string& info_changes);

  // One chat-room event of GroupService.
  void OnEvent(const GroupServiceEvent& event);

 private:
  uint64_t TinyID(const std::string& user_id) const;
  void StoreTips(const GroupServiceEvent& event, uint32_t type, const std::vector<std::string>& targets,
                 const std::string& info_changes);

  TestService* const service_;
  MessageService* const messages_;
  GroupNotifyService* const notices_;
};

}  // namespace nerova::testing

#endif  // NEROVA_TESTING_SERVER_GROUP_CHATROOM_NOTICE_SERVICE_H_
