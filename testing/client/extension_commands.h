// ExtensionCommands: the scriptable client's commands for message
// extensions and reactions (added to a TestClient beside MessageCommands).
// Each names a stored message by its ID; the key comes from this client's
// store, as an app takes it from the message it shows.
//
//   ext_set <ID> <key>=<value> ...    result ext_set code=<n> results=<code>:<key>=<value>@<sequence>,...
//   ext_get <ID>                      result ext_get code=<n> items=<key>=<value>,...
//   ext_delete <ID> [<key> ...]       result ext_delete code=<n> (no keys: clear)
//   react_add <ID> <reaction>         result react_add code=<n>
//   react_remove <ID> <reaction>      result react_remove code=<n>
//   react_get <ID> [max=<n>]          result react_get code=<n> reactions=<id>:<count>:<user>|<user>;...
//   react_users <ID> <reaction> [next=<n>] [count=<n>]
//                                     result react_users code=<n> next=<n> finished=<0|1> users=<user>,...
//
// A message that is not stored here answers code -1. Results print from the
// engine's logic thread when it answers. Owned by main with the client.
#ifndef NEROVA_TESTING_CLIENT_EXTENSION_COMMANDS_H_
#define NEROVA_TESTING_CLIENT_EXTENSION_COMMANDS_H_

#include <functional>
#include <memory>
#include <string>

#include "testing/client/event_printer.h"
#include "testing/client/test_client.h"
#include "testing/support/line_command.h"

namespace im {
class IMEngine;
class Message;
}  // namespace im

namespace nerova::testing {

class ExtensionCommands {
 public:
  ExtensionCommands(EventPrinter* printer, im::IMEngine* engine) : printer_(printer), engine_(engine) {}
  ExtensionCommands(const ExtensionCommands&) = delete;
  ExtensionCommands& operator=(const ExtensionCommands&) = delete;

  void Register(TestClient* client);

 private:
  // Runs |then| with the stored message of the command's first word, or
  // prints "result <name> code=-1".
  void WithMessage(const LineCommand& command, std::function<void(std::unique_ptr<im::Message>)> then);
  void Set(const LineCommand& command);
  void Get(const LineCommand& command);
  void Delete(const LineCommand& command);
  void React(const LineCommand& command, bool add);
  void Reactions(const LineCommand& command);
  void Users(const LineCommand& command);

  EventPrinter* const printer_;
  im::IMEngine* const engine_;
};

}  // namespace nerova::testing

#endif  // NEROVA_TESTING_CLIENT_EXTENSION_COMMANDS_H_
