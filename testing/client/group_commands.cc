/*
 * Turns typed group commands into engine requests and prints the answers as text lines. Register
 * binds each command name to a private method, which reads its arguments by position, starts the
 * request and returns; the callback it passed prints once the engine answers. The callbacks
 * capture a copy of the printer pointer instead of this, so they depend on the printer staying
 * alive and not on the commands object. Arguments are not checked here, so a missing word goes to
 * the engine as Word returns it.
 */
#include "testing/client/group_commands.h"

#include <string>
#include <vector>

#include "core/engine/im_engine.h"

namespace nerova::testing {

namespace {

// Collects the words from index first to the end, for commands that take an open-ended list of
// users. For "group_create Public team ann bob" first is 2 and the result is ann, bob; a line
// without such words gives an empty list.
std::vector<std::string> WordsFrom(const LineCommand& command, size_t first) {
  std::vector<std::string> words;
  for (size_t i = first; i < command.words().size(); ++i) words.push_back(command.words()[i]);
  return words;
}

}  // namespace

void GroupCommands::Register(TestClient* client) {
  client->AddCommand("group_create", "group_create <type> <name> [<member> ...]",
                     [this](const LineCommand& command) { Create(command); });
  client->AddCommand("group_invite", "group_invite <group ID> <user ID> [<user ID> ...]",
                     [this](const LineCommand& command) { Invite(command); });
  client->AddCommand("group_join", "group_join <group ID>", [this](const LineCommand& command) { Join(command); });
  client->AddCommand("group_quit", "group_quit <group ID>", [this](const LineCommand& command) { Quit(command); });
  client->AddCommand("group_dismiss", "group_dismiss <group ID>",
                     [this](const LineCommand& command) { Dismiss(command); });
  client->AddCommand("group_list", "group_list", [this](const LineCommand& command) { List(command); });
}

void GroupCommands::Create(const LineCommand& command) {
  im::GroupInfo info;
  info.group_type = command.Word(0);
  info.group_name = command.Word(1);
  std::vector<im::GroupMemberInfo> members;
  for (const std::string& user_id : WordsFrom(command, 2)) {
    im::GroupMemberInfo member;
    member.user_id = user_id;
    members.push_back(member);
  }
  EventPrinter* printer = printer_;
  // The new group's ID comes only with the answer, so the line prints the id the engine hands
  // back.
  engine_->CreateGroup(info, members, [printer](int32_t code, const std::string& message, const std::string& id) {
    printer->Print(LineCommand::ResultLine("group_create", code, message) + " group_id=" + id);
  });
}

void GroupCommands::Invite(const LineCommand& command) {
  EventPrinter* printer = printer_;
  engine_->InviteGroupMembers(
      command.Word(0), WordsFrom(command, 1), "",
      [printer](int32_t code, const std::string& message, const std::vector<im::GroupMemberOperationResult>& results) {
        std::string text;
        // Users have results of their own beside the overall code, for example
        // results=ann:1,bob:0. An empty list leaves results= with nothing after it.
        for (const auto& result : results) {
          if (!text.empty()) text += ",";
          text += result.user_id + ":" + std::to_string(result.result);
        }
        printer->Print(LineCommand::ResultLine("group_invite", code, message) + " results=" + text);
      });
}

void GroupCommands::Join(const LineCommand& command) {
  EventPrinter* printer = printer_;
  engine_->JoinGroup(command.Word(0), "", [printer](int32_t code, const std::string& message, bool joined) {
    printer->Print(LineCommand::ResultLine("group_join", code, message) + " joined=" + (joined ? "1" : "0"));
  });
}

void GroupCommands::Quit(const LineCommand& command) {
  EventPrinter* printer = printer_;
  engine_->QuitGroup(command.Word(0), [printer](int32_t code, const std::string& message) {
    printer->Print(LineCommand::ResultLine("group_quit", code, message));
  });
}

void GroupCommands::Dismiss(const LineCommand& command) {
  EventPrinter* printer = printer_;
  engine_->DeleteGroup(command.Word(0), [printer](int32_t code, const std::string& message) {
    printer->Print(LineCommand::ResultLine("group_dismiss", code, message));
  });
}

void GroupCommands::List(const LineCommand&) {
  EventPrinter* printer = printer_;
  engine_->GetJoinedGroupList(
      [printer](int32_t code, const std::string& message, const std::vector<im::GroupInfo>& groups) {
        // The groups print before the result line and in the same callback, so a reader that sees
        // the result line has already been given the whole list.
        for (const im::GroupInfo& group : groups) {
          printer->Print("joined_group " + LineCommand::FormatField("id", group.group_id) + " " +
                         LineCommand::FormatField("name", group.group_name) + " " +
                         LineCommand::FormatField("type", group.group_type));
        }
        printer->Print(LineCommand::ResultLine("group_list", code, message) + " count=" + std::to_string(groups.size()));
      });
}

}  // namespace nerova::testing
