// RelationshipCommands: the line commands of the test service's
// relationship side (RelationshipService), tried by MessageWorldCommands so
// that nerova-testserver's --commands and the in-process host share them:
//
//   set_profile <user> [nick=<text>] [face=<text>] [allow=<text>]
//                                                    set_profile ok
//   make_friends <user> <user>                       make_friends ok
//   friend_notices on|off                            friend_notices ok
//       (changes of friends, applications, the blacklist and profiles
//       pushed as notices)
//   friend_page_size <n>                             friend_page_size ok
//
// Handles returns false for a name it does not know. Used from the thread
// that reads the commands.
#ifndef NEROVA_TESTING_SERVER_RELATIONSHIP_COMMANDS_H_
#define NEROVA_TESTING_SERVER_RELATIONSHIP_COMMANDS_H_

#include <string>

#include "testing/server/relationship_service.h"
#include "testing/support/line_command.h"

namespace nerova::testing {

class RelationshipCommands {
 public:
  explicit RelationshipCommands(RelationshipService* service) : service_(service) {}

  bool Handles(const LineCommand& command, std::string* answer);

 private:
  RelationshipService* const service_;
};

}  // namespace nerova::testing

#endif  // NEROVA_TESTING_SERVER_RELATIONSHIP_COMMANDS_H_
