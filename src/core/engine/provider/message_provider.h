// MessageProvider: sending, modifying and reading stored messages for
// modules outside the message area (the signaling module sends its
// invitations through it). The engine implements it; modules hold a plain
// pointer.
//
// Called on the logic thread; callbacks run there. An empty user or group ID
// or an empty key list is answered at once with 6017.
#ifndef NEROVA_CORE_ENGINE_PROVIDER_MESSAGE_PROVIDER_H_
#define NEROVA_CORE_ENGINE_PROVIDER_MESSAGE_PROVIDER_H_

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "core/model/conversation/conversation_key.h"
#include "core/model/message/message.h"
#include "core/model/message/message_key.h"
#include "platform/base/callback.h"

using OwnedMessageCallback =
    base::OnceCallback<void(int32_t code, const std::string& message, std::unique_ptr<im::Message> result)>;
// (element index, bytes done, bytes in all) of one media upload of a send.
using SendProgressCallback = base::RepeatingCallback<void(uint32_t index, uint32_t current, uint32_t total)>;
using SharedMessageCallback =
    base::OnceCallback<void(int32_t code, const std::string& message, std::shared_ptr<im::Message> result)>;
using LocalMessageListCallback = base::OnceCallback<void(int32_t code, const std::string& message,
                                                    std::vector<std::shared_ptr<im::Message>> messages)>;
using LastMessageMap = std::map<im::ConversationKey, std::shared_ptr<im::Message>>;
using LastMessageListCallback =
    base::OnceCallback<void(int32_t code, const std::string& message, LastMessageMap last_messages)>;

class MessageProvider {
 public:
  virtual ~MessageProvider() = default;

  // The callback gets the message as sent.
  virtual void SendMessage(std::unique_ptr<im::Message> message, OwnedMessageCallback callback) = 0;
  virtual void ModifyMessage(std::unique_ptr<im::Message> message, OwnedMessageCallback callback) = 0;
  // The newest stored message of the conversation; null when there is none.
  virtual void GetC2CLastMessage(const std::string& user_id, SharedMessageCallback callback) = 0;
  virtual void GetGroupLastMessage(const std::string& group_id, SharedMessageCallback callback) = 0;
  virtual void GetLocalMessageList(const std::vector<im::MessageKey>& keys, LocalMessageListCallback callback) = 0;
  // The newest stored message of each conversation of |keys| (C2C or
  // group), as GetC2CLastMessage and GetGroupLastMessage answer them, in
  // one answer: a conversation without one, or of another type, is left
  // out; the code is always 0. This asks them once per conversation and
  // answers when the last one has (a question whose callback the provider
  // drops unrun counts as answered with none, also when it drops it on
  // another thread: the list is then answered on the asking thread); a
  // provider may answer the list at once.
  virtual void GetLastMessageList(const std::vector<im::ConversationKey>& keys, LastMessageListCallback callback);
};

#endif  // NEROVA_CORE_ENGINE_PROVIDER_MESSAGE_PROVIDER_H_
