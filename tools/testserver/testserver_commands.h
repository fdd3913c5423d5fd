// TestServerCommands: what nerova-testserver does with each line of its
// standard input when it runs with --commands. One command a line, one
// answer line each:
//
//   add_user <user_id> <user_sig>   user id=<user_id> tiny_id=<n>
//   single_device on|off            ok single_device
//   expire <user_id> on|off         ok expire
//   reset                           ok reset          (every connection reset)
//   kick <user_id> [device]         ok kick value=<push value, 0: no session>
//   sessions                        sessions count=<n> [<user>@<device> ...]
//   acks                            acks count=<n> [<user> ...]
//   offlines                        offlines count=<n> [<user>@<device>:<kick 0/1> ...]
//   quit                            ok quit           (the server stops)
//
// Anything else is answered "error ...". User signatures are taken, never
// written back. Runs on the thread that reads the input; the world it drives
// is thread-safe and outlives it.
#ifndef NEROVA_TOOLS_TESTSERVER_TESTSERVER_COMMANDS_H_
#define NEROVA_TOOLS_TESTSERVER_TESTSERVER_COMMANDS_H_

#include <string>

#include "testing/server/login_world.h"
#include "testing/support/line_command.h"

class TestServerCommands {
 public:
  explicit TestServerCommands(nerova::testing::LoginWorld* world) : world_(world) {}

  // The answer line of |command|; |*quit| becomes true for "quit".
  std::string Run(const nerova::testing::LineCommand& command, bool* quit);

 private:
  nerova::testing::LoginWorld* const world_;
};

#endif  // NEROVA_TOOLS_TESTSERVER_TESTSERVER_COMMANDS_H_
