/*
 * Runs the profile and friend commands, each as one engine call whose callback prints the answer.
 * Register binds the names to the handlers through this, so the object has to stay alive while the
 * client can run commands. The callbacks need just the printer and capture its pointer by value.
 * Where an answer is a list, its entries print first and the result line, with the count, closes
 * it.
 */
#include "testing/client/relationship_commands.h"

#include <string>
#include <vector>

#include "core/engine/im_engine.h"

namespace nerova::testing {

void RelationshipCommands::Register(TestClient* client) {
  client->AddCommand("set_self_nick", "set_self_nick <text>",
                     [this](const LineCommand& command) { SetSelfNick(command); });
  client->AddCommand("users", "users <user ID> [<user ID> ...]",
                     [this](const LineCommand& command) { Users(command); });
  client->AddCommand("friends", "friends", [this](const LineCommand& command) { Friends(command); });
}

void RelationshipCommands::SetSelfNick(const LineCommand& command) {
  im::UserInfoItem item;
  // The profile is changed by tag and typed value, so the tag and value_type must agree with the
  // field that is filled, here string_value. Only the first word becomes the nick.
  item.tag = "Tag_Profile_IM_Nick";
  item.value_type = im::UserInfoItem::kValueTypeString;
  item.string_value = command.Word(0);
  EventPrinter* printer = printer_;
  engine_->SetSelfInfo({item}, [printer](int32_t code, const std::string& message) {
    printer->Print(LineCommand::ResultLine("set_self_info", code, message));
  });
}

void RelationshipCommands::Users(const LineCommand& command) {
  EventPrinter* printer = printer_;
  // The words go on unfiltered, so one with an equals sign counts as a user ID here too. The count
  // printed is of the profiles returned, which need not equal the IDs asked for.
  engine_->GetUsersInfo(command.words(), {},
                        [printer](int32_t code, const std::string& message, const std::vector<im::UserInfo>& infos) {
                          for (const im::UserInfo& info : infos) {
                            printer->Print("user " + LineCommand::FormatField("user", info.user_id) + " " +
                                           LineCommand::FormatField("nick", info.nick_name));
                          }
                          printer->Print(LineCommand::ResultLine("users", code, message) +
                                         " count=" + std::to_string(infos.size()));
                        });
}

void RelationshipCommands::Friends(const LineCommand& /*command*/) {
  EventPrinter* printer = printer_;
  engine_->GetFriendList(
      [printer](int32_t code, const std::string& message, const std::vector<im::FriendInfo>& friends) {
        for (const im::FriendInfo& info : friends) {
          printer->Print("friend " + LineCommand::FormatField("user", info.user_id) + " " +
                         LineCommand::FormatField("nick", info.nick_name) + " " +
                         LineCommand::FormatField("remark", info.remark));
        }
        // On a failure the code and the count still print together, so scripts should check the
        // code before the count.
        printer->Print(LineCommand::ResultLine("friends", code, message) + " count=" + std::to_string(friends.size()));
      });
}

}  // namespace nerova::testing
