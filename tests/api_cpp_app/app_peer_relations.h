// PeerRelations: the peer's commands for friendship and signaling (see
// AppPeer for the line protocol), on the public interface only:
//
//   add_friend <user> [wording]        result add_friend code=<n> user_code=<n>
//   friend_listen                      result friend_listen code=0
//   signal_listen                      result signal_listen code=0
//   signal_accept <inviteID> <data>    result signal_accept code=<n>
//   (event)                            friends added=<user>,<user>...
//   (event)                            friends deleted=<user>,<user>...
//   (event)                            signal invited id=<id> from=<inviter> data=<data>
//   (event)                            signal accepted id=<id> by=<invitee>
//   (event)                            signal timeout id=<id> invitees=<n>
//
// Answers and events are printed one whole line per write from the main
// queue.
#ifndef NEROVA_TESTS_API_CPP_APP_APP_PEER_RELATIONS_H_
#define NEROVA_TESTS_API_CPP_APP_APP_PEER_RELATIONS_H_

#include <nerova/V2KEVCallback.h>
#include <nerova/V2KEVListener.h>
#include <nerova/V2KEVUser.h>

#include <memory>
#include <string>
#include <vector>

namespace app_test {

class PeerRelations {
 public:
  PeerRelations();
  ~PeerRelations();

  // Runs |words| when it is one of these commands; false otherwise.
  bool Run(const std::vector<std::string>& words);

 private:
  class FriendPrinter;
  class SignalPrinter;

  std::unique_ptr<FriendPrinter> friends_;
  std::unique_ptr<SignalPrinter> signals_;
  // Kept until the end: the library is stopped before they go.
  std::vector<std::unique_ptr<V2KEVBaseCallback>> callbacks_;
};

}  // namespace app_test

#endif  // NEROVA_TESTS_API_CPP_APP_APP_PEER_RELATIONS_H_
