// RelationshipCommands: the scriptable client's commands for profiles and
// friends (added to a TestClient beside MessageCommands).
//
//   set_self_nick <text>   result set_self_info code=<n> [message=<text>]
//   users <ID> [<ID> ...]  user user=<ID> nick=<text>   (one per profile)
//                          result users code=<n> count=<n>
//   friends                friend user=<ID> nick=<text> remark=<text>
//                          result friends code=<n> count=<n>
//
// Results print from the engine's logic thread when it answers. Owned by
// main with the client.
#ifndef NEROVA_TESTING_CLIENT_RELATIONSHIP_COMMANDS_H_
#define NEROVA_TESTING_CLIENT_RELATIONSHIP_COMMANDS_H_

#include "testing/client/event_printer.h"
#include "testing/client/test_client.h"
#include "testing/support/line_command.h"

namespace im {
class IMEngine;
}  // namespace im

namespace nerova::testing {

class RelationshipCommands {
 public:
  RelationshipCommands(EventPrinter* printer, im::IMEngine* engine) : printer_(printer), engine_(engine) {}
  RelationshipCommands(const RelationshipCommands&) = delete;
  RelationshipCommands& operator=(const RelationshipCommands&) = delete;

  void Register(TestClient* client);

 private:
  void SetSelfNick(const LineCommand& command);
  void Users(const LineCommand& command);
  void Friends(const LineCommand& command);

  EventPrinter* const printer_;
  im::IMEngine* const engine_;
};

}  // namespace nerova::testing

#endif  // NEROVA_TESTING_CLIENT_RELATIONSHIP_COMMANDS_H_
