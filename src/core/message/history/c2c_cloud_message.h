// C2CCloudMessage: fetches the stored one-to-one messages of one peer from
// the server ("im_open_msg.c2cramble"). It converts the peer's user ID to a
// tiny ID, asks page by page until it has the count or the server has no
// more, keeps only the messages inside the option's time range when one is
// given, marks each message read or unread from the conversation's read
// positions, fills in user IDs and answers once. It stores nothing and
// dispatches nothing: its owner decides.
//
// Owned by the C2C history and by the C2C synchroniser, one instance each;
// logic thread only. Cancel (at logout) drops every fetch in flight without
// an answer: the owner answers its own callers.
#ifndef NEROVA_CORE_MESSAGE_HISTORY_C2C_CLOUD_MESSAGE_H_
#define NEROVA_CORE_MESSAGE_HISTORY_C2C_CLOUD_MESSAGE_H_

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "core/foundation/buffer/nq_copy_on_write_buffer.h"
#include "core/model/conversation/conversation.h"
#include "core/model/history/message_list_get_option.h"
#include "core/model/message/message.h"
#include "platform/base/callback.h"
#include "platform/base/weak_ptr.h"

class ConversationProvider;

class C2CCloudMessage {
 public:
  static constexpr char kCloudCommand[] = "im_open_msg.c2cramble";
  static constexpr int32_t kInvalidParameterCode = 6017;
  static constexpr int32_t kEncodeFailedCode = 6002;
  static constexpr int32_t kDecodeFailedCode = 6001;
  static constexpr int32_t kNoTinyIDCode = 70107;
  // Pages of one fetch; a server that keeps answering full pages cannot
  // keep the fetch going for ever.
  static constexpr uint32_t kMaxPages = 100;

  // (code, message, messages, finished): finished when the server has no
  // more messages in the asked direction. Failures carry an empty list.
  using Callback = base::OnceCallback<void(int32_t code, const std::string& message,
                                           const std::vector<std::shared_ptr<im::Message>>& messages, bool finished)>;

  C2CCloudMessage();
  C2CCloudMessage(const C2CCloudMessage&) = delete;
  C2CCloudMessage& operator=(const C2CCloudMessage&) = delete;
  ~C2CCloudMessage();

  void SetConversationProvider(ConversationProvider* provider) { conversation_provider_ = provider; }
  // |callback| runs once, on the logic thread, unless Cancel comes first.
  void GetCloudMessage(const std::string& user_id, const im::MessageListGetOption& option, Callback callback);
  void Cancel() { weak_factory_.InvalidateWeakPtrs(); }

 private:
  struct Request {
    std::string self_user_id;
    uint64_t self_tiny_id = 0;
    std::string peer_user_id;
    uint64_t peer_tiny_id = 0;
    im::MessageListGetOption option;
    std::vector<std::shared_ptr<im::Message>> fetched;
    Callback callback;
    bool finished = false;
    uint32_t pages = 0;
  };

  void OnGetTinyIDFromUserID(std::unique_ptr<Request> request, const std::map<std::string, uint64_t>& tiny_ids);
  void RequestCloudMessage(std::unique_ptr<Request> request);
  void HandleCloudMessageResponse(std::unique_ptr<Request> request, int32_t code, const std::string& message,
                                  im::basic::NQCopyOnWriteBuffer body);
  void FinishFetch(std::unique_ptr<Request> request);
  void OnGetConversationInfo(std::unique_ptr<Request> request, int32_t code, const std::string& message,
                             std::unique_ptr<im::Conversation> conversation);
  static void Answer(std::unique_ptr<Request> request, int32_t code, const std::string& message);

  ConversationProvider* conversation_provider_ = nullptr;
  base::WeakPtrFactory<C2CCloudMessage> weak_factory_{this};
};

#endif  // NEROVA_CORE_MESSAGE_HISTORY_C2C_CLOUD_MESSAGE_H_
