// SearchCommands: the scriptable client's message search commands (added to
// a TestClient beside MessageCommands).
//
//   search_local <keyword>... [c2c=<peer>|group=<ID>] [all=1] [size=<n>]
//                [page=<n>]
//   search_cloud <keyword>... [c2c=<peer>|group=<ID>] [all=1] count=<n>
//                [cursor=<text>] [position=<seconds>]
//       search_item conversation=<c2c|group>_<ID> count=<n> time=<n>
//       search_message <message>           (each message an item carries)
//       result search_local code=<n> [message=<text>] total=<n> items=<n>
//       result search_cloud code=<n> [message=<text>] total=<n> cursor=<text>
//                           items=<n>
//
// Words without "=" are the keywords; all=1 asks for messages that hold
// every keyword; position=<seconds> (either command) ends the time window
// (default: now). Messages print in MessagePrinter's form; everything
// prints from the engine's logic thread when it answers. Owned by main with
// the client.
#ifndef NEROVA_TESTING_CLIENT_SEARCH_COMMANDS_H_
#define NEROVA_TESTING_CLIENT_SEARCH_COMMANDS_H_

#include "testing/client/event_printer.h"
#include "testing/client/test_client.h"
#include "testing/support/line_command.h"

namespace im {
class IMEngine;
}  // namespace im

namespace nerova::testing {

class SearchCommands {
 public:
  SearchCommands(EventPrinter* printer, im::IMEngine* engine) : printer_(printer), engine_(engine) {}
  SearchCommands(const SearchCommands&) = delete;
  SearchCommands& operator=(const SearchCommands&) = delete;

  void Register(TestClient* client);

 private:
  void SearchLocal(const LineCommand& command);
  void SearchCloud(const LineCommand& command);

  EventPrinter* const printer_;
  im::IMEngine* const engine_;
};

}  // namespace nerova::testing

#endif  // NEROVA_TESTING_CLIENT_SEARCH_COMMANDS_H_
