/*
 * Sends signaling requests to the engine and prints both their results and the events that arrive
 * unasked. The constructor creates the event printer and sets it as the engine's signaling
 * observer, so events can print before Register has added a command. Requests go through Invite,
 * for one user or a group, or through Answer, which serves four commands by name. Results and
 * events share one EventPrinter, so their lines may come interleaved.
 */
#include "testing/client/signaling_commands.h"

#include <cstdlib>
#include <future>
#include <string>
#include <vector>

#include "core/engine/im_engine.h"
#include "core/engine/observer/im_signaling_observer.h"

namespace nerova::testing {

namespace {

// Gives "a,b" for a and b, and an empty string for an empty list, so the invitees field is printed
// even when nobody is named.
std::string Join(const std::vector<std::string>& list) {
  std::string text;
  for (const std::string& item : list) text += (text.empty() ? "" : ",") + item;
  return text;
}

}  // namespace

// Prints each signaling event as one line.
class SignalingEventPrinter : public im::IMSignalingObserver {
 public:
  // The printer is borrowed, not owned, so it must outlive this observer.
  explicit SignalingEventPrinter(EventPrinter* printer) : printer_(printer) {}

  void OnReceiveNewInvitation(const std::string& id, const std::string& inviter, const std::string& group_id,
                              const std::vector<std::string>& invitees, const std::string& data) override {
    printer_->Print("event invitation id=" + id + " inviter=" + inviter + " " +
                    LineCommand::FormatField("group", group_id) + " invitees=" + Join(invitees) + " " +
                    LineCommand::FormatField("data", data));
  }
  void OnInviteeAccepted(const std::string& id, const std::string& invitee, const std::string& data) override {
    printer_->Print("event invitee_accepted id=" + id + " invitee=" + invitee + " " +
                    LineCommand::FormatField("data", data));
  }
  void OnInviteeRejected(const std::string& id, const std::string& invitee, const std::string& data) override {
    printer_->Print("event invitee_rejected id=" + id + " invitee=" + invitee + " " +
                    LineCommand::FormatField("data", data));
  }
  void OnInvitationCancelled(const std::string& id, const std::string& inviter, const std::string& data) override {
    printer_->Print("event invitation_cancelled id=" + id + " inviter=" + inviter + " " +
                    LineCommand::FormatField("data", data));
  }
  void OnInvitationTimeout(const std::string& id, const std::vector<std::string>& invitees) override {
    printer_->Print("event invitation_timeout id=" + id + " invitees=" + Join(invitees));
  }
  void OnInvitationModified(const std::string& id, const std::string& data) override {
    printer_->Print("event invitation_modified id=" + id + " " + LineCommand::FormatField("data", data));
  }

 private:
  EventPrinter* const printer_;
};

SignalingCommands::SignalingCommands(EventPrinter* printer, im::IMEngine* engine)
    : printer_(printer), engine_(engine), events_(std::make_shared<SignalingEventPrinter>(printer)) {
  engine_->SetSignalingObserver(events_);
}

// Releasing events_ is the whole clean-up here; no call takes the observer back from the engine.
SignalingCommands::~SignalingCommands() = default;

void SignalingCommands::Register(TestClient* client) {
  client->AddCommand("signaling", "signaling on|off", [this](const LineCommand& c) { Signaling(c); });
  client->AddCommand("invite", "invite <user> [data=<word>] [timeout=<seconds>] [online=1]",
                     [this](const LineCommand& c) { Invite(c, false); });
  client->AddCommand("invite_group", "invite_group <group> <user>... [data=<word>] [timeout=<seconds>]",
                     [this](const LineCommand& c) { Invite(c, true); });
  // The four commands differ only in name, so one handler serves them all and tells them apart by
  // command.name(). A name added here also needs its branch in Answer.
  for (const char* name : {"invite_cancel", "invite_accept", "invite_reject", "invite_modify"}) {
    client->AddCommand(name, std::string(name) + " <invite ID> [data=<word>]",
                       [this](const LineCommand& c) { Answer(c); });
  }
}

void SignalingCommands::Signaling(const LineCommand& command) {
  im::UserPreference preference;
  // Just the exact word "off" disables signaling; other words enable it. The preference is a new
  // object each time, so its other fields go to the engine with their default values.
  preference.enable_signaling = command.Word(0) != "off";
  engine_->SetUserPreference(preference);
  printer_->Print(LineCommand::ResultLine("signaling", 0, ""));
}

// Reads the options, starts the invitation and links its ID to the result line. Only the group
// form uses the filtered words; the single form takes its user from the command's first word.
void SignalingCommands::Invite(const LineCommand& command, bool group) {
  std::vector<std::string> words;
  for (const std::string& word : command.words()) {
    if (word.find('=') == std::string::npos) words.push_back(word);
  }
  const std::string data = command.Option("data");
  const int32_t timeout = std::atoi(command.Option("timeout", "0").c_str());
  const std::string name = group ? "invite_group" : "invite";
  // The answer may come before Invite returns the ID: it waits for it.
  auto id = std::make_shared<std::promise<std::string>>();
  // The future is shared because done is copied as a callback, and a plain std::future cannot be
  // copied.
  std::shared_future<std::string> id_future = id->get_future().share();
  EventPrinter* printer = printer_;
  auto done = [printer, name, id_future](int32_t code, const std::string& message) {
    // Blocks the thread that runs done until set_value below is reached. For that reason done must
    // not run on the calling thread inside the Invite call, and each path through this method has
    // to set the value.
    printer->Print(LineCommand::ResultLine(name, code, message) + " id=" + id_future.get());
  };
  std::string invite_id;
  if (group) {
    const std::string group_id = words.empty() ? std::string() : words.front();
    // The first word is the group and the rest are invitees: "g1 a b data=x" gives group g1 with a
    // and b. The empty check keeps begin() + 1 from stepping past the end of an empty list.
    const std::vector<std::string> invitees(words.empty() ? words.end() : words.begin() + 1, words.end());
    invite_id = engine_->InviteInGroup(group_id, invitees, data, command.Option("online") == "1", timeout, done);
  } else {
    invite_id = engine_->Invite(command.Word(0), data, command.Option("online") == "1",
                                im::MessageOfflinePushInfo(), timeout, done);
  }
  // Releases a result that is already waiting for the ID. The shared state outlives this method
  // through the future held in done.
  id->set_value(invite_id);
}

void SignalingCommands::Answer(const LineCommand& command) {
  const std::string name = command.name();
  EventPrinter* printer = printer_;
  auto done = [printer, name](int32_t code, const std::string& message) {
    printer->Print(LineCommand::ResultLine(name, code, message));
  };
  const std::string id = command.Word(0);
  const std::string data = command.Option("data");
  if (name == "invite_cancel") {
    engine_->Cancel(id, data, done);
  } else if (name == "invite_accept") {
    engine_->Accept(id, data, done);
  } else if (name == "invite_modify") {
    engine_->ModifyInvitation(id, data, done);
  } else {
    // Reject is the fallback for any name not matched above, so a new command without a branch of
    // its own would be sent as a rejection.
    engine_->Reject(id, data, done);
  }
}

}  // namespace nerova::testing
