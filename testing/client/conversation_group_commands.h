// ConversationGroupCommands: the scriptable client's commands for
// conversation groups and pins, and a conversation observer that prints
// the group and pin events (one of the client's conversation observers:
// the engine tells each).
//
//   conv_group_create <name> <key> [<key> ...]    result conv_group_create code=<n>
//   conv_group_rename <old name> <new name>       result conv_group_rename code=<n>
//   conv_group_delete <name>                      result conv_group_delete code=<n>
//   conv_group_add <name> <key> [<key> ...]       result conv_group_add code=<n>
//   conv_group_remove <name> <key> [<key> ...]    result conv_group_remove code=<n>
//   conv_groups                                   result conv_groups code=<n> groups=<name,...>
//   conv_pin <key> on|off                         result conv_pin code=<n>
//   conv_mark <key> <mark type> on|off            result conv_mark code=<n>
//   (a key is "c2c_<user ID>" or "group_<group ID>")
//
// Events: "event conv_group_created name=<name> conversations=<key,...>",
// "event conv_group_deleted name=<name>", "event conv_group_renamed
// old=<name> new=<name>", "event conv_group_added name=<name>
// conversations=<key,...>", "event conv_group_removed name=<name>
// conversations=<key,...>", "event conv_changed
// conversations=<key:pinned|unpinned:mark,...>".
// Results and events print from the engine's logic thread. Owned by main
// with the client.
#ifndef NEROVA_TESTING_CLIENT_CONVERSATION_GROUP_COMMANDS_H_
#define NEROVA_TESTING_CLIENT_CONVERSATION_GROUP_COMMANDS_H_

#include <memory>

#include "testing/client/event_printer.h"
#include "testing/client/test_client.h"
#include "testing/support/line_command.h"

namespace im {
class IMEngine;
class IMConversationObserver;
}  // namespace im

namespace nerova::testing {

class ConversationGroupCommands {
 public:
  ConversationGroupCommands(EventPrinter* printer, im::IMEngine* engine);
  ConversationGroupCommands(const ConversationGroupCommands&) = delete;
  ConversationGroupCommands& operator=(const ConversationGroupCommands&) = delete;
  ~ConversationGroupCommands();

  void Register(TestClient* client);

 private:
  void Create(const LineCommand& command);
  void Rename(const LineCommand& command);
  void Delete(const LineCommand& command);
  void Members(const LineCommand& command, bool add);
  void List(const LineCommand& command);
  void Pin(const LineCommand& command);
  void Mark(const LineCommand& command);

  EventPrinter* const printer_;
  im::IMEngine* const engine_;
  std::shared_ptr<im::IMConversationObserver> observer_;
};

}  // namespace nerova::testing

#endif  // NEROVA_TESTING_CLIENT_CONVERSATION_GROUP_COMMANDS_H_
