// RelayMessageList: opens a merged message for the app: the list of
// messages its first merged element stands for. The list may be held in the
// element (messages, or their encoded buffer when it travelled inline) or
// be kept on the server under the element's relay key, from where it is
// fetched (MessageRelay) and decoded. A fetched buffer is kept in the stored
// row of the message (its first merged element, when that still names the
// same relay key and holds no buffer), so that the message read again from
// the store opens without a fetch.
//
//   (6017, "no relay element exist")        the message has no merged element
//   (8005, "merger message layers over limit") the element is nested too deep
//   (7012, "invalid relay key")             nothing held and no relay key
//   (6001, "decode relay buffer failed")    a fetched buffer that holds no
//                                           message (nothing is kept)
//   (0, "", copies of the messages)         otherwise (a fetched list with
//                                           the fetch's text); a fetch's own
//                                           failure answers its code
//
// Owned by the message center; logic thread only. Each request is answered
// exactly once, unless this object is destroyed first.
#ifndef NEROVA_CORE_MESSAGE_RELAY_RELAY_MESSAGE_LIST_H_
#define NEROVA_CORE_MESSAGE_RELAY_RELAY_MESSAGE_LIST_H_

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "core/engine/module/module_callbacks.h"
#include "core/model/message/message.h"
#include "platform/base/weak_ptr.h"

class MessageRelay;
class MessageStorage;

class RelayMessageList {
 public:
  using Callback = ModuleCallback<std::vector<std::unique_ptr<im::Message>>>;

  static constexpr int32_t kNoRelayElementCode = 6017;
  static constexpr int32_t kLayersOverLimitCode = 8005;
  static constexpr int32_t kInvalidRelayKeyCode = 7012;
  static constexpr int32_t kDecodeFailedCode = 6001;

  RelayMessageList();
  // |relay| null: one of its own.
  explicit RelayMessageList(std::unique_ptr<MessageRelay> relay);
  RelayMessageList(const RelayMessageList&) = delete;
  RelayMessageList& operator=(const RelayMessageList&) = delete;
  ~RelayMessageList();

  // Where fetched buffers are kept; without it they are not kept.
  void SetMessageStorage(std::weak_ptr<MessageStorage> storage) { storage_ = std::move(storage); }

  void Get(const im::Message& message, Callback callback);

 private:
  using Messages = std::vector<std::unique_ptr<im::Message>>;

  void OnDownloadMessageList(const im::MessageKey& key, const std::string& relay_key, Callback callback, int32_t code,
                             const std::string& text, const std::string& buffer);
  // Puts |buffer| into the stored row of |key| and answers |messages| once
  // the write is queued, so that a read asked after the answer sees it.
  void OnGetStoredMessage(const im::MessageKey& key, const std::string& relay_key, const std::string& buffer,
                          const std::string& download_text, Messages messages, Callback callback, int code,
                          const std::string& text, std::shared_ptr<im::Message> stored);

  std::unique_ptr<MessageRelay> relay_;
  std::weak_ptr<MessageStorage> storage_;
  base::WeakPtrFactory<RelayMessageList> weak_factory_{this};
};

#endif  // NEROVA_CORE_MESSAGE_RELAY_RELAY_MESSAGE_LIST_H_
