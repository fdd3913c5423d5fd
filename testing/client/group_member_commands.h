// GroupMemberCommands: the scriptable client's group member commands (added
// to a TestClient beside GroupCommands).
//
//   group_members <group ID>   group_member id=<user ID> role=<n> name_card=<text>  (one per member)
//                              result group_members code=<n> count=<n>
//     every page of the member list, one after the other
//   group_member_set <group ID> <user ID> [name_card=<text>] [role=<n>] [shutup=<seconds>]
//                              result group_member_set code=<n>
//
// Results print from the engine's logic thread when it answers; a failure
// adds message=<text>. Owned by main with the client.
#ifndef NEROVA_TESTING_CLIENT_GROUP_MEMBER_COMMANDS_H_
#define NEROVA_TESTING_CLIENT_GROUP_MEMBER_COMMANDS_H_

#include <cstdint>
#include <string>

#include "testing/client/event_printer.h"
#include "testing/client/test_client.h"
#include "testing/support/line_command.h"

namespace im {
class IMEngine;
}  // namespace im

namespace nerova::testing {

class GroupMemberCommands {
 public:
  GroupMemberCommands(EventPrinter* printer, im::IMEngine* engine) : printer_(printer), engine_(engine) {}
  GroupMemberCommands(const GroupMemberCommands&) = delete;
  GroupMemberCommands& operator=(const GroupMemberCommands&) = delete;

  void Register(TestClient* client);

 private:
  void List(const LineCommand& command);
  // Asks for the page from |next_sequence|; |count| members printed so far.
  void ListFrom(const std::string& group_id, uint64_t next_sequence, size_t count, int pages);
  void Set(const LineCommand& command);

  EventPrinter* const printer_;
  im::IMEngine* const engine_;
};

}  // namespace nerova::testing

#endif  // NEROVA_TESTING_CLIENT_GROUP_MEMBER_COMMANDS_H_
