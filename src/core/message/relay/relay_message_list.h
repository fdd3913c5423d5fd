// RelayMessageList: opens a merged message for the app: the list of
// messages its first merged element stands for. The list may be held in the
// element (messages, or their encoded buffer when it travelled inline) or
// be kept on the server under the element's relay key, from where it is
// fetched (MessageRelay) and decoded.
//
//   (6017, "no relay element exist")        the message has no merged element
//   (8005, "merger message layers over limit") the element is nested too deep
//   (7012, "invalid relay key")             nothing held and no relay key
//   (0, "", copies of the messages)         otherwise; a fetch's own failure
//                                           answers its code
//
// Owned by the message center; logic thread only. Each request is answered
// exactly once, unless this object is destroyed first.
#ifndef NEROVA_CORE_MESSAGE_RELAY_RELAY_MESSAGE_LIST_H_
#define NEROVA_CORE_MESSAGE_RELAY_RELAY_MESSAGE_LIST_H_

#include <memory>
#include <vector>

#include "core/engine/module/module_callbacks.h"
#include "core/model/message/message.h"

class MessageRelay;

class RelayMessageList {
 public:
  using Callback = ModuleCallback<std::vector<std::unique_ptr<im::Message>>>;

  static constexpr int32_t kNoRelayElementCode = 6017;
  static constexpr int32_t kLayersOverLimitCode = 8005;
  static constexpr int32_t kInvalidRelayKeyCode = 7012;

  RelayMessageList();
  // |relay| null: one of its own.
  explicit RelayMessageList(std::unique_ptr<MessageRelay> relay);
  RelayMessageList(const RelayMessageList&) = delete;
  RelayMessageList& operator=(const RelayMessageList&) = delete;
  ~RelayMessageList();

  void Get(const im::Message& message, Callback callback);

 private:
  std::unique_ptr<MessageRelay> relay_;
};

#endif  // NEROVA_CORE_MESSAGE_RELAY_RELAY_MESSAGE_LIST_H_
