// GroupNoteCommands: the scriptable client's commands and events for group
// information changes, notifications and chat rooms (added to a TestClient
// beside GroupCommands).
//
//   group_rename <group ID> <name>     result group_rename code=<n>
//   group_conversation <group ID>      group_conversation id=<ID> name=<group name>
//                                      result group_conversation code=<n>
//   group_online_count <group ID>      result group_online_count code=<n> count=<n>
//
// It is the engine's group observer; each group event is one line:
//
//   event group_info_changed group=<ID> changes=<type>:<text or number>,...
//   event group_member_enter group=<ID> members=<user IDs>
//   event group_member_leave group=<ID> member=<user ID>
//   event group_member_invited group=<ID> members=<user IDs>
//   event group_member_kicked group=<ID> members=<user IDs>
//   event group_member_info_changed group=<ID> members=<user ID>:<mute seconds>,...
//   event group_created group=<ID>
//   event group_dismissed group=<ID>
//   event group_quit group=<ID>
//
// (the topic events are TopicObserver's, which the engine calls beside it).
// Results and events print from the engine's logic thread. Owned by main
// with the client.
#ifndef NEROVA_TESTING_CLIENT_GROUP_NOTE_COMMANDS_H_
#define NEROVA_TESTING_CLIENT_GROUP_NOTE_COMMANDS_H_

#include <memory>

#include "testing/client/event_printer.h"
#include "testing/client/test_client.h"
#include "testing/support/line_command.h"

namespace im {
class IMEngine;
class IMGroupObserver;
}  // namespace im

namespace nerova::testing {

class GroupNoteCommands {
 public:
  GroupNoteCommands(EventPrinter* printer, im::IMEngine* engine);
  GroupNoteCommands(const GroupNoteCommands&) = delete;
  GroupNoteCommands& operator=(const GroupNoteCommands&) = delete;
  ~GroupNoteCommands();

  // Adds the commands and adds itself to the engine's group observers.
  void Register(TestClient* client);

 private:
  void Rename(const LineCommand& command);
  void Conversation(const LineCommand& command);
  void OnlineCount(const LineCommand& command);

  EventPrinter* const printer_;
  im::IMEngine* const engine_;
  std::shared_ptr<im::IMGroupObserver> observer_;
};

}  // namespace nerova::testing

#endif  // NEROVA_TESTING_CLIENT_GROUP_NOTE_COMMANDS_H_
