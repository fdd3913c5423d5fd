/*
 * Turns friend, blacklist, subscription and receive-option commands into asynchronous engine calls
 * and prints their results. Register binds the command names to the private handlers; a handler
 * reads its words by position, calls the engine and returns, and the result line appears when the
 * engine runs the callback. The callbacks copy the printer pointer and not this object, so the
 * printer must outlive pending calls. Relationship events take another path: friend_events
 * installs an observer that prints them through the same printer, so event lines and result lines
 * can mix.
 */
#include "testing/client/friendship_commands.h"

#include <cstdlib>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "core/engine/im_engine.h"
#include "core/engine/observer/im_relationship_observer.h"

namespace nerova::testing {

namespace {

// Items go in unchanged, with commas between them: {"a", "b"} gives "a,b", and an empty list gives
// an empty text.
std::string Joined(const std::vector<std::string>& texts) {
  std::string text;
  for (const std::string& item : texts) text += (text.empty() ? "" : ",") + item;
  return text;
}

// Keeps order and duplicates. It lets the added events share Users with the deleted events, which
// already arrive as plain IDs.
std::vector<std::string> IDs(const std::vector<im::FriendInfo>& friends) {
  std::vector<std::string> ids;
  for (const im::FriendInfo& info : friends) ids.push_back(info.user_id);
  return ids;
}

// Prints each relationship event as one line.
class RelationshipEventPrinter : public im::IMRelationshipObserver {
 public:
  explicit RelationshipEventPrinter(EventPrinter* printer) : printer_(printer) {}

  void OnSelfInfoUpdated(const im::UserInfo& info) override {
    printer_->Print("event self_updated " + LineCommand::FormatField("nick", info.nick_name));
  }
  // Pairs ID and remark, so bob with the remark Bobby prints as bob:Bobby; an empty remark still
  // leaves the colon.
  void OnFriendInfoChanged(const std::vector<im::FriendInfo>& friends) override {
    std::vector<std::string> items;
    for (const im::FriendInfo& info : friends) items.push_back(info.user_id + ":" + info.remark);
    printer_->Print("event friends_changed " + LineCommand::FormatField("friends", Joined(items)));
  }
  void OnFriendListAdded(const std::vector<im::FriendInfo>& friends) override {
    Users("friends_added", IDs(friends));
  }
  void OnFriendListDeleted(const std::vector<std::string>& user_ids) override { Users("friends_deleted", user_ids); }
  void OnBlackListAdded(const std::vector<im::FriendInfo>& friends) override {
    Users("blacklist_added", IDs(friends));
  }
  void OnBlackListDeleted(const std::vector<std::string>& user_ids) override {
    Users("blacklist_deleted", user_ids);
  }
  // Entries here are ID:wording, while the matching deletion event carries IDs alone, so a script
  // that compares the two has to split off the wording.
  void OnFriendApplicationListAdded(const std::vector<im::FriendApplication>& applications) override {
    std::vector<std::string> items;
    for (const im::FriendApplication& application : applications) {
      items.push_back(application.user_id + ":" + application.add_wording);
    }
    Users("applications_added", items);
  }
  void OnFriendApplicationListDeleted(const std::vector<std::string>& user_ids) override {
    Users("applications_deleted", user_ids);
  }
  void OnFriendApplicationListRead() override { printer_->Print("event applications_read"); }
  // An entry has three parts: status type 1 with the text busy for bob gives bob:1:busy. An empty
  // custom text leaves a trailing colon.
  void OnUserStatusChanged(const std::vector<im::UserStatus>& statuses) override {
    std::vector<std::string> items;
    for (const im::UserStatus& status : statuses) {
      items.push_back(status.user_id + ":" + std::to_string(status.status_type) + ":" + status.custom_status);
    }
    printer_->Print("event statuses_changed " + LineCommand::FormatField("statuses", Joined(items)));
  }
  void OnUserInfoChanged(const std::vector<im::UserInfo>& infos) override {
    std::vector<std::string> items;
    for (const im::UserInfo& info : infos) items.push_back(info.user_id + ":" + info.nick_name);
    printer_->Print("event users_changed " + LineCommand::FormatField("users", Joined(items)));
  }
  // The four middle values are left unnamed and are not printed, so the start time of the option
  // cannot be read from this line.
  void OnAllReceiveMessageOptChanged(uint32_t option, uint32_t, uint32_t, uint32_t, uint32_t,
                                     uint32_t duration) override {
    printer_->Print("event all_receive_option option=" + std::to_string(option) +
                    " duration=" + std::to_string(duration));
  }

 private:
  // Common form of the events that carry a list of users. An empty list still prints a line, with
  // an empty users field.
  void Users(const std::string& name, const std::vector<std::string>& items) {
    printer_->Print("event " + name + " " + LineCommand::FormatField("users", Joined(items)));
  }

  EventPrinter* const printer_;
};

}  // namespace

FriendshipCommands::FriendshipCommands(EventPrinter* printer, im::IMEngine* engine)
    : printer_(printer), engine_(engine) {}

FriendshipCommands::~FriendshipCommands() = default;

// The handlers capture this object, so it must stay alive for as long as the client may run a
// command. Paired commands share a handler and differ in the flag bound here, as blacklist_add and
// blacklist_delete do with BlackListChange.
void FriendshipCommands::Register(TestClient* client) {
  client->AddCommand("friend_events", "friend_events", [this](const LineCommand& command) { Listen(command); });
  client->AddCommand("friend_add", "friend_add <user ID> [<wording>]",
                     [this](const LineCommand& command) { Add(command); });
  client->AddCommand("friend_respond", "friend_respond <user ID> agree|add|reject",
                     [this](const LineCommand& command) { Respond(command); });
  client->AddCommand("friend_remark", "friend_remark <user ID> <text>",
                     [this](const LineCommand& command) { Remark(command); });
  client->AddCommand("applications", "applications", [this](const LineCommand& command) { Applications(command); });
  client->AddCommand("applications_read", "applications_read",
                     [this](const LineCommand& command) { ApplicationsRead(command); });
  client->AddCommand("application_delete", "application_delete <user ID>",
                     [this](const LineCommand& command) { ApplicationDelete(command); });
  client->AddCommand("blacklist_add", "blacklist_add <user ID> [<user ID> ...]",
                     [this](const LineCommand& command) { BlackListChange(command, true); });
  client->AddCommand("blacklist_delete", "blacklist_delete <user ID> [<user ID> ...]",
                     [this](const LineCommand& command) { BlackListChange(command, false); });
  client->AddCommand("blacklist", "blacklist", [this](const LineCommand& command) { BlackList(command); });
  client->AddCommand("status_subscribe", "status_subscribe <user ID> [<user ID> ...]",
                     [this](const LineCommand& command) { Subscribe(command, true); });
  client->AddCommand("profile_subscribe", "profile_subscribe <user ID> [<user ID> ...]",
                     [this](const LineCommand& command) { Subscribe(command, false); });
  client->AddCommand("custom_status", "custom_status <text>",
                     [this](const LineCommand& command) { CustomStatus(command); });
  client->AddCommand("peer_receive_option", "peer_receive_option <user ID> <1|2|3>",
                     [this](const LineCommand& command) { SetPeerOption(command); });
  client->AddCommand("peer_receive_options", "peer_receive_options <user ID> [<user ID> ...]",
                     [this](const LineCommand& command) { GetPeerOptions(command); });
  client->AddCommand("all_receive_option", "all_receive_option <1|2|3> <start hour> <duration seconds>",
                     [this](const LineCommand& command) { SetAllOption(command); });
}

// The engine call takes a collection of users, so the braces wrap the first word as its single
// element: "peer_receive_option bob 2" asks for option 2 for bob alone.
void FriendshipCommands::SetPeerOption(const LineCommand& command) {
  EventPrinter* printer = printer_;
  // atoi gives 0 for text that does not start with a number, and the cast passes the number on
  // without a range check.
  const auto option = static_cast<im::MessageReceiveOption>(std::atoi(command.Word(1).c_str()));
  engine_->SetUserReceiveMessageOption({command.Word(0)}, option, [printer](int32_t code, const std::string& message) {
    printer->Print(LineCommand::ResultLine("peer_receive_option", code, message));
  });
}

void FriendshipCommands::GetPeerOptions(const LineCommand& command) {
  EventPrinter* printer = printer_;
  // The set drops repeated IDs, so "peer_receive_options bob bob" asks for bob once.
  const std::set<std::string> users(command.words().begin(), command.words().end());
  engine_->GetUserReceiveMessageOption(
      users, [printer](int32_t code, const std::string& message,
                       const std::map<std::string, im::MessageReceiveOption>& options) {
        std::vector<std::string> items;
        // The answer is a map, so entries print sorted by user ID and not in the order typed. The
        // enum prints as its number: bob:2.
        for (const auto& [user_id, option] : options) items.push_back(user_id + ":" + std::to_string(option));
        printer->Print(LineCommand::ResultLine("peer_receive_options", code, message) + " " +
                       LineCommand::FormatField("options", Joined(items)));
      });
}

// Example: "all_receive_option 2 22 28800" asks for option 2 from hour 22 for 28800 seconds, which
// is eight hours and so runs past midnight to hour 6.
void FriendshipCommands::SetAllOption(const LineCommand& command) {
  EventPrinter* printer = printer_;
  const auto option = static_cast<im::MessageReceiveOption>(std::atoi(command.Word(0).c_str()));
  const int32_t hour = std::atoi(command.Word(1).c_str());
  const auto duration = static_cast<uint32_t>(std::atoi(command.Word(2).c_str()));
  // The three zeros between hour and duration are fixed, so this command can choose the start by
  // the hour alone.
  engine_->SetAllMessageReceiveOption(option, hour, 0, 0, 0, duration,
                                      [printer](int32_t code, const std::string& message) {
                                        printer->Print(LineCommand::ResultLine("all_receive_option", code, message));
                                      });
}

// |status| picks both the engine call and the name in the result line. The two must agree, or a
// script waiting for its own command's result would not find it.
void FriendshipCommands::Subscribe(const LineCommand& command, bool status) {
  EventPrinter* printer = printer_;
  const std::string name = status ? "status_subscribe" : "profile_subscribe";
  // The name is captured by value because the callback may run after this method has returned and
  // its locals are gone.
  auto done = [printer, name](int32_t code, const std::string& message) {
    printer->Print(LineCommand::ResultLine(name, code, message));
  };
  if (status) {
    engine_->SubscribeUserStatus(command.words(), done);
  } else {
    engine_->SubscribeUserInfo(command.words(), done);
  }
}

void FriendshipCommands::CustomStatus(const LineCommand& command) {
  im::UserStatus status;
  status.custom_status = command.Word(0);
  EventPrinter* printer = printer_;
  engine_->SetSelfStatus(status, [printer](int32_t code, const std::string& message) {
    printer->Print(LineCommand::ResultLine("custom_status", code, message));
  });
}

void FriendshipCommands::Listen(const LineCommand& /*command*/) {
  // Repeating friend_events must not install a second observer: once observer_ is set, the block
  // is skipped and just the result line prints.
  if (observer_ == nullptr) {
    observer_ = std::make_shared<RelationshipEventPrinter>(printer_);
    engine_->SetRelationshipObserver(observer_);
  }
  // Printed directly with code 0, as no callback is involved. It comes after the observer is
  // handed over, so a script can wait for this line before it triggers events.
  printer_->Print(LineCommand::ResultLine("friend_events", 0, ""));
}

// The friendship type is fixed to kFriendTypeBoth. The result line carries two numbers: code
// belongs to the call, result_code to the operation on this user, so a script should look at both.
void FriendshipCommands::Add(const LineCommand& command) {
  im::AddFriendParam param;
  param.user_id = command.Word(0);
  param.add_wording = command.Word(1);
  param.add_type = im::kFriendTypeBoth;
  EventPrinter* printer = printer_;
  engine_->AddFriend(param, [printer](int32_t code, const std::string& message, const im::FriendOperationResult& r) {
    printer->Print(LineCommand::ResultLine("friend_add", code, message) + " result_code=" + std::to_string(r.result_code));
  });
}

void FriendshipCommands::Respond(const LineCommand& command) {
  im::FriendResponse response;
  response.user_id = command.Word(0);
  const std::string action = command.Word(1);
  // agree gives 1, add gives 2, and any other word, reject included, gives 3.
  response.response_type = action == "agree" ? 1 : action == "add" ? 2 : 3;
  EventPrinter* printer = printer_;
  engine_->RespondFriendApplication(
      response, [printer](int32_t code, const std::string& message, const im::FriendOperationResult&) {
        printer->Print(LineCommand::ResultLine("friend_respond", code, message));
      });
}

// Sets the remark through the general profile item: the tag names the field, and value_type says
// which member holds the value. Changing to another kind of value means changing both value_type
// and the member that is filled.
void FriendshipCommands::Remark(const LineCommand& command) {
  im::UserInfoItem remark;
  remark.tag = "Tag_SNS_IM_Remark";
  remark.value_type = im::UserInfoItem::kValueTypeString;
  remark.string_value = command.Word(1);
  EventPrinter* printer = printer_;
  engine_->SetFriendInfo(command.Word(0), {remark}, [printer](int32_t code, const std::string& message) {
    printer->Print(LineCommand::ResultLine("friend_remark", code, message));
  });
}

// Rows print first and the result line last, so a script can read rows until the result appears.
// With no applications, the result line comes alone with count=0.
void FriendshipCommands::Applications(const LineCommand& /*command*/) {
  EventPrinter* printer = printer_;
  engine_->GetFriendApplicationList([printer](int32_t code, const std::string& message, uint64_t unread,
                                              const std::vector<im::FriendApplication>& applications) {
    for (const im::FriendApplication& application : applications) {
      printer->Print("application " + LineCommand::FormatField("user", application.user_id) +
                     " type=" + std::to_string(application.type) + " " +
                     LineCommand::FormatField("wording", application.add_wording));
    }
    // count is the size of the list received; unread is the engine's own figure and is not worked
    // out from the rows.
    printer->Print(LineCommand::ResultLine("applications", code, message) + " count=" + std::to_string(applications.size()) +
                   " unread=" + std::to_string(unread));
  });
}

void FriendshipCommands::ApplicationsRead(const LineCommand& /*command*/) {
  EventPrinter* printer = printer_;
  engine_->SetFriendApplicationListRead(0, [printer](int32_t code, const std::string& message) {
    printer->Print(LineCommand::ResultLine("applications_read", code, message));
  });
}

// The type is fixed to kFriendApplicationTypeComeIn, so this command does not ask for other types
// to be deleted. The per-user results are ignored and the overall code is printed.
void FriendshipCommands::ApplicationDelete(const LineCommand& command) {
  EventPrinter* printer = printer_;
  engine_->DeleteFriendApplication(
      {command.Word(0)}, im::kFriendApplicationTypeComeIn,
      [printer](int32_t code, const std::string& message, const std::vector<im::FriendOperationResult>&) {
        printer->Print(LineCommand::ResultLine("application_delete", code, message));
      });
}

// The whole word list goes into one engine call, and one result line covers all users. The
// per-user results are dropped, so the printed code speaks for the call and not for each user.
void FriendshipCommands::BlackListChange(const LineCommand& command, bool add) {
  EventPrinter* printer = printer_;
  const std::string name = add ? "blacklist_add" : "blacklist_delete";
  auto done = [printer, name](int32_t code, const std::string& message,
                              const std::vector<im::FriendOperationResult>&) {
    printer->Print(LineCommand::ResultLine(name, code, message));
  };
  if (add) {
    engine_->AddToBlackList(command.words(), done);
  } else {
    engine_->DeleteFromBlackList(command.words(), done);
  }
}

// Follows the order of Applications, rows before result, so count can be checked against the rows
// already read.
void FriendshipCommands::BlackList(const LineCommand& /*command*/) {
  EventPrinter* printer = printer_;
  engine_->GetBlackList([printer](int32_t code, const std::string& message, const std::vector<im::FriendInfo>& list) {
    for (const im::FriendInfo& info : list) {
      printer->Print("blacklisted " + LineCommand::FormatField("user", info.user_id));
    }
    printer->Print(LineCommand::ResultLine("blacklist", code, message) + " count=" + std::to_string(list.size()));
  });
}

}  // namespace nerova::testing
