// GroupCommands: the scriptable client's group commands (added to a
// TestClient beside MessageCommands).
//
//   group_create <type> <name> [<member user ID> ...]
//                            result group_create code=<n> group_id=<ID>
//   group_invite <group ID> <user ID> [<user ID> ...]
//                            result group_invite code=<n> results=<user:result,...>
//   group_join <group ID>    result group_join code=<n> joined=<0|1>
//   group_quit <group ID>    result group_quit code=<n>
//   group_dismiss <group ID> result group_dismiss code=<n>
//   group_list               joined_group id=<ID> name=<name> type=<type>  (one per group)
//                            result group_list code=<n> count=<n>
//
// Results print from the engine's logic thread when it answers; a failure
// adds message=<text>. Owned by main with the client.
#ifndef NEROVA_TESTING_CLIENT_GROUP_COMMANDS_H_
#define NEROVA_TESTING_CLIENT_GROUP_COMMANDS_H_

#include "testing/client/event_printer.h"
#include "testing/client/test_client.h"
#include "testing/support/line_command.h"

namespace im {
class IMEngine;
}  // namespace im

namespace nerova::testing {

class GroupCommands {
 public:
  GroupCommands(EventPrinter* printer, im::IMEngine* engine) : printer_(printer), engine_(engine) {}
  GroupCommands(const GroupCommands&) = delete;
  GroupCommands& operator=(const GroupCommands&) = delete;

  void Register(TestClient* client);

 private:
  void Create(const LineCommand& command);
  void Invite(const LineCommand& command);
  void Join(const LineCommand& command);
  void Quit(const LineCommand& command);
  void Dismiss(const LineCommand& command);
  void List(const LineCommand& command);

  EventPrinter* const printer_;
  im::IMEngine* const engine_;
};

}  // namespace nerova::testing

#endif  // NEROVA_TESTING_CLIENT_GROUP_COMMANDS_H_
