// ReactionService: the test service's side of message reactions. It keeps
// every message's reactions (in the order first given, each with its users
// in the order they reacted) and answers:
//
//   "bravik_msg_ext.reaction_add" / "bravik_msg_ext.reaction_del": the
//     requesting user (field 4 must be its own tiny ID) adds or takes back
//     a reaction; adding twice or removing what is not there changes
//     nothing and succeeds.
//   "bravik_msg_ext.reaction_multi_stat": per message its reactions with
//     the total count and the first users (at most the number asked); a
//     message the user cannot see has an entry with kNotFoundCode.
//   "bravik_msg_ext.reaction_iterate": a page of a reaction's users from a
//     cursor (0: the first), with the next cursor (0: no more).
//
// Only a user who sees the message (sender or receiver, group member) may
// react (kNotFoundCode otherwise). Each change is pushed as a notify of sub
// type 112 (the reaction's total and first ten users) to the peer or the
// group members and the user's other devices.
//
// Handlers run on the service's thread; every public method may be called
// from any thread. Unregisters its handlers when destroyed.
#ifndef NEROVA_TESTING_SERVER_REACTION_SERVICE_H_
#define NEROVA_TESTING_SERVER_REACTION_SERVICE_H_

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "testing/server/sso_answer.h"
#include "testing/server/sso_request.h"

namespace nerova::testing {

class MessagePushService;
class MessageService;
class TestService;

class ReactionService {
 public:
  static constexpr char kAddCommand[] = "bravik_msg_ext.reaction_add";
  static constexpr char kRemoveCommand[] = "bravik_msg_ext.reaction_del";
  static constexpr char kStatisticsCommand[] = "bravik_msg_ext.reaction_multi_stat";
  static constexpr char kUsersCommand[] = "bravik_msg_ext.reaction_iterate";
  static constexpr uint32_t kBadRequestCode = 1;
  static constexpr uint32_t kNotFoundCode = 20001;
  static constexpr uint32_t kNotifySubType = 112;
  static constexpr size_t kNotifiedUsers = 10;

  // A reaction ID and its users' tiny IDs.
  using Reaction = std::pair<std::string, std::vector<uint64_t>>;

  ReactionService(TestService* service, MessageService* messages, MessagePushService* pushes);
  ReactionService(const ReactionService&) = delete;
  ReactionService& operator=(const ReactionService&) = delete;
  ~ReactionService();

  size_t requests(const std::string& command) const;
  // A message's reactions by its identity (ExtWireKey::Identity).
  std::vector<Reaction> Reactions(const std::string& identity) const;
  // Sets a message's reactions (tests fill long user lists this way).
  void SetReactions(const std::string& identity, std::vector<Reaction> reactions);

 private:
  void Register(const char* command, SsoAnswer (ReactionService::*answer)(const SsoRequest&));
  std::string UserOf(const SsoRequest& request) const;
  SsoAnswer OnChange(const SsoRequest& request, bool add);
  SsoAnswer OnAdd(const SsoRequest& request) { return OnChange(request, true); }
  SsoAnswer OnRemove(const SsoRequest& request) { return OnChange(request, false); }
  SsoAnswer OnStatistics(const SsoRequest& request);
  SsoAnswer OnUsers(const SsoRequest& request);

  TestService* const service_;
  MessageService* const messages_;
  MessagePushService* const pushes_;
  std::atomic<uint32_t> counter_{80000};
  mutable std::mutex mutex_;
  std::map<std::string, std::vector<Reaction>> reactions_;  // guarded by mutex_
  std::map<std::string, size_t> requests_;                  // guarded by mutex_
};

}  // namespace nerova::testing

#endif  // NEROVA_TESTING_SERVER_REACTION_SERVICE_H_
