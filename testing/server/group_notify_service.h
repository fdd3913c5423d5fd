// GroupNotifyService: tells the members of a group what the group
// operations of GroupService changed, as the server does: group tips
// (sub type 20, stored in the group's history and pushed to its members)
// and group system notices (sub type 23, pushed to the users concerned):
//
//   create:  notice 6 (created) to the creator, 7 (invited) to the others
//   dismiss: notice 5 (dismissed) to every member but the owner
//   join:    tips 1 (joined) to the members
//   quit:    tips 2 (quit) to the remaining members
//   invite:  tips 1 to the members, notice 7 to each invitee
//   remove:  tips 3 (kicked) to the remaining members, notice 4 to each
//            removed member
//   modify:  tips 6 with the changed name, introduction, notification and
//            face URL to the members
//   owner:   tips 6 with the new owner's tiny ID to the members
//
// Audio/video chat rooms get none of these: their events go to the
// chat-room listener (GroupChatRoomNoticeService), if one is set. Tips name the operator and the
// members by tiny ID (the client converts them); a tip is sent by the
// operator, so the operator's own devices do not get it.
//
// Sets itself as GroupService's event listener; runs on the service's
// thread; every public method may be called from any thread. Destroy it
// after the service has stopped.
#ifndef NEROVA_TESTING_SERVER_GROUP_NOTIFY_SERVICE_H_
#define NEROVA_TESTING_SERVER_GROUP_NOTIFY_SERVICE_H_

#include <atomic>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "testing/server/group_service.h"
#include "testing/server/test_message.h"

namespace nerova::testing {

class MessagePushService;
class TestService;

class GroupNotifyService {
 public:
  static constexpr uint32_t kTipsSubType = 20;
  static constexpr uint32_t kSystemSubType = 23;

  GroupNotifyService(TestService* service, MessagePushService* pushes, GroupService* groups);
  GroupNotifyService(const GroupNotifyService&) = delete;
  GroupNotifyService& operator=(const GroupNotifyService&) = delete;
  ~GroupNotifyService();

  // The message bodies, for the service and for tests that send their own
  // (a forged tip, say). |targets| and the operator are tiny IDs.
  static std::string TipsBody(uint32_t type, uint64_t operator_tiny_id, const std::vector<uint64_t>& targets,
                              uint32_t member_count, const std::string& info_changes = {});
  static std::string SystemBody(uint32_t type, uint64_t operator_tiny_id);
  // Tips field 4: 1 name, 2 introduction, 3 notification, 4 face URL,
  // 5 owner tiny ID (0: none).
  static std::string InfoChanges(const std::string* name, const std::string* introduction,
                                 const std::string* notification, const std::string* face_url, uint64_t owner);

  // A notification message of |group_id| from |sender| (empty: the system)
  // carrying |body|; sequence left for the store to set.
  TestMessage Notice(const std::string& group_id, const std::string& group_type, const std::string& sender,
                     uint32_t sub_type, const std::string& body);
  // Stores and pushes a tips message to |members|; pushes a system notice to
  // |user_id|.
  void SendTips(const TestMessage& tips, const std::vector<std::string>& members);
  void SendSystem(const std::string& user_id, const TestMessage& notice);
  // Takes the events of audio/video chat rooms; set it before clients ask
  // (null: nobody is told of them).
  void SetChatRoomListener(std::function<void(const GroupServiceEvent&)> listener) {
    chat_room_listener_ = std::move(listener);
  }

 private:
  void OnEvent(const GroupServiceEvent& event);
  uint64_t TinyID(const std::string& user_id) const;
  std::vector<uint64_t> TinyIDs(const std::vector<std::string>& user_ids) const;

  TestService* const service_;
  MessagePushService* const pushes_;
  GroupService* const groups_;
  std::atomic<uint32_t> next_random_{1};
  std::function<void(const GroupServiceEvent&)> chat_room_listener_;
};

}  // namespace nerova::testing

#endif  // NEROVA_TESTING_SERVER_GROUP_NOTIFY_SERVICE_H_
