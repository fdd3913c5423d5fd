// OfflinePushCommands: the scriptable client's offline-push commands
// (added to a TestClient beside MessageCommands).
//
//   push_token <token> [business=<n>] [brand=<n>] [type=<n>]
//                                result push_token code=<n>
//                                ("-" registers an empty token)
//   push_config_set open=<n> [text=<word>]
//                                result push_config_set code=<n>
//   push_config_get              result push_config_get code=<n> open=<n> text=<word>
//   background [unread=<n>] [brand=<n>]
//                                result background code=<n>
//   foreground [brand=<n>]       result foreground code=<n>
//
// Results print from the engine's logic thread when it answers; a failed
// result adds message=<text>. The token is passed on, never printed. Owned
// by main with the client.
#ifndef NEROVA_TESTING_CLIENT_OFFLINE_PUSH_COMMANDS_H_
#define NEROVA_TESTING_CLIENT_OFFLINE_PUSH_COMMANDS_H_

#include "testing/client/event_printer.h"
#include "testing/client/test_client.h"
#include "testing/support/line_command.h"

namespace im {
class IMEngine;
}  // namespace im

namespace nerova::testing {

class OfflinePushCommands {
 public:
  OfflinePushCommands(EventPrinter* printer, im::IMEngine* engine) : printer_(printer), engine_(engine) {}
  OfflinePushCommands(const OfflinePushCommands&) = delete;
  OfflinePushCommands& operator=(const OfflinePushCommands&) = delete;

  void Register(TestClient* client);

 private:
  EventPrinter* const printer_;
  im::IMEngine* const engine_;
};

}  // namespace nerova::testing

#endif  // NEROVA_TESTING_CLIENT_OFFLINE_PUSH_COMMANDS_H_
