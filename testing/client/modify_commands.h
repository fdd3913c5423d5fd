// ModifyCommands: the scriptable client's command for changing a message
// it holds (added to a TestClient beside MessageCommands).
//
//   modify <ID> text=<word> [version=<n>]
//                            result modify code=<n> [message=<text>]
//                                version=<n> <message>
//                            (the stored message of the ID, its elements
//                            replaced by one text, sent as a modification;
//                            version= sends it as of that version, as a
//                            device that missed a change would; code -1
//                            when it is not stored here)
//
// Messages print in MessagePrinter's form; results print from the engine's
// logic thread when it answers. Owned by main with the client.
#ifndef NEROVA_TESTING_CLIENT_MODIFY_COMMANDS_H_
#define NEROVA_TESTING_CLIENT_MODIFY_COMMANDS_H_

#include "testing/client/event_printer.h"
#include "testing/client/test_client.h"
#include "testing/support/line_command.h"

namespace im {
class IMEngine;
}  // namespace im

namespace nerova::testing {

class ModifyCommands {
 public:
  ModifyCommands(EventPrinter* printer, im::IMEngine* engine) : printer_(printer), engine_(engine) {}
  ModifyCommands(const ModifyCommands&) = delete;
  ModifyCommands& operator=(const ModifyCommands&) = delete;

  void Register(TestClient* client);

 private:
  void Modify(const LineCommand& command);

  EventPrinter* const printer_;
  im::IMEngine* const engine_;
};

}  // namespace nerova::testing

#endif  // NEROVA_TESTING_CLIENT_MODIFY_COMMANDS_H_
