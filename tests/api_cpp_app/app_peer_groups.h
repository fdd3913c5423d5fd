// PeerGroups: the peer's group commands (see AppPeer for the line protocol),
// on the public interface only:
//
//   groups                 result groups code=<n> ids=<id>,<id>...
//                          (the joined groups, in the answer's order)
//   group_info <group>     result group_info code=<n> result=<n> name=<name> owner=<user> role=<n>
//   dismiss <group>        result dismiss code=<n>
//   kick <group> <user>    result kick code=<n> results=<n> (KickGroupMember
//                          without a duration)
//   join <group> <message> result join code=<n> (JoinGroup; a group that
//                          needs approval answers 0 once it was asked)
//
// Answers are printed one whole line per write from the main queue.
#ifndef NEROVA_TESTS_API_CPP_APP_APP_PEER_GROUPS_H_
#define NEROVA_TESTS_API_CPP_APP_APP_PEER_GROUPS_H_

#include <nerova/V2KEVCallback.h>

#include <memory>
#include <string>
#include <vector>

namespace app_test {

class PeerGroups {
 public:
  // Runs |words| when it is one of these commands; false otherwise.
  bool Run(const std::vector<std::string>& words);

 private:
  // Kept until the end: the library is stopped before they go.
  std::vector<std::unique_ptr<V2KEVBaseCallback>> callbacks_;
};

}  // namespace app_test

#endif  // NEROVA_TESTS_API_CPP_APP_APP_PEER_GROUPS_H_
