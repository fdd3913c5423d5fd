/*
 * Runs commands on group counters, attributes, the invite option and group applications, and
 * prints both their results and related group events. Register first installs the observer made by
 * the constructor, then binds the command names to the handlers. A handler starts an engine call
 * and returns; the callback prints the result later through a copied printer pointer, which must
 * outlive the call. Respond chains two calls, because the engine takes a full application record
 * while the command names just a group and an applicant.
 */
#include "testing/client/group_attr_commands.h"

#include <cstdlib>
#include <map>
#include <set>
#include <string>
#include <type_traits>
#include <vector>

#include "core/engine/im_engine.h"
#include "core/engine/observer/im_group_observer.h"
#include "testing/support/null_group_observer.h"

namespace nerova::testing {

namespace {

// Formats a map as pairs: {likes: 3, views: 10} gives "likes:3,views:10". A std::map iterates in
// key order, so the output is stable enough for scripts to compare.
template <typename Map>
std::string Pairs(const Map& values) {
  std::string text;
  for (const auto& [key, value] : values) {
    // Works as a first-pair test even when a key is empty, because the first pass has by then
    // added at least the colon.
    if (!text.empty()) text += ",";
    text += key + ":";
    // The choice must be made at compile time: std::to_string has no overload for std::string, so
    // a plain if would not compile for the attribute maps.
    if constexpr (std::is_same_v<typename Map::mapped_type, std::string>) {
      text += value;
    } else {
      text += std::to_string(value);
    }
  }
  return text;
}

std::string Keys(const std::set<std::string>& keys) {
  std::string text;
  for (const std::string& key : keys) text += (text.empty() ? "" : ",") + key;
  return text;
}

// Prints the counter and attribute changes; every other group event is
// left to other observers.
class GroupAttrEvents : public NullGroupObserver {
 public:
  explicit GroupAttrEvents(EventPrinter* printer) : printer_(printer) {}

  void OnGroupCounterChanged(const std::string& group_id, const std::map<std::string, int64_t>& counters) override {
    printer_->Print("event group_counter_changed " + LineCommand::FormatField("group", group_id) + " " +
                    LineCommand::FormatField("counters", Pairs(counters)));
  }
  void OnGroupCounterDeleted(const std::string& group_id, const std::set<std::string>& keys) override {
    printer_->Print("event group_counter_deleted " + LineCommand::FormatField("group", group_id) + " " +
                    LineCommand::FormatField("keys", Keys(keys)));
  }
  // The map and the two key sets print as separate fields, so a script can tell updated from
  // deleted keys without comparing against an earlier event.
  void OnGroupAttributeChanged(const std::string& group_id, const std::map<std::string, std::string>& attributes,
                               const std::set<std::string>& updated, const std::set<std::string>& deleted) override {
    printer_->Print("event group_attributes_changed " + LineCommand::FormatField("group", group_id) + " " +
                    LineCommand::FormatField("attributes", Pairs(attributes)) + " " +
                    LineCommand::FormatField("updated", Keys(updated)) + " " +
                    LineCommand::FormatField("deleted", Keys(deleted)));
  }

  // The type prints as a bare number, and members are reduced to their IDs. The callback's last
  // string is not printed.
  void OnReceiveGroupApplication(int32_t type, const std::string& group_id, const im::GroupMemberInfo& from,
                                 const std::vector<im::GroupMemberInfo>& members, const std::string&) override {
    std::string users;
    for (const im::GroupMemberInfo& member : members) users += (users.empty() ? "" : ",") + member.user_id;
    printer_->Print("event group_application_received type=" + std::to_string(type) + " " +
                    LineCommand::FormatField("group", group_id) + " " + LineCommand::FormatField("from", from.user_id) +
                    " " + LineCommand::FormatField("members", users));
  }

 private:
  EventPrinter* const printer_;
};

}  // namespace

GroupAttrCommands::GroupAttrCommands(EventPrinter* printer, im::IMEngine* engine)
    : printer_(printer), engine_(engine), events_(std::make_shared<GroupAttrEvents>(printer)) {}

GroupAttrCommands::~GroupAttrCommands() = default;

// The handlers capture this object, so it must outlive the client's use of the commands. Unlike
// FriendshipCommands, which waits for friend_events, this sets its observer at once, so event
// lines can appear before any command is given.
void GroupAttrCommands::Register(TestClient* client) {
  engine_->SetGroupObserver(events_);
  client->AddCommand("group_counter_set", "group_counter_set <group ID> <key> <value>",
                     [this](const LineCommand& command) { SetCounter(command); });
  client->AddCommand("group_counter_get", "group_counter_get <group ID>",
                     [this](const LineCommand& command) { GetCounters(command); });
  client->AddCommand("group_attr_set", "group_attr_set <group ID> <key> <value>",
                     [this](const LineCommand& command) { SetAttribute(command); });
  client->AddCommand("group_attr_get", "group_attr_get <group ID>",
                     [this](const LineCommand& command) { GetAttributes(command); });
  client->AddCommand("group_applications", "group_applications",
                     [this](const LineCommand& command) { ListApplications(command); });
  client->AddCommand("group_application_accept", "group_application_accept <group ID> <applicant>",
                     [this](const LineCommand& command) { Respond(command, true); });
  client->AddCommand("group_application_refuse", "group_application_refuse <group ID> <applicant>",
                     [this](const LineCommand& command) { Respond(command, false); });
  client->AddCommand("group_invite_option", "group_invite_option <group ID> <1|2|3>",
                     [this](const LineCommand& command) { SetInviteOption(command); });
}

void GroupAttrCommands::SetInviteOption(const LineCommand& command) {
  im::GroupInfoModifyParam param;
  param.group_info.group_id = command.Word(0);
  param.group_info.invite_approve_option = static_cast<uint32_t>(std::atoi(command.Word(1).c_str()));
  // The flag tells the engine which field of group_info to apply, so the fields left unset here do
  // not count as changes. Setting a further field would need its flag as well.
  param.modify_flag = im::GroupInfoModifyParam::kModifyInviteApproveOption;
  EventPrinter* printer = printer_;
  engine_->SetGroupInfo(param, [printer](int32_t code, const std::string& message) {
    printer->Print(LineCommand::ResultLine("group_invite_option", code, message));
  });
}

// Sends a map of one pair: "group_counter_set g1 likes 5" becomes {likes: 5}. stoll matches the
// int64_t counters, so 5000000000 fits. The result line shows the counters the engine returns, not
// the value typed.
void GroupAttrCommands::SetCounter(const LineCommand& command) {
  EventPrinter* printer = printer_;
  engine_->SetGroupCounters(command.Word(0), {{command.Word(1), std::stoll(command.Word(2))}},
                            [printer](int32_t code, const std::string& message,
                                      const std::map<std::string, int64_t>& counters) {
                              printer->Print(LineCommand::ResultLine("group_counter_set", code, message) + " " +
                                             LineCommand::FormatField("counters", Pairs(counters)));
                            });
}

void GroupAttrCommands::GetCounters(const LineCommand& command) {
  EventPrinter* printer = printer_;
  engine_->GetGroupCounters(command.Word(0), {},
                            [printer](int32_t code, const std::string& message,
                                      const std::map<std::string, int64_t>& counters) {
                              printer->Print(LineCommand::ResultLine("group_counter_get", code, message) + " " +
                                             LineCommand::FormatField("counters", Pairs(counters)));
                            });
}

// Unlike a counter, the value stays text, so 7 is sent as the string "7". The callback brings no
// map back; group_attr_get is the way to see what is stored.
void GroupAttrCommands::SetAttribute(const LineCommand& command) {
  EventPrinter* printer = printer_;
  engine_->UpdateGroupAttributes(command.Word(0), {{command.Word(1), command.Word(2)}},
                                 [printer](int32_t code, const std::string& message) {
                                   printer->Print(LineCommand::ResultLine("group_attr_set", code, message));
                                 });
}

void GroupAttrCommands::GetAttributes(const LineCommand& command) {
  EventPrinter* printer = printer_;
  engine_->GetGroupAttributes(command.Word(0), {},
                              [printer](int32_t code, const std::string& message,
                                        const std::map<std::string, std::string>& attributes) {
                                printer->Print(LineCommand::ResultLine("group_attr_get", code, message) + " " +
                                               LineCommand::FormatField("attributes", Pairs(attributes)));
                              });
}

// Type and status print as plain numbers. The status is the field that Respond tests, so a row
// with status=1 is one that the accept and refuse commands can act on.
void GroupAttrCommands::ListApplications(const LineCommand&) {
  EventPrinter* printer = printer_;
  engine_->GetGroupApplicationList([printer](int32_t code, const std::string& message, uint64_t, uint64_t unread,
                                             const std::vector<im::GroupApplication>& applications) {
    for (const im::GroupApplication& application : applications) {
      printer->Print("group_application " + LineCommand::FormatField("group", application.group_id) + " " +
                     LineCommand::FormatField("from", application.from_user_id) + " " +
                     LineCommand::FormatField("to", application.to_user_id) +
                     " type=" + std::to_string(application.application_type) +
                     " status=" + std::to_string(application.response_status));
    }
    printer->Print(LineCommand::ResultLine("group_applications", code, message) + " count=" +
                   std::to_string(applications.size()) + " unread=" + std::to_string(unread));
  });
}

// Answers the first application that matches the group and applicant and has a response_status of
// 1; further matches stay untouched. One result line prints whether the lookup fails, nothing
// matches or the answer is sent.
void GroupAttrCommands::Respond(const LineCommand& command, bool accept) {
  EventPrinter* printer = printer_;
  im::IMEngine* engine = engine_;
  const std::string name = accept ? "group_application_accept" : "group_application_refuse";
  const std::string group_id = command.Word(0);
  const std::string applicant = command.Word(1);
  // The copy capture takes the locals above, which is why the engine pointer and both words are
  // held in locals: the callback then needs neither this object nor |command| when it runs.
  engine_->GetGroupApplicationList([=](int32_t code, const std::string& message, uint64_t, uint64_t,
                                       const std::vector<im::GroupApplication>& applications) {
    if (code != 0) return printer->Print(LineCommand::ResultLine(name, code, message));
    // Taken by value because the list is const and response_type must be filled in before the
    // record goes back to the engine.
    for (im::GroupApplication application : applications) {
      if (application.group_id != group_id || application.from_user_id != applicant ||
          application.response_status != 1) {
        continue;
      }
      application.response_type = accept ? 1 : 2;
      engine->ResponseGroupApplication(application, [printer, name](int32_t code, const std::string& message) {
        printer->Print(LineCommand::ResultLine(name, code, message));
      });
      // Without this return the loop would answer later matches too, and the "no such application"
      // line would follow a successful match.
      return;
    }
    // Reached when no entry matches, an empty list included. The code 7011 is supplied here and
    // does not come from the engine's answer.
    printer->Print(LineCommand::ResultLine(name, 7011, "no such application"));
  });
}

}  // namespace nerova::testing
