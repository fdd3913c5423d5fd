/*
 * Prints the engine's group events as text lines and runs commands that rename a group, read its
 * conversation and count its members online. Constructing GroupNoteCommands creates the
 * GroupEventPrinter, but events reach it only once Register has handed it to the engine. Events
 * and command answers go to the same EventPrinter; event lines start with the word event, and an
 * answer ends with its result line. The command callbacks hold only the printer pointer, so the
 * printer has to outlive pending requests.
 */
#include "testing/client/group_note_commands.h"

#include <map>
#include <set>
#include <string>
#include <vector>

#include "core/engine/im_engine.h"
#include "core/engine/observer/im_group_observer.h"
#include "testing/support/null_group_observer.h"

namespace nerova::testing {

namespace {

// Joins the user IDs with commas, as in ann,bob; an empty list gives an empty string.
std::string Users(const std::vector<im::GroupMemberInfo>& members) {
  std::string text;
  for (const im::GroupMemberInfo& member : members) text += (text.empty() ? "" : ",") + member.user_id;
  return text;
}

// Prints each group event as one line; the topic events are the topic
// observer's, which the engine calls beside this one.
class GroupEventPrinter : public NullGroupObserver {
 public:
  explicit GroupEventPrinter(EventPrinter* printer) : printer_(printer) {}

  void OnMemberEnter(const std::string& g, const std::vector<im::GroupMemberInfo>& members) override {
    Print("group_member_enter", g, LineCommand::FormatField("members", Users(members)));
  }
  void OnMemberLeave(const std::string& g, const im::GroupMemberInfo& member) override {
    Print("group_member_leave", g, LineCommand::FormatField("member", member.user_id));
  }
  // The unnamed member parameter is left out of the line, here and in OnMemberKicked; only the
  // members in the list are printed.
  void OnMemberInvited(const std::string& g, const im::GroupMemberInfo&,
                       const std::vector<im::GroupMemberInfo>& members) override {
    Print("group_member_invited", g, LineCommand::FormatField("members", Users(members)));
  }
  void OnMemberKicked(const std::string& g, const im::GroupMemberInfo&,
                      const std::vector<im::GroupMemberInfo>& members) override {
    Print("group_member_kicked", g, LineCommand::FormatField("members", Users(members)));
  }
  void OnGroupInfoChanged(const std::string& g, const std::vector<im::GroupInfoChangeItem>& changes) override {
    std::string text;
    // A change prints as type:value. The text is used when there is one, the number when the text
    // is empty: type 1 with value team and type 6 with int_value 3 give 1:team,6:3.
    for (const im::GroupInfoChangeItem& change : changes) {
      if (!text.empty()) text += ',';
      text += std::to_string(change.change_type);
      text += ':';
      text += change.value.empty() ? std::to_string(change.int_value) : change.value;
    }
    Print("group_info_changed", g, LineCommand::FormatField("changes", text));
  }
  void OnMemberInfoChanged(const std::string& g, const std::vector<im::GroupMemberInfoChangeItem>& changes) override {
    std::string text;
    // Only the mute time is printed for a member, as in ann:60, whatever else the change item
    // holds.
    for (const auto& change : changes) {
      text += (text.empty() ? "" : ",") + change.user_id + ":" + std::to_string(change.shutup_time);
    }
    Print("group_member_info_changed", g, LineCommand::FormatField("members", text));
  }
  void OnGroupCreated(const std::string& g) override { Print("group_created", g, ""); }
  // Shares its name with the group_quit command; the word event at the start of the line tells it
  // from that command's result.
  void OnQuitFromGroup(const std::string& g) override { Print("group_quit", g, ""); }
  void OnGroupDismissed(const std::string& g, const im::GroupMemberInfo&) override {
    Print("group_dismissed", g, "");
  }

 private:
  // Builds the frame the events share: the word event, the name, the group field, then rest. The
  // space before rest is added only when rest has text, so group_created ends without a trailing
  // blank.
  void Print(const std::string& name, const std::string& group_id, const std::string& rest) {
    printer_->Print("event " + name + " " + LineCommand::FormatField("group", group_id) + (rest.empty() ? "" : " ") +
                    rest);
  }

  // Not owned; it has to stay valid as long as the engine can deliver events to this observer.
  EventPrinter* const printer_;
};

}  // namespace

GroupNoteCommands::GroupNoteCommands(EventPrinter* printer, im::IMEngine* engine)
    : printer_(printer), engine_(engine), observer_(std::make_shared<GroupEventPrinter>(printer)) {}

GroupNoteCommands::~GroupNoteCommands() = default;

void GroupNoteCommands::Register(TestClient* client) {
  engine_->SetGroupObserver(observer_);
  client->AddCommand("group_rename", "group_rename <group ID> <name>",
                     [this](const LineCommand& command) { Rename(command); });
  client->AddCommand("group_conversation", "group_conversation <group ID>",
                     [this](const LineCommand& command) { Conversation(command); });
  client->AddCommand("group_online_count", "group_online_count <group ID>",
                     [this](const LineCommand& command) { OnlineCount(command); });
}

void GroupNoteCommands::Rename(const LineCommand& command) {
  im::GroupInfoModifyParam param;
  param.group_info.group_id = command.Word(0);
  param.group_info.group_name = command.Word(1);
  // The flag marks the name as the one field to change, so the fields of group_info left unset
  // here are not meant as changes.
  param.modify_flag = im::GroupInfoModifyParam::kModifyGroupName;
  EventPrinter* printer = printer_;
  engine_->SetGroupInfo(param, [printer](int32_t code, const std::string& message) {
    printer->Print(LineCommand::ResultLine("group_rename", code, message));
  });
}

void GroupNoteCommands::Conversation(const LineCommand& command) {
  EventPrinter* printer = printer_;
  // The 2 selects a group conversation, the same number MessageCommands::Clear passes for a group.
  engine_->GetConversationInfo(
      im::ConversationKey(2, command.Word(0)),
      [printer](int32_t code, const std::string& message, std::unique_ptr<im::Conversation> conversation) {
        // If a success comes without a conversation, only the result line prints.
        if (code == 0 && conversation != nullptr) {
          printer->Print("group_conversation " + LineCommand::FormatField("id", conversation->group_id) + " " +
                         LineCommand::FormatField("name", conversation->group_name));
        }
        printer->Print(LineCommand::ResultLine("group_conversation", code, message));
      });
}

void GroupNoteCommands::OnlineCount(const LineCommand& command) {
  EventPrinter* printer = printer_;
  engine_->GetGroupOnlineMemberCount(command.Word(0), [printer](int32_t code, const std::string& message,
                                                                uint32_t count) {
    printer->Print(LineCommand::ResultLine("group_online_count", code, message) + " count=" + std::to_string(count));
  });
}

}  // namespace nerova::testing
