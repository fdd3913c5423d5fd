// ConversationUnreadCommands: the scriptable client's commands for the
// conversation list with its unread counts and for the overall unread total,
// and a conversation observer (one of the client's; the engine tells each)
// that prints the changes of that total.
//
//   conversations    one line per conversation, newest first:
//                    conversation key=<c2c_<user>|group_<group>> unread=<n> name=<group name>
//                      last=<ID of the last message, or ->
//                    then: result conversations code=<n> count=<conversations>
//   unread_total     result unread_total code=<n> value=<total>
//
// Event: "event unread_total value=<n>" whenever the engine reports a new
// overall total (it reports them once the total was asked for since the
// login).
// Results and events print from the engine's logic thread. Owned by main
// with the client.
#ifndef NEROVA_TESTING_CLIENT_CONVERSATION_UNREAD_COMMANDS_H_
#define NEROVA_TESTING_CLIENT_CONVERSATION_UNREAD_COMMANDS_H_

#include <memory>

#include "testing/client/event_printer.h"
#include "testing/client/test_client.h"
#include "testing/support/line_command.h"

namespace im {
class IMEngine;
class IMConversationObserver;
}  // namespace im

namespace nerova::testing {

class ConversationUnreadCommands {
 public:
  ConversationUnreadCommands(EventPrinter* printer, im::IMEngine* engine);
  ConversationUnreadCommands(const ConversationUnreadCommands&) = delete;
  ConversationUnreadCommands& operator=(const ConversationUnreadCommands&) = delete;
  ~ConversationUnreadCommands();

  void Register(TestClient* client);

 private:
  void List(const LineCommand& command);
  void Total(const LineCommand& command);

  EventPrinter* const printer_;
  im::IMEngine* const engine_;
  std::shared_ptr<im::IMConversationObserver> observer_;
};

}  // namespace nerova::testing

#endif  // NEROVA_TESTING_CLIENT_CONVERSATION_UNREAD_COMMANDS_H_
