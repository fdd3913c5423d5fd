// ReceiveMessageOption: the login user's receive-message options: per peer
// (received normally, not received, received without offline push) and
// the global do-not-disturb option. The per-peer list lives in memory and
// in the user configuration ("user_receive_message_option_value" with the
// server sequence "user_receive_message_option_sequece"), is synchronised
// with the server after login, follows pushed changes (event 10003, element
// kinds 21 and 23) and reaches the conversations as events 10026 and 10020.
//
// Logic thread only. Owned by RelationshipManager; every answer it waits
// for is bound to a weak pointer and dropped when it is gone, or when it
// belongs to an earlier login.
#ifndef NEROVA_CORE_RELATIONSHIP_OPTION_RECEIVE_MESSAGE_OPTION_H_
#define NEROVA_CORE_RELATIONSHIP_OPTION_RECEIVE_MESSAGE_OPTION_H_

#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>

#include "core/engine/module/module_callbacks.h"
#include "core/engine/observer/im_relationship_observer.h"
#include "core/foundation/buffer/nq_copy_on_write_buffer.h"
#include "core/model/enums/message_receive_option.h"
#include "core/model/message/message.h"
#include "core/relationship/option/all_receive_message_option.h"
#include "platform/base/weak_ptr.h"

class NotifyCenter;

class ReceiveMessageOption {
 public:
  static constexpr int32_t kNotificationEvent = 10003;
  static constexpr int32_t kUserReceiveOptionEvent = 10020;
  static constexpr int32_t kMutedUsersEvent = 10026;
  static constexpr int32_t kPeerOptionElement = 21;
  static constexpr int32_t kAllOptionElement = 23;
  static constexpr int32_t kInvalidParamsCode = 6017;
  static constexpr int32_t kInvalidAllOptionCode = 114011;
  static constexpr char kValueKey[] = "user_receive_message_option_value";
  static constexpr char kSequenceKey[] = "user_receive_message_option_sequece";

  using OptionMap = std::map<std::string, im::MessageReceiveOption>;
  using AllOptionCallback =
      ModuleCallback<im::MessageReceiveOption, int32_t, int32_t, int32_t, uint32_t, uint32_t>;

  // Null |notify_center|: the process-wide one.
  explicit ReceiveMessageOption(NotifyCenter* notify_center = nullptr);
  ReceiveMessageOption(const ReceiveMessageOption&) = delete;
  ReceiveMessageOption& operator=(const ReceiveMessageOption&) = delete;
  ~ReceiveMessageOption();

  void SetObserver(std::weak_ptr<im::IMRelationshipObserver> observer) { observer_ = std::move(observer); }
  // Resets, loads the stored list (posting 10026) and listens to 10003.
  void OnLogin();
  void OnLogout();

  // Brings the per-peer list up to the server's (after each conversation
  // synchronisation). Failures are only logged.
  void SynchronizeReceiveMessageOption();
  // 6017 "invalid user list" for none, 6017 "invalid userid" when no ID
  // converts; on success every given user takes |option|.
  void SetUserReceiveMessageOption(const std::set<std::string>& user_ids, im::MessageReceiveOption option,
                                   ModuleCallback<> callback);
  // From memory: 1 for a user without an entry.
  OptionMap GetUserReceiveMessageOption(const std::set<std::string>& user_ids) const;
  void SetAllReceiveMessageOption(im::MessageReceiveOption option, uint32_t start_hour, uint32_t start_minute,
                                  uint32_t start_second, uint32_t start_time_stamp, uint32_t duration,
                                  ModuleCallback<> callback);
  void GetAllReceiveMessageOption(AllOptionCallback callback);

  // Event 10003.
  void OnReceiveNotifyMessage(uint32_t source, const std::shared_ptr<im::Message>& message);

  const OptionMap& options() const { return receive_option_map_; }

 private:
  void Reset();
  void OnLoadReceiveMessageOption(uint64_t session, int32_t code, const std::string& message,
                                  const std::string& value);
  void SendGetMessageReceiveOptionRequest(uint64_t session, int32_t code, const std::string& message,
                                          uint64_t sequence);
  void HandleGetMessageReceiveOptionResponse(uint64_t session, int32_t code, const std::string& message,
                                             im::basic::NQCopyOnWriteBuffer body);
  void ConvertTinyIDToUserID(uint64_t session, uint32_t sequence, std::map<uint64_t, int32_t> options,
                             const std::map<uint64_t, std::string>& user_ids);
  void UpdateAllUserReceiveMessageOption(uint32_t sequence, const OptionMap& options);
  void UpdateUserReceiveMessageOption(const OptionMap& options);
  void HandleUserIDConvertResponse(uint64_t session, std::set<std::string> user_ids,
                                   im::MessageReceiveOption option, ModuleCallback<> callback,
                                   const std::map<std::string, uint64_t>& tiny_ids);
  void HandleSetMessageReceiveOptionResponse(uint64_t session, std::set<std::string> user_ids,
                                             im::MessageReceiveOption option, ModuleCallback<> callback, int32_t code,
                                             const std::string& message, im::basic::NQCopyOnWriteBuffer body);
  void HandleSetAllMessageReceiveOptionResponse(uint64_t session, AllReceiveMessageOption record,
                                                ModuleCallback<> callback, int32_t code, const std::string& message,
                                                im::basic::NQCopyOnWriteBuffer body);
  void HandleGetAllReceiveMessageOptionResponse(uint64_t session, AllOptionCallback callback, int32_t code,
                                                const std::string& message, im::basic::NQCopyOnWriteBuffer body);
  void AnswerAllOption(AllOptionCallback callback) const;
  void PostChanges(const OptionMap& changes);
  // Stores the per-peer list; false (and the stored sequence set to 0) when
  // the list could not be kept.
  bool StoreOptions();

  NotifyCenter* notify_center_;
  std::weak_ptr<im::IMRelationshipObserver> observer_;
  OptionMap receive_option_map_;
  AllReceiveMessageOption all_receive_option_;
  bool all_receive_option_fetched_ = false;
  bool listening_ = false;
  // Grows at every login and logout: answers of an earlier login are dropped.
  uint64_t session_ = 0;
  base::WeakPtrFactory<ReceiveMessageOption> weak_factory_{this};
};

#endif  // NEROVA_CORE_RELATIONSHIP_OPTION_RECEIVE_MESSAGE_OPTION_H_
