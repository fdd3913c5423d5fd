// nerova-testclient: the scriptable client (see test_client.h). Reads
// commands from standard input, one a line, until "quit" or the end of the
// input, and prints results and engine events on standard output.
#include <cstdio>
#include <iostream>
#include <memory>
#include <string>

#include "core/engine/im_engine.h"
#include "core/conversation/manager/conversation_module_factory.h"
#include "core/relationship/manager/relationship_module_factory.h"
#include "core/group/manager/group_module_factory.h"
#include "testing/client/event_printer.h"
#include "testing/client/conversation_group_commands.h"
#include "testing/client/conversation_unread_commands.h"
#include "testing/client/extension_commands.h"
#include "testing/client/friendship_commands.h"
#include "testing/client/group_attr_commands.h"
#include "testing/client/group_commands.h"
#include "testing/client/group_note_commands.h"
#include "testing/client/topic_commands.h"
#include "testing/client/group_member_commands.h"
#include "testing/client/message_commands.h"
#include "testing/client/modify_commands.h"
#include "testing/client/offline_push_commands.h"
#include "testing/client/receipt_commands.h"
#include "testing/client/relationship_commands.h"
#include "testing/client/revoke_commands.h"
#include "testing/client/search_commands.h"
#include "testing/client/signaling_commands.h"
#include "testing/client/test_client.h"

// Puts the module factory in place first, then builds the printer, the client and one command set
// after another, and last feeds standard input to the client until it quits. The sets hook
// themselves into the client through Register, so the client has to exist before them and the
// reading loop has to come after them. Both ways out return 0, so the exit status says nothing
// about commands that failed; that is told by the printed lines.
int main() {
  // The real conversation manager, message center, relationship module and
  // group manager, made when the engine is first asked for.
  EngineModuleFactory::SetForProcess(std::make_unique<GroupModuleFactory>(
      std::make_unique<RelationshipModuleFactory>(std::make_unique<ConversationModuleFactory>())));
  // Never destroyed, like the engine they drive: the engine's threads may
  // still print through them while the process ends.
  static auto* const printer = new nerova::testing::EventPrinter(stdout);
  // The first call of GetInstance in main, and it must stay below SetForProcess: an engine asked
  // for earlier would be made without these modules.
  static auto* const client = new nerova::testing::TestClient(printer, im::IMEngine::GetInstance());
  // Sets register their commands by name, and AddCommand replaces a name that exists already, so
  // if two sets use one name the later Register wins. Mind this when adding or moving a set.
  static auto* const messages = new nerova::testing::MessageCommands(printer, im::IMEngine::GetInstance());
  messages->Register(client);
  static auto* const revokes = new nerova::testing::RevokeCommands(printer, im::IMEngine::GetInstance());
  revokes->Register(client);
  static auto* const receipts = new nerova::testing::ReceiptCommands(printer, im::IMEngine::GetInstance());
  receipts->Register(client);
  static auto* const modifies = new nerova::testing::ModifyCommands(printer, im::IMEngine::GetInstance());
  modifies->Register(client);
  static auto* const searches = new nerova::testing::SearchCommands(printer, im::IMEngine::GetInstance());
  searches->Register(client);
  static auto* const extensions = new nerova::testing::ExtensionCommands(printer, im::IMEngine::GetInstance());
  extensions->Register(client);
  static auto* const relationships =
      new nerova::testing::RelationshipCommands(printer, im::IMEngine::GetInstance());
  relationships->Register(client);
  static auto* const friendships = new nerova::testing::FriendshipCommands(printer, im::IMEngine::GetInstance());
  friendships->Register(client);
  static auto* const conversation_groups =
      new nerova::testing::ConversationGroupCommands(printer, im::IMEngine::GetInstance());
  conversation_groups->Register(client);
  static auto* const conversation_unread =
      new nerova::testing::ConversationUnreadCommands(printer, im::IMEngine::GetInstance());
  conversation_unread->Register(client);
  static auto* const groups = new nerova::testing::GroupCommands(printer, im::IMEngine::GetInstance());
  groups->Register(client);
  // Register of this set also hands its topic observer to the engine, which puts the observer in
  // place before an "init" line can be read.
  static auto* const topics = new nerova::testing::TopicCommands(printer, im::IMEngine::GetInstance());
  topics->Register(client);
  static auto* const group_attrs = new nerova::testing::GroupAttrCommands(printer, im::IMEngine::GetInstance());
  group_attrs->Register(client);
  static auto* const group_notes = new nerova::testing::GroupNoteCommands(printer, im::IMEngine::GetInstance());
  group_notes->Register(client);
  static auto* const group_members =
      new nerova::testing::GroupMemberCommands(printer, im::IMEngine::GetInstance());
  group_members->Register(client);
  static auto* const signaling = new nerova::testing::SignalingCommands(printer, im::IMEngine::GetInstance());
  signaling->Register(client);
  static auto* const offline_push = new nerova::testing::OfflinePushCommands(printer, im::IMEngine::GetInstance());
  offline_push->Register(client);
  // Printed after the last Register, so a parent that waits for this line can send any command at
  // once.
  printer->Print("ready");
  std::string line;
  // A last line without a newline still counts: getline yields it and fails on the next call.
  while (std::getline(std::cin, line)) {
    // The client has quit by the time Run returns false, so Quit is not called again here.
    if (!client->Run(line)) return 0;
  }
  // Reached when the input ends without "quit", for example when the parent closes its pipe; the
  // engine is still shut down before the process exits.
  client->Quit();
  return 0;
}
