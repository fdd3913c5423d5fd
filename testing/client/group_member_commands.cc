/*
 * Lists a group's members page by page and changes chosen fields of one member. List starts
 * ListFrom at sequence 0, and ListFrom calls itself from the engine's callback with the next
 * sequence, so a list has one page request open at a time and its pages print in order. Set sends
 * one change request built from the options on the line.
 */
#include "testing/client/group_member_commands.h"

#include <cstdlib>
#include <vector>

#include "core/engine/im_engine.h"

namespace nerova::testing {

namespace {

// A member list longer than this many pages is cut off (the service pages
// by 100).
constexpr int kMaxPages = 50;

}  // namespace

void GroupMemberCommands::Register(TestClient* client) {
  client->AddCommand("group_members", "group_members <group ID>",
                     [this](const LineCommand& command) { List(command); });
  client->AddCommand("group_member_set",
                     "group_member_set <group ID> <user ID> [name_card=<text>] [role=<n>] [shutup=<seconds>]",
                     [this](const LineCommand& command) { Set(command); });
}

void GroupMemberCommands::List(const LineCommand& command) { ListFrom(command.Word(0), 0, 0, 0); }

void GroupMemberCommands::ListFrom(const std::string& group_id, uint64_t next_sequence, size_t count, int pages) {
  // The callback captures this because it requests the next page itself, so the commands object
  // has to outlive a running list. group_id is captured by value, since the caller's string may be
  // gone by then.
  engine_->GetGroupMemberList(
      group_id, 1, next_sequence,
      [this, group_id, count, pages](int32_t code, const std::string& message, uint64_t next,
                                     const std::vector<im::GroupMemberInfo>& members) {
        if (code != 0) return printer_->Print(LineCommand::ResultLine("group_members", code, message) + " count=0");
        for (const im::GroupMemberInfo& member : members) {
          printer_->Print("group_member id=" + member.user_id + " role=" + std::to_string(member.role) + " " +
                          LineCommand::FormatField("name_card", member.name_card));
        }
        const size_t total = count + members.size();
        // A next of 0 marks the last page. pages counts the pages before this one, so the page
        // that arrives with pages at 49 is the fiftieth and ends the walk: 49 + 1 is not below
        // kMaxPages.
        if (next != 0 && pages + 1 < kMaxPages) return ListFrom(group_id, next, total, pages + 1);
        printer_->Print(LineCommand::ResultLine("group_members", 0, message) + " count=" + std::to_string(total));
      });
}

void GroupMemberCommands::Set(const LineCommand& command) {
  im::GroupMemberInfoModifyParam param;
  param.member_info.group_id = command.Word(0);
  param.member_info.user_id = command.Word(1);
  // The presence of an option decides, not its value, so role=0 or shutup=0 still counts as a
  // change. Each option adds its own flag with OR, so several can go in one request.
  if (command.HasOption("name_card")) {
    param.member_info.name_card = command.Option("name_card");
    param.modify_flag |= im::GroupMemberInfoModifyParam::kModifyNameCard;
  }
  if (command.HasOption("role")) {
    param.member_info.role = static_cast<uint32_t>(std::strtoul(command.Option("role").c_str(), nullptr, 10));
    param.modify_flag |= im::GroupMemberInfoModifyParam::kModifyRole;
  }
  if (command.HasOption("shutup")) {
    param.member_info.shutup_time = static_cast<uint32_t>(std::strtoul(command.Option("shutup").c_str(), nullptr, 10));
    param.modify_flag |= im::GroupMemberInfoModifyParam::kModifyShutupTime;
  }
  EventPrinter* printer = printer_;
  engine_->SetGroupMemberInfo(param, [printer](int32_t code, const std::string& message) {
    printer->Print(LineCommand::ResultLine("group_member_set", code, message));
  });
}

}  // namespace nerova::testing
