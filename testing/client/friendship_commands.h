// FriendshipCommands: the scriptable client's commands for friend
// applications, the blacklist and friend remarks, and the printer of the
// relationship events (added to a TestClient beside RelationshipCommands).
//
//   friend_events                     result friend_events code=0
//     (from then on every relationship event prints one line:)
//     event friends_added users=<ID,...>      event friends_deleted users=<ID,...>
//     event friends_changed friends=<ID:remark,...>
//     event blacklist_added users=<ID,...>    event blacklist_deleted users=<ID,...>
//     event applications_added users=<ID:wording,...>
//     event applications_deleted users=<ID,...>
//     event applications_read                 event self_updated nick=<text>
//     event statuses_changed statuses=<ID:type:custom,...>
//     event users_changed users=<ID:nick,...>
//     event all_receive_option option=<n> duration=<seconds>
//   friend_add <ID> [<wording>]       result friend_add code=<n> result_code=<n>
//   friend_respond <ID> agree|add|reject
//                                     result friend_respond code=<n>
//   friend_remark <ID> <text>         result friend_remark code=<n>
//   applications                      application user=<ID> type=<n> wording=<text>
//                                     result applications code=<n> count=<n> unread=<n>
//   applications_read                 result applications_read code=<n>
//   application_delete <ID>           result application_delete code=<n>
//   blacklist_add <ID> [<ID> ...]     result blacklist_add code=<n>
//   blacklist_delete <ID> [<ID> ...]  result blacklist_delete code=<n>
//   blacklist                         blacklisted user=<ID>
//                                     result blacklist code=<n> count=<n>
//   status_subscribe <ID> [<ID> ...]  result status_subscribe code=<n>
//   profile_subscribe <ID> [<ID> ...] result profile_subscribe code=<n>
//   custom_status <text>              result custom_status code=<n>
//   peer_receive_option <ID> <1|2|3>  result peer_receive_option code=<n>
//   peer_receive_options <ID> [<ID> ...]
//                                     result peer_receive_options code=<n> options=<ID:n,...>
//   all_receive_option <1|2|3> <start hour> <duration seconds>
//                                     result all_receive_option code=<n>
//
// Results and events print from the engine's logic thread. Owned by main
// with the client; the event printer lives as long as it.
#ifndef NEROVA_TESTING_CLIENT_FRIENDSHIP_COMMANDS_H_
#define NEROVA_TESTING_CLIENT_FRIENDSHIP_COMMANDS_H_

#include <memory>

#include "testing/client/event_printer.h"
#include "testing/client/test_client.h"
#include "testing/support/line_command.h"

namespace im {
class IMEngine;
class IMRelationshipObserver;
}  // namespace im

namespace nerova::testing {

class FriendshipCommands {
 public:
  FriendshipCommands(EventPrinter* printer, im::IMEngine* engine);
  FriendshipCommands(const FriendshipCommands&) = delete;
  FriendshipCommands& operator=(const FriendshipCommands&) = delete;
  ~FriendshipCommands();

  void Register(TestClient* client);

 private:
  void Listen(const LineCommand& command);
  void Add(const LineCommand& command);
  void Respond(const LineCommand& command);
  void Remark(const LineCommand& command);
  void Applications(const LineCommand& command);
  void ApplicationsRead(const LineCommand& command);
  void ApplicationDelete(const LineCommand& command);
  void BlackListChange(const LineCommand& command, bool add);
  void BlackList(const LineCommand& command);
  void Subscribe(const LineCommand& command, bool status);
  void CustomStatus(const LineCommand& command);
  void SetPeerOption(const LineCommand& command);
  void GetPeerOptions(const LineCommand& command);
  void SetAllOption(const LineCommand& command);

  EventPrinter* const printer_;
  im::IMEngine* const engine_;
  std::shared_ptr<im::IMRelationshipObserver> observer_;
};

}  // namespace nerova::testing

#endif  // NEROVA_TESTING_CLIENT_FRIENDSHIP_COMMANDS_H_
