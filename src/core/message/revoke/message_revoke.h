// MessageRevoke: withdraws sent messages on the server, marks revoked
// messages in local storage, applies the revoke notifies the server pushes
// (sub type 95 of event 10003), catches up on the group revokes made while
// the user was away, and hands the revoked messages, with the revoker's
// profile and reason, to its owner for the app.
//
// Three roads end in one step, SetLocalMessageStatusToRevoked: the user's
// own revoke ("im_open_msg.msg_withdraw", or the group recall of the
// group's service), which answers its caller and reports nothing to the
// observer; a revoke notify; and the group revoke synchronisation
// ("get_group_notify", at most kRangesPerRequest ranges per request, one
// request of each service in flight). A stored message that was deleted is
// never changed (nor told of, also when deleted between the read and the
// write); a marked one posts event 10005 (key, 6) for the conversation
// list once its row says revoked, and group revokes post 10013 and 10016.
//
// A notify is applied to a stored message only when it names that
// message's own sender, and, for a C2C message, when the revoker is that
// sender: a notify cannot revoke someone else's message here. (In a group
// the server also lets administrators revoke; it decides who may.)
//
// Logic thread only; every callback handed to the long connection, the ID
// converter, the profile provider or the storage is bound to a weak
// reference. The 10003 listener lives from Init to Uninit. Owned by
// MessageCenter.
#ifndef NEROVA_CORE_MESSAGE_REVOKE_MESSAGE_REVOKE_H_
#define NEROVA_CORE_MESSAGE_REVOKE_MESSAGE_REVOKE_H_

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "core/engine/module/group_revoke_record.h"
#include "core/engine/module/module_callbacks.h"
#include "core/engine/provider/brief_user_info_provider.h"
#include "core/foundation/buffer/nq_copy_on_write_buffer.h"
#include "core/message/revoke/message_revoke_codec.h"
#include "core/model/message/message.h"
#include "core/model/message/message_key.h"
#include "core/model/user/user_info.h"
#include "platform/base/weak_ptr.h"

class MessageRevokeDelegate;
class MessageStorage;
class NotifyCenter;

class MessageRevoke {
 public:
  static constexpr char kC2CRevokeCommand[] = "im_open_msg.msg_withdraw";
  static constexpr char kGroupRevokeCommand[] = "group_open_svc.group_msg_recall";
  static constexpr char kCommunityRevokeCommand[] = "million_group_open_svc.group_msg_recall";
  static constexpr char kGroupNotifyCommand[] = "group_open_svc.get_group_notify";
  static constexpr char kCommunityNotifyCommand[] = "million_group_open_svc.get_group_notify";
  static constexpr int32_t kNotificationEvent = 10003;
  static constexpr int32_t kMessageStatusEvent = 10005;
  static constexpr int32_t kDeleteGroupAtEvent = 10013;
  static constexpr int32_t kGroupSequencesGoneEvent = 10016;
  static constexpr uint32_t kRevokeNotifySubType = 95;
  static constexpr uint32_t kStatusDeleted = 4;
  static constexpr uint32_t kStatusRevoked = 6;
  static constexpr size_t kRangesPerRequest = 10;

  explicit MessageRevoke(NotifyCenter* notify_center = nullptr);
  virtual ~MessageRevoke();
  MessageRevoke(const MessageRevoke&) = delete;
  MessageRevoke& operator=(const MessageRevoke&) = delete;

  void SetDelegate(MessageRevokeDelegate* delegate) { delegate_ = delegate; }
  void SetBriefUserInfoProvider(BriefUserInfoProvider* provider) { relationship_delegate_ = provider; }
  void SetMessageStorage(std::weak_ptr<MessageStorage> storage) { message_storage_ = std::move(storage); }
  void Init();
  void Uninit();

  // Revokes the user's message on the server and, once accepted, marks it
  // revoked here. Answers once, on the logic thread: 6017 for a type other
  // than C2C or group, or C2C user IDs without tiny IDs; the server's code
  // and text; (0, "OK").
  void RevokeMessage(const im::MessageKey& key, const std::string& reason, ResultCallback callback);
  // Fetches the group revokes of each range (start: the conversation's
  // revoke time, end: the group's) and marks the stored messages; the
  // revokes of each answer are reported once all its marks have ended
  // (written, or found missing, deleted or unwritable). No answer.
  void SynchronizeGroupRevokeMessage(const std::vector<GroupRevokeRecord>& ranges);

  // Event 10003.
  void OnReceiveNotifyMessage(uint32_t source, const std::shared_ptr<im::Message>& message);

 private:
  // Which road a mark comes from: a notify is checked against the stored
  // message before it is applied.
  enum class Road { kOwnRevoke, kNotify, kSynchronize };

  void SendC2CRevokeRequest(const im::MessageKey& key, const std::string& reason, ResultCallback callback);
  void OnConvertC2CTinyIDs(im::MessageKey key, std::string reason, ResultCallback callback,
                           const std::map<std::string, uint64_t>& tiny_ids);
  void HandleC2CRevokeResponse(im::MessageKey key, std::string reason, ResultCallback callback, int32_t code,
                               const std::string& message, im::basic::NQCopyOnWriteBuffer body);
  void SendGroupRevokeRequest(const im::MessageKey& key, const std::string& reason, ResultCallback callback);
  void HandleGroupRevokeResponse(im::MessageKey key, std::string reason, ResultCallback callback, int32_t code,
                                 const std::string& message, im::basic::NQCopyOnWriteBuffer body);

  // |marked| (may be null) runs once the mark has ended, written or not.
  void SetLocalMessageStatusToRevoked(const im::MessageKey& key, const im::UserInfo& revoker,
                                      const std::string& reason, Road road, base::OnceClosure marked = {});
  void OnGetLocalMessage(im::MessageKey key, im::UserInfo revoker, std::string reason, Road road,
                         base::OnceClosure marked, int code, const std::string& message,
                         std::shared_ptr<im::Message> stored);
  // Answers the marking of |key|'s row: when the row was written and was
  // not revoked before, reads it back (OnMarkedMessageRead); else runs
  // |marked| (also once the module is gone, so a caller is always
  // answered).
  static void OnLocalMessageMarked(base::WeakPtr<MessageRevoke> self, im::MessageKey key, bool newly_revoked,
                                   base::OnceClosure marked, int code, const std::string& message);
  // Tells of the status change when the row read back says revoked (not
  // when the user deleted it meanwhile), then runs |marked|.
  static void OnMarkedMessageRead(base::WeakPtr<MessageRevoke> self, im::MessageKey key, base::OnceClosure marked,
                                  int code, const std::string& message, std::shared_ptr<im::Message> stored);

  void HandleRevokedMessage(const im::Message& message);
  void OnGetRevokedMessageUserIDByTinyID(std::vector<im::MessageKey> keys, im::UserInfo revoker, std::string reason,
                                         const std::map<uint64_t, std::string>& user_ids);

  void RequestGroupRevokeNotifyList(std::vector<GroupRevokeRecord> ranges, bool community);
  void HandleGroupRevokeMessageResponse(std::vector<GroupRevokeRecord> rest, bool community, int32_t code,
                                        const std::string& message, im::basic::NQCopyOnWriteBuffer body);
  // Marks the kept entries with their converted revokers; |mark_ended|
  // runs once for each entry when its mark has ended.
  void OnGetRevokerUserIDByTinyID(RevokedMessageMap kept, base::RepeatingClosure mark_ended,
                                  const std::map<uint64_t, std::string>& user_ids);

  void SupplyMessageRevokerInfo(RevokedMessageMap revoked);
  void OnSupplyMessageRevokerInfo(RevokedMessageMap revoked, int32_t code, const std::string& message,
                                  const BriefUserInfoMap& infos);

  NotifyCenter* notify_center_;
  MessageRevokeDelegate* delegate_ = nullptr;
  BriefUserInfoProvider* relationship_delegate_ = nullptr;
  std::weak_ptr<MessageStorage> message_storage_;
  bool listening_ = false;
  base::WeakPtrFactory<MessageRevoke> weak_factory_{this};
};

#endif  // NEROVA_CORE_MESSAGE_REVOKE_MESSAGE_REVOKE_H_
