// RecentContactService: the test service's side of the conversation list
// commands. It keeps each user's server conversation list in step with the
// messages the MessageService has stored (a C2C message makes or refreshes
// the conversation with the peer for both users; a group the user was put
// into lists the group's latest message) and answers:
//
//   "Recentcontact.PageGet_PB": the conversations changed after the
//     request's time stamp, page by page (kPageSize by default) by index;
//     once they are done, every pinned conversation, page by page by the
//     pin index; the last page carries field 3 = 1 and the new time stamp
//     (the list's change counter).
//   "Recentcontact.Top_PB": pins or unpins one conversation.
//   "Recentcontact.BatchDelete_PB": deletes conversations from the list
//     (a later message brings one back); one result per item.
//   "Recentcontact.MarkContact_PB": sets or clears marks, or sets custom
//     data; one result per item.
//
//   "Recentcontact.CreateContactGroup_PB", "Recentcontact.DelContactGroup_PB",
//   "Recentcontact.UpdateContactGroup_PB" (rename, add and remove): the
//     user's conversation groups and their members, one result per item.
//   "Recentcontact.SetCustomData_PB", "Recentcontact.GetCustomData_PB": the
//     user's conversation-group order data.
//
// Each change a request made is told to the user's other devices (every
// device but the one that asked) as a conversation notice through the
// notice sink (recent_contact_service_notices.cc), a C2C message of
// sub-type 55 whose content is {1 kind, ...}: 1 deleted {2 {1 item...}},
// 2 pinned or 3 unpinned {3 {1 item}}, 4 marked {4 {1 {1 item, 2 1 mark |
// 2 custom data, 3 mark, 4 custom data}}}, 5 group created {5 {1 {1 {1
// name, 2 ID}, 2 item...}}}, 6 group deleted {6 {1 {1 name, 2 ID}}}, 7
// group renamed {7 {1 1, 2 {1 1, 2 new name, 3 old name, 4 ID}}} or its
// members changed {7 {1 1, 2 {1 2, 3 name, 4 ID, 5 {1 item, 2 1 added |
// 2 removed}...}}}, 8 order data {8 {1 text}}. An item is {1 type, 2 peer's
// tiny ID (C2C), 3 group ID (group)}; refused items are left out.
//
// RefuseItem makes the per-item operations answer a code for that
// conversation and leave it unchanged; type 0 with a group name refuses
// the deletion of that conversation group.
//
// Pinned conversations are never among the normal pages. Every request
// body is kept (requests()) so that tests can check the bytes the client
// sent. A body that does not parse is answered with result code 1.
//
//   nerova::testing::RecentContactService contacts(&service, messages.get());
//   contacts.JoinGroup("alice", "group1", "Public");
//   contacts.SetPinned("alice", 1, "bob", true);
//
// Handlers run on the service's thread; every public method may be called
// from any thread. Unregisters its handlers when destroyed.
#ifndef NEROVA_TESTING_SERVER_RECENT_CONTACT_SERVICE_H_
#define NEROVA_TESTING_SERVER_RECENT_CONTACT_SERVICE_H_

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "testing/server/pb_wire_reader.h"
#include "testing/server/pb_wire_writer.h"
#include "testing/server/sso_request.h"
#include "testing/server/test_message.h"

namespace nerova::testing {

class MessageService;
class TestMessageStore;
class TestService;

class RecentContactService {
 public:
  static constexpr char kPageGetCommand[] = "Recentcontact.PageGet_PB";
  static constexpr char kTopCommand[] = "Recentcontact.Top_PB";
  static constexpr char kBatchDeleteCommand[] = "Recentcontact.BatchDelete_PB";
  static constexpr char kMarkCommand[] = "Recentcontact.MarkContact_PB";
  static constexpr char kCreateGroupCommand[] = "Recentcontact.CreateContactGroup_PB";
  static constexpr char kDeleteGroupCommand[] = "Recentcontact.DelContactGroup_PB";
  static constexpr char kUpdateGroupCommand[] = "Recentcontact.UpdateContactGroup_PB";
  static constexpr char kSetOrderDataCommand[] = "Recentcontact.SetCustomData_PB";
  static constexpr char kGetOrderDataCommand[] = "Recentcontact.GetCustomData_PB";
  static constexpr uint32_t kNoSuchGroupCode = 51001;
  static constexpr uint32_t kBadRequestCode = 1;

  // One conversation of a user's server list.
  struct Entry {
    uint32_t type = 1;  // 1 C2C, 2 group
    std::string peer;   // peer user ID or group ID
    std::string group_type;
    bool pinned = false;
    uint64_t mark = 0;
    std::string custom_data;
    std::set<uint64_t> group_ids;
    uint64_t read_sequence = 0;
    std::optional<TestMessage> last_message;
    // The list's change counter when this entry last changed.
    uint64_t version = 0;
    // Deleted from the list until a newer message arrives.
    bool deleted = false;
  };

  RecentContactService(TestService* service, MessageService* messages);
  RecentContactService(const RecentContactService&) = delete;
  RecentContactService& operator=(const RecentContactService&) = delete;
  ~RecentContactService();

  void SetPageSize(size_t page_size);
  // Lists the group in |user_id|'s conversations.
  void JoinGroup(const std::string& user_id, const std::string& group_id, const std::string& group_type);
  // |type| 1 C2C (|peer| a user ID), 2 group. Creates the entry when absent.
  void SetPinned(const std::string& user_id, uint32_t type, const std::string& peer, bool pinned);
  void SetConversationGroups(const std::string& user_id, const std::map<uint64_t, std::string>& groups);
  // Moves the user's read sequence of a group (never back).
  void SetReadSequence(const std::string& user_id, const std::string& group_id, uint64_t sequence);
  // The sequence up to which |user_id| has read the group: the reported one,
  // or the user's own latest message there when later (sending to a group
  // reads it up to one's own message, as a real server keeps it).
  uint64_t GroupReadSequence(const std::string& user_id, const std::string& group_id) const;
  // The world's stored messages, which also keep the C2C read positions.
  TestMessageStore& store();
  // Sets mark, custom data and groups of a conversation as another device
  // of the user would; creates the entry when absent.
  void SetMarkData(const std::string& user_id, uint32_t type, const std::string& peer, uint64_t mark,
                   const std::string& custom_data, const std::set<uint64_t>& group_ids);
  std::string OrderData(const std::string& user_id) const;
  // The user's list after bringing it in step with the stored messages.
  std::vector<Entry> List(const std::string& user_id);
  // Per-item operations on this conversation answer |code| and change
  // nothing.
  void RefuseItem(const std::string& user_id, uint32_t type, const std::string& peer, uint32_t code);
  // Page requests received (bodies), in order.
  std::vector<std::string> requests() const;
  // Bodies received for |command|, in order.
  std::vector<std::string> requests(const std::string& command) const;

  // Receives each conversation notice: the user, the connection that asked
  // (0: none; the notice skips it) and the content. Set once, before
  // requests arrive; called on the service's thread outside the lock.
  using NoticeSink =
      std::function<void(const std::string& user_id, uint64_t except_connection, const std::string& content)>;
  void SetNoticeSink(NoticeSink sink) { notice_sink_ = std::move(sink); }
  // The notice contents (|items| are encoded items, see ItemContent).
  static std::string ItemContent(uint32_t type, uint64_t tiny_id, const std::string& group_id);
  static std::string ListContent(uint32_t kind, const std::vector<std::string>& items);
  static std::string MarkContent(const std::string& item, uint64_t flags, uint64_t mark, const std::string& custom);
  static std::string GroupCreatedContent(const std::string& name, uint64_t id, const std::vector<std::string>& items);
  static std::string GroupDeletedContent(const std::string& name, uint64_t id);
  static std::string GroupRenamedContent(const std::string& old_name, const std::string& new_name, uint64_t id);
  // |changes|: each item with 1 added or 2 removed.
  static std::string GroupMembersContent(const std::string& name, uint64_t id,
                                         const std::vector<std::pair<std::string, uint64_t>>& changes);
  static std::string OrderDataContent(const std::string& text);

  std::string AnswerPageGet(const std::string& user_id, const std::string& body);
  std::string AnswerTop(const std::string& user_id, const std::string& body);
  std::string AnswerBatchDelete(const std::string& user_id, const std::string& body);
  std::string AnswerMark(const std::string& user_id, const std::string& body);
  std::string AnswerCreateGroup(const std::string& user_id, const std::string& body);
  std::string AnswerDeleteGroup(const std::string& user_id, const std::string& body);
  std::string AnswerUpdateGroup(const std::string& user_id, const std::string& body);
  std::string AnswerSetOrderData(const std::string& user_id, const std::string& body);
  std::string AnswerGetOrderData(const std::string& user_id, const std::string& body);
  // The user's conversation groups (ID -> name).
  std::map<uint64_t, std::string> Groups(const std::string& user_id) const;

 private:
  struct UserList {
    std::map<std::pair<uint32_t, std::string>, Entry> entries;
    std::map<uint64_t, std::string> groups;
    std::string order_data;
  };

  // The rename form of "Recentcontact.UpdateContactGroup_PB". Requires
  // mutex_.
  std::string AnswerRenameGroup(const std::string& user_id, const PbWireReader& update);

  // Brings the user's list in step with the stored messages. Requires mutex_.
  void Refresh(const std::string& user_id);
  Entry& EntryOf(const std::string& user_id, uint32_t type, const std::string& peer);
  std::string EncodeItem(const std::string& user_id, const Entry& entry) const;
  // The group's read sequence of |user_id| from the |reported| one.
  uint64_t ReadUpTo(const std::string& user_id, const std::string& group_id, uint64_t reported) const;
  std::string UserOf(const SsoRequest& request) const;
  void Register(const char* command,
                std::string (RecentContactService::*answer)(const std::string&, const std::string&));
  // The peer of a wire item (type 1: the user ID of its tiny ID).
  std::string PeerOf(uint32_t type, uint64_t tiny_id, const std::string& group_id) const;
  uint32_t RefusalOf(const std::string& user_id, uint32_t type, const std::string& peer) const;
  // Keeps |content| to be told to |user_id|'s other devices once the
  // request is answered. Requires mutex_.
  void QueueNotice(const std::string& user_id, std::string content);
  // Sends the queued notices; |connection| asked for them.
  void SendNotices(uint64_t connection);
  // The notice item of a wire item {1 type, 2 tiny ID, 3 group ID}.
  std::string ItemOf(const PbWireReader& item) const;
  // Applies one member change and writes its result entry {item_field,
  // code_field, text_field} into |out|; its code. Requires mutex_.
  uint32_t ApplyMember(const std::string& user_id, const PbWireReader& item, uint64_t group_id, bool add,
                   uint32_t item_field, uint32_t code_field, uint32_t text_field, PbWireWriter* out);

  TestService* service_;
  MessageService* messages_;
  mutable std::mutex mutex_;
  size_t page_size_ = 100;                      // guarded by mutex_
  uint64_t version_ = 0;                        // guarded by mutex_
  uint64_t next_group_id_ = 100;                // guarded by mutex_
  std::map<std::string, UserList> lists_;       // guarded by mutex_
  std::vector<std::string> requests_;           // guarded by mutex_
  std::map<std::string, std::vector<std::string>> requests_by_command_;  // guarded by mutex_
  std::map<std::pair<std::string, std::pair<uint32_t, std::string>>, uint32_t> refusals_;  // guarded by mutex_
  std::vector<std::pair<std::string, std::string>> queued_notices_;  // guarded by mutex_
  NoticeSink notice_sink_;
};

}  // namespace nerova::testing

#endif  // NEROVA_TESTING_SERVER_RECENT_CONTACT_SERVICE_H_
