// RevokeCommands: the scriptable client's commands for revoking messages
// and looking up stored ones (added to a TestClient beside MessageCommands).
//
//   lookup <ID> [<ID> ...]   lookup_message <message>   (one per message found)
//                            result lookup code=<n> count=<n>
//                            (the stored messages of these IDs, through the
//                            engine's lookup by message ID)
//   revoke <ID> [reason=<word>]
//                            result revoke code=<n> [message=<text>]
//                            (the stored message of the ID revoked; code -1
//                            when it is not stored here)
//
// Messages print in MessagePrinter's form; results print from the engine's
// logic thread when it answers. Owned by main with the client.
#ifndef NEROVA_TESTING_CLIENT_REVOKE_COMMANDS_H_
#define NEROVA_TESTING_CLIENT_REVOKE_COMMANDS_H_

#include "testing/client/event_printer.h"
#include "testing/client/test_client.h"
#include "testing/support/line_command.h"

namespace im {
class IMEngine;
}  // namespace im

namespace nerova::testing {

class RevokeCommands {
 public:
  RevokeCommands(EventPrinter* printer, im::IMEngine* engine) : printer_(printer), engine_(engine) {}
  RevokeCommands(const RevokeCommands&) = delete;
  RevokeCommands& operator=(const RevokeCommands&) = delete;

  void Register(TestClient* client);

 private:
  void Lookup(const LineCommand& command);
  void Revoke(const LineCommand& command);

  EventPrinter* const printer_;
  im::IMEngine* const engine_;
};

}  // namespace nerova::testing

#endif  // NEROVA_TESTING_CLIENT_REVOKE_COMMANDS_H_
