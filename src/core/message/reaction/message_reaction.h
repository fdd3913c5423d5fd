// MessageReaction: the reactions of sent messages. It adds and removes the
// user's reaction ("bravik_msg_ext.reaction_add", "bravik_msg_ext.
// reaction_del"), reads the statistics of up to 20 messages
// ("bravik_msg_ext.reaction_multi_stat") and pages through the users of one
// reaction ("bravik_msg_ext.reaction_iterate"); it keeps each message's list
// in the row's "reaction_content" (reaction IDs, user IDs, counts) and
// answers from it without a connection. It also applies the server's
// reaction change notifications (sub type 112 of event 10003) and reports
// them to the app's message observer.
//
// The server names users by tiny ID: C2C keys are converted before a
// request (6011 "invalid userid" when a user has none), answers' tiny IDs
// are converted back to user IDs and then to brief profiles. Add and remove
// answer the caller first and then patch the stored list themselves; these
// patches and the notifications' merges change a stored list one at a time.
//
// Only the rows of the messages the caller asked about are written from a
// statistics answer, and a notification only touches a message of the
// user's conversations (ExtNotifyNamesUserMessage) whose stored sender is
// the one it names.
//
// Logic thread only. Every callback handed to the storage, the ID converter,
// the profile provider or the long connection is bound to a weak reference
// and dropped when the component is gone. Owned by MessageCenter; storage,
// observer and profile provider are set before Init.
#ifndef NEROVA_CORE_MESSAGE_REACTION_MESSAGE_REACTION_H_
#define NEROVA_CORE_MESSAGE_REACTION_MESSAGE_REACTION_H_

#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "core/engine/module/module_callbacks.h"
#include "core/engine/observer/im_message_observer.h"
#include "core/engine/provider/brief_user_info_provider.h"
#include "core/foundation/buffer/nq_copy_on_write_buffer.h"
#include "core/message/reaction/message_reaction_codec.h"
#include "core/model/message/message.h"
#include "core/model/user/user_info.h"
#include "platform/base/weak_ptr.h"

class MessageStorage;
class NotifyCenter;

class MessageReaction {
 public:
  static constexpr char kAddCommand[] = "bravik_msg_ext.reaction_add";
  static constexpr char kRemoveCommand[] = "bravik_msg_ext.reaction_del";
  static constexpr char kStatisticsCommand[] = "bravik_msg_ext.reaction_multi_stat";
  static constexpr char kUsersCommand[] = "bravik_msg_ext.reaction_iterate";
  static constexpr int32_t kNotificationEvent = 10003;
  static constexpr uint32_t kNotifySubType = 112;
  static constexpr size_t kMaxMessageCount = 20;
  static constexpr uint32_t kMaxUserCountPerReaction = 10;
  static constexpr uint32_t kMaxUserPageCount = 100;

  using ReactionList = std::vector<im::MessageReactionItem>;
  using ResultList = std::vector<im::MessageReactionResultItem>;
  using StatisticsCallback = ModuleCallback<const ResultList&>;
  using UserListCallback = ModuleCallback<const std::vector<im::UserInfo>&, uint32_t, bool>;

  explicit MessageReaction(NotifyCenter* notify_center = nullptr);
  virtual ~MessageReaction();
  MessageReaction(const MessageReaction&) = delete;
  MessageReaction& operator=(const MessageReaction&) = delete;

  void SetMessageStorage(std::weak_ptr<MessageStorage> storage) { message_storage_ = std::move(storage); }
  void SetMessageObserver(std::weak_ptr<im::IMMessageObserver> observer) { message_observer_ = std::move(observer); }
  void SetBriefUserInfoProvider(BriefUserInfoProvider* provider) { relationship_delegate_ = provider; }
  // Listens to event 10003 until Uninit.
  void Init();
  void Uninit();

  // Each answers once on the logic thread. Add and remove: 6017 for a
  // message not sent successfully or an empty reaction ID, 9508 without a
  // connection, 6011 for C2C users without tiny IDs, the server's code, or
  // (0, "OK").
  void AddMessageReaction(std::unique_ptr<im::Message> message, const std::string& reaction_id,
                          ResultCallback callback);
  void RemoveMessageReaction(std::unique_ptr<im::Message> message, const std::string& reaction_id,
                             ResultCallback callback);
  // 1 to 20 keys of one message type, at most 10 users per reaction (6017
  // otherwise); without a connection the stored lists.
  void GetMessageReactions(const std::vector<im::MessageKey>& keys, uint32_t max_user_count_per_reaction,
                           StatisticsCallback callback);
  // One page of |count| (1 to 100) users from cursor |next_seq|, with the
  // next cursor and whether it was the last page; without a connection the
  // stored users, finished.
  void GetMessageReactionUserList(std::unique_ptr<im::Message> message, const std::string& reaction_id,
                                  uint32_t next_seq, uint32_t count, UserListCallback callback);

  // Event 10003 (message_reaction_notify.cc).
  void OnReceiveMessageReactionsNotify(uint32_t source, const std::shared_ptr<im::Message>& message);

 private:
  using KeyStep = base::OnceCallback<void(im::MessageKey)>;
  using FailStep = base::OnceCallback<void()>;

  // C2C keys get both tiny IDs or |fail| runs; group keys go on at once.
  void FillTinyIDs(im::MessageKey key, KeyStep next, FailStep fail);
  void OnGetTinyIDByUserID(im::MessageKey key, KeyStep next, FailStep fail,
                           const std::map<std::string, uint64_t>& tiny_ids);
  void WriteLocalReactions(const im::MessageKey& key, const ReactionList& items);
  // Changes of stored lists run one at a time: each reads the list, changes
  // it and posts its write before the next one reads, so no change writes
  // back a list read before another change was written. |edit| starts the
  // read with the ID it is given; its answer calls FinishEdit with that ID
  // on every path.
  void QueueEdit(base::OnceCallback<void(uint64_t edit_id)> edit);
  void FinishEdit(uint64_t edit_id);
  void StartNextEdit();
  void EditStoredReactions(bool add, im::MessageKey key, std::string reaction_id, uint64_t edit_id);
  static im::UserInfo ToUserInfo(const BriefUserInfo& info);
  static void FillProfiles(const BriefUserInfoMap& infos, im::MessageReactionItem* item);

  // Add and remove.
  // Add (|add|) or remove: the checks, then the request with the message's
  // tiny IDs filled in.
  void ChangeMessageReaction(bool add, std::unique_ptr<im::Message> message, const std::string& reaction_id,
                             ResultCallback callback);
  void SendReactionRequest(bool add, std::string reaction_id, ResultCallback callback, im::MessageKey key);
  void HandleReactionResponse(bool add, im::MessageKey key, std::string reaction_id, ResultCallback callback,
                              int32_t code, const std::string& message, im::basic::NQCopyOnWriteBuffer body);
  void OnGetLocalMessageReactionsForAdd(im::MessageKey key, std::string reaction_id, int code,
                                        const std::string& message, ReactionList items);
  void OnGetLocalMessageReactionsForRemove(im::MessageKey key, std::string reaction_id, int code,
                                           const std::string& message, ReactionList items);

  // Statistics.
  void OnGetTinyIDByUserIDForGetReactions(std::vector<im::MessageKey> keys, uint32_t max_user_count,
                                          StatisticsCallback callback,
                                          const std::map<std::string, uint64_t>& tiny_ids);
  void SendGetReactionsRequest(std::vector<im::MessageKey> keys, uint32_t max_user_count,
                               StatisticsCallback callback);
  void HandleGetMessageReactionsResponse(std::vector<im::MessageKey> keys, StatisticsCallback callback,
                                         int32_t code, const std::string& message,
                                         im::basic::NQCopyOnWriteBuffer body);
  void OnGetUserIDsForGetReactions(ResultList entries, StatisticsCallback callback,
                                   const std::map<uint64_t, std::string>& user_ids);
  void UpdateLocalMessageReactions(const ResultList& entries);
  void GetLocalMessagesReactions(std::vector<im::MessageKey> keys, uint32_t max_user_count,
                                 StatisticsCallback callback);
  void OnGetLocalMessagesReactions(StatisticsCallback callback, int code, const std::string& message,
                                   ResultList entries);
  // Profiles for every item's user IDs, then (code, message, entries).
  void AnswerWithProfiles(ResultList entries, bool fetch, int32_t code, std::string message,
                          StatisticsCallback callback);

  // User list.
  void OnGetLocalMessageReactions(im::MessageKey key, std::string reaction_id, uint32_t next_seq, uint32_t count,
                                  UserListCallback callback, int code, const std::string& message,
                                  ReactionList local);
  void SendGetReactionUsersRequest(std::string reaction_id, uint32_t next_seq, uint32_t count, ReactionList local,
                                   UserListCallback callback, im::MessageKey key);
  void HandleGetMessageReactionUsersResponse(im::MessageKey key, std::string reaction_id, uint32_t next_seq,
                                             ReactionList local, UserListCallback callback, int32_t code,
                                             const std::string& message, im::basic::NQCopyOnWriteBuffer body);
  void OnConvertTinyID2UserIDForGetReactionUsers(im::MessageKey key, std::string reaction_id, uint32_t next_seq,
                                                 ReactionList local, MessageReactionUserPage page,
                                                 UserListCallback callback,
                                                 const std::map<uint64_t, std::string>& user_ids);
  void UpdateLocalMessageReactionUsers(const im::MessageKey& key, const std::string& reaction_id, uint32_t next_seq,
                                       ReactionList local, const std::vector<std::string>& user_ids);
  void ReplaceStoredReactionUsers(im::MessageKey key, std::string reaction_id, std::vector<std::string> user_ids,
                                  uint64_t edit_id);

  // Notification.
  void OnGetUserIDsForNotify(MessageReactionMap reactions, const std::map<uint64_t, std::string>& user_ids);
  void GetLocalMessagesReactionsForNotify(MessageReactionMap reactions, uint64_t edit_id);
  void OnGetLocalMessagesReactionsForNotify(MessageReactionMap reactions, uint64_t edit_id, int code,
                                            const std::string& message, ResultList stored);
  void ReportReactionsChanged(const MessageReactionMap& reactions);

  NotifyCenter* notify_center_;
  std::weak_ptr<im::IMMessageObserver> message_observer_;
  std::weak_ptr<MessageStorage> message_storage_;
  BriefUserInfoProvider* relationship_delegate_ = nullptr;
  bool listening_ = false;
  std::deque<base::OnceCallback<void(uint64_t)>> edits_;
  uint64_t last_edit_id_ = 0;
  // The edit under way; 0: none.
  uint64_t current_edit_id_ = 0;
  base::WeakPtrFactory<MessageReaction> weak_factory_{this};
};

#endif  // NEROVA_CORE_MESSAGE_REACTION_MESSAGE_REACTION_H_
