// ChatMessageListener: prints each message as it is received, also those
// that arrive by synchronisation after a login:
//   recv c2c from=<sender> text=<text>
//   recv group group=<group ID> from=<sender> text=<text>
// The text (of the message's text elements, "<custom>" for any other kind)
// ends the line; its line breaks and backslashes are escaped.
//
// Called on the main queue. Owned by ChatClient.
#ifndef NEROVA_EXAMPLES_CHAT_CHAT_MESSAGE_LISTENER_H_
#define NEROVA_EXAMPLES_CHAT_CHAT_MESSAGE_LISTENER_H_

#include <nerova/V2KEVListener.h>
#include <nerova/V2KEVMessage.h>

#include <string>

#include "chat_output.h"

class ChatMessageListener : public V2KEVAdvancedMsgListener {
 public:
  explicit ChatMessageListener(ChatOutput* out) : out_(out) {}

  void OnRecvNewMessage(const V2KEVMessage& message) override;

  // The text a message shows: its text elements, joined.
  static std::string TextOf(const V2KEVMessage& message);

 private:
  ChatOutput* const out_;
};

#endif  // NEROVA_EXAMPLES_CHAT_CHAT_MESSAGE_LISTENER_H_
