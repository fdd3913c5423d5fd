// SignalingCommands: the scriptable client's signaling commands and events
// (added to a TestClient beside MessageCommands). The client hears the
// engine's signaling observer from construction on.
//
//   signaling on|off             result signaling code=0
//                                (the user preference that lets received
//                                signaling messages through; off by default)
//   invite <user> [data=<word>] [timeout=<seconds>] [online=1]
//                                result invite code=<n> id=<invite ID>
//   invite_group <group> <user>... [data=<word>] [timeout=<seconds>]
//                                result invite_group code=<n> id=<invite ID>
//   invite_cancel <ID> [data=<word>]   result invite_cancel code=<n>
//   invite_accept <ID> [data=<word>]   result invite_accept code=<n>
//   invite_reject <ID> [data=<word>]   result invite_reject code=<n>
//                                (named apart from the message commands'
//                                "cancel", which stops a send)
//   invite_modify <ID> data=<word>     result invite_modify code=<n>
//
// Events, one line each:
//   event invitation id=<ID> inviter=<user> group=<group> invitees=<a,b> data=<text>
//   event invitee_accepted id=<ID> invitee=<user> data=<text>
//   event invitee_rejected id=<ID> invitee=<user> data=<text>
//   event invitation_cancelled id=<ID> inviter=<user> data=<text>
//   event invitation_timeout id=<ID> invitees=<a,b>
//   event invitation_modified id=<ID> data=<text>
//
// Results print from the engine's logic thread when it answers; a failed
// result adds message=<text>. Owned by main with the client.
#ifndef NEROVA_TESTING_CLIENT_SIGNALING_COMMANDS_H_
#define NEROVA_TESTING_CLIENT_SIGNALING_COMMANDS_H_

#include <memory>
#include <string>

#include "testing/client/event_printer.h"
#include "testing/client/test_client.h"
#include "testing/support/line_command.h"

namespace im {
class IMEngine;
}  // namespace im

namespace nerova::testing {

class SignalingEventPrinter;

class SignalingCommands {
 public:
  SignalingCommands(EventPrinter* printer, im::IMEngine* engine);
  SignalingCommands(const SignalingCommands&) = delete;
  SignalingCommands& operator=(const SignalingCommands&) = delete;
  ~SignalingCommands();

  void Register(TestClient* client);

 private:
  void Signaling(const LineCommand& command);
  void Invite(const LineCommand& command, bool group);
  void Answer(const LineCommand& command);

  EventPrinter* const printer_;
  im::IMEngine* const engine_;
  // The engine holds it weakly.
  std::shared_ptr<SignalingEventPrinter> events_;
};

}  // namespace nerova::testing

#endif  // NEROVA_TESTING_CLIENT_SIGNALING_COMMANDS_H_
