// MessageQuery: finds messages in the local message store without asking
// the server: by full message keys, by the message-ID strings the
// interfaces hand out ("<sender>-<client time>-<random>", the sender being
// a tiny ID in decimal or a user ID that may itself hold "-"), and by
// message locators (conversation, side, server stamps). The ID and locator
// lookups complete each found message with its sender's nickname, face URL
// and friend remark.
//
// Every answer comes once, on the logic thread, with clones the caller
// owns; a failure answers an empty list. Keeps no state: each lookup lives
// in the callbacks it hands to the storage, the ID converter and the
// profile provider, all bound to a weak reference, so answers for a
// destroyed query are dropped. Owned by MessageCenter; logic thread only.
#ifndef NEROVA_CORE_MESSAGE_QUERY_MESSAGE_QUERY_H_
#define NEROVA_CORE_MESSAGE_QUERY_MESSAGE_QUERY_H_

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "core/engine/module/module_callbacks.h"
#include "core/engine/provider/brief_user_info_provider.h"
#include "core/model/message/message.h"
#include "core/model/message/message_key.h"
#include "core/model/message/message_locator.h"
#include "platform/base/weak_ptr.h"

class MessageStorage;

class MessageQuery {
 public:
  using QueryCallback = ModuleCallback<std::vector<std::unique_ptr<im::Message>>>;
  using SharedMessages = std::vector<std::shared_ptr<im::Message>>;

  static constexpr int32_t kInvalidParamsCode = 6017;
  static constexpr int32_t kMissingCollaboratorCode = 7012;

  MessageQuery();
  virtual ~MessageQuery();
  MessageQuery(const MessageQuery&) = delete;
  MessageQuery& operator=(const MessageQuery&) = delete;

  void SetBriefUserInfoProvider(BriefUserInfoProvider* provider) { relationship_delegate_ = provider; }
  void SetMessageStorage(std::weak_ptr<MessageStorage> storage) { message_storage_ = std::move(storage); }
  void Init() {}
  void Uninit() {}

  // The stored messages matching the keys (type, conversation, sequence,
  // random, client time and, when set, server time), in the storage's
  // order; none found is (0, "OK", empty). No sender profiles are added.
  // Without the storage: (7012, "find message failed").
  void QueryLocalMessageByMessageKey(const std::vector<im::MessageKey>& keys, QueryCallback callback);
  // IDs with fewer than three "-"-separated parts are skipped; none left
  // is 6017 "no message id is valid", an empty list 6017
  // "message_id_list is empty".
  void QueryLocalMessageByMessageID(const std::vector<std::string>& message_ids, QueryCallback callback);
  // An empty list is answered by the storage (6017).
  void QueryLocalMessageByMessageLocator(const std::vector<im::MessageLocator>& locators, QueryCallback callback);

  // The key a message ID names (sender user ID, and tiny ID when the sender
  // part is digits, client time, random); false for fewer than three parts.
  static bool ParseMessageID(const std::string& message_id, im::MessageKey* key);

 private:
  void OnConvertSenderTinyIDs(std::vector<im::MessageKey> keys, QueryCallback callback,
                              const std::map<uint64_t, std::string>& user_ids);
  void GetMessageListByMessageID(std::vector<im::MessageKey> keys, QueryCallback callback);
  void OnGetMessageListByMessageID(QueryCallback callback, int code, const std::string& message,
                                   SharedMessages messages);
  void OnGetMessageListByMessageLocator(QueryCallback callback, int code, const std::string& message,
                                        SharedMessages messages);
  void GetMessageSenderUserInfo(SharedMessages messages, QueryCallback callback);
  void OnGetMessageSenderUserInfo(SharedMessages messages, QueryCallback callback, int32_t code,
                                  const std::string& message, const BriefUserInfoMap& infos);

  BriefUserInfoProvider* relationship_delegate_ = nullptr;
  std::weak_ptr<MessageStorage> message_storage_;
  base::WeakPtrFactory<MessageQuery> weak_factory_{this};
};

#endif  // NEROVA_CORE_MESSAGE_QUERY_MESSAGE_QUERY_H_
