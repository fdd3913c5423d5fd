// MessageWorld: the message side of a LoginWorld: the message commands
// (MessageService), the pushes of what is sent to who is online
// (MessagePushService), the server conversation lists that follow the
// messages (RecentContactService) and the read positions and marks on them
// (ReadStateService), on the world's service. nerova-testserver runs one
// beside its LoginWorld, and so does a test's InProcessServiceHost, so that
// clients in child processes send and receive through the same world
// whichever form the service takes. Its line commands are
// MessageWorldCommands.
//
// Every method may be called from any thread (the parts are thread-safe).
// Destroy it after the world's service has stopped (LoginWorld::Stop).
#ifndef NEROVA_TESTING_SERVER_MESSAGE_WORLD_H_
#define NEROVA_TESTING_SERVER_MESSAGE_WORLD_H_

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

#include "testing/server/delete_service.h"
#include "testing/server/extension_service.h"
#include "testing/server/group_attr_service.h"
#include "testing/server/group_chatroom_notice_service.h"
#include "testing/server/group_chatroom_service.h"
#include "testing/server/group_notify_service.h"
#include "testing/server/group_member_service.h"
#include "testing/server/group_service.h"
#include "testing/server/group_topic_service.h"
#include "testing/server/login_world.h"
#include "testing/server/message_push_service.h"
#include "testing/server/message_service.h"
#include "testing/server/modify_service.h"
#include "testing/server/offline_push_service.h"
#include "testing/server/reaction_service.h"
#include "testing/server/read_state_service.h"
#include "testing/server/recent_contact_service.h"
#include "testing/server/receipt_service.h"
#include "testing/server/relationship_service.h"
#include "testing/server/revoke_service.h"
#include "testing/server/search_service.h"
#include "testing/server/translate_service.h"
#include "testing/server/test_message.h"

namespace nerova::testing {

class MessageWorld {
 public:
  explicit MessageWorld(LoginWorld* world);
  MessageWorld(const MessageWorld&) = delete;
  MessageWorld& operator=(const MessageWorld&) = delete;

  LoginWorld& world() { return *world_; }
  MessageService& messages() { return messages_; }
  MessagePushService& pushes() { return pushes_; }
  RecentContactService& contacts() { return contacts_; }
  RevokeService& revokes() { return revokes_; }
  ReceiptService& receipts() { return receipts_; }
  TranslateService& translations() { return translations_; }
  DeleteService& deletes() { return deletes_; }
  ModifyService& modifies() { return modifies_; }
  SearchService& searches() { return searches_; }
  ExtensionService& extensions() { return extensions_; }
  ReactionService& reactions() { return reactions_; }
  RelationshipService& relationships() { return relationships_; }
  GroupService& group_operations() { return group_operations_; }
  GroupTopicService& group_topics() { return group_topics_; }
  GroupAttrService& group_attrs() { return group_attrs_; }
  GroupChatRoomService& chat_rooms() { return chat_rooms_; }
  GroupNotifyService& group_notices() { return group_notices_; }
  GroupChatRoomNoticeService& chat_room_notices() { return chat_room_notices_; }
  OfflinePushService& offline_push() { return offline_push_; }
  GroupMemberService& group_members() { return group_members_; }
  ReadStateService& read_states() { return read_states_; }

  // A group of |type| with |members| (replacing one of the same ID), named
  // by its ID unless it has a name already; each member has it in the
  // conversation list.
  void AddGroup(const std::string& group_id, const std::string& type, const std::vector<std::string>& members);

  // A C2C message from |from| to |to| as the service would store it (IDs,
  // app, the service's time, a fresh sequence and random), with |text| as
  // its body and |sub_type|. False when a user is unknown.
  bool MakeC2C(const std::string& from, const std::string& to, uint32_t sub_type, const std::string& text,
               TestMessage* message);
  // A text from |from| to the group |group_id| as the service would store
  // it before its sequence is given (IDs, app, the group's type, the
  // service's time, a fresh random). False when the user or the group is
  // unknown, or the user is not a member.
  bool MakeGroup(const std::string& from, const std::string& group_id, const std::string& text,
                 TestMessage* message);

 private:
  LoginWorld* const world_;
  MessageService messages_;
  MessagePushService pushes_;
  RecentContactService contacts_;
  RevokeService revokes_;
  ReceiptService receipts_;
  TranslateService translations_;
  DeleteService deletes_;
  ModifyService modifies_;
  SearchService searches_;
  ExtensionService extensions_;
  ReactionService reactions_;
  RelationshipService relationships_;
  GroupService group_operations_;
  GroupTopicService group_topics_;
  GroupAttrService group_attrs_;
  GroupChatRoomService chat_rooms_;
  GroupNotifyService group_notices_;
  GroupChatRoomNoticeService chat_room_notices_;
  OfflinePushService offline_push_;
  GroupMemberService group_members_;
  ReadStateService read_states_;
  std::atomic<uint32_t> next_counter_{0};
};

}  // namespace nerova::testing

#endif  // NEROVA_TESTING_SERVER_MESSAGE_WORLD_H_
