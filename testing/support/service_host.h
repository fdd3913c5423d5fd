// ServiceHost: the local test service with its login side as an end-to-end
// test sees it, wherever it runs: in the test's own process
// (InProcessServiceHost) or as a nerova-testserver child
// (TestServerProcess). A test written against this interface runs against
// both.
//
// Used from the test's thread. Queries answer what the service recorded at
// the moment they are asked; a host that cannot answer (the server process
// died) returns false or an empty list.
#ifndef NEROVA_TESTING_SUPPORT_SERVICE_HOST_H_
#define NEROVA_TESTING_SUPPORT_SERVICE_HOST_H_

#include <optional>
#include <string>
#include <vector>

#include "testing/support/service_endpoint.h"

namespace nerova::testing {

class ServiceHost {
 public:
  virtual ~ServiceHost() = default;

  // Starts the service; false when it cannot.
  virtual bool Start() = 0;
  virtual ServiceEndpoint endpoint() const = 0;

  // An account that logs in with |user_sig|.
  virtual bool AddUser(const std::string& user_id, const std::string& user_sig) = 0;
  // On: a user's login on one device kicks out the user's other devices.
  virtual bool SetSingleDevice(bool on) = 0;
  // On: the ticket exchanges of |user_id| are answered "signature expired".
  virtual bool SetUserSigExpired(const std::string& user_id, bool on) = 0;
  // Resets every open connection (the network drops).
  virtual bool ResetConnections() = 0;

  // "user@device" of every session online now.
  virtual std::vector<std::string> Sessions() = 0;
  // The user of every kick-out acknowledgement received, oldest first.
  virtual std::vector<std::string> KickoutAcks() = 0;
  // "user@device:<kick flag 0/1>" of every offline request received.
  virtual std::vector<std::string> Offlines() = 0;

  // A command of the message world (MessageWorldCommands): its answer line,
  // nullopt for an error (or when the server does not answer in time).
  virtual std::optional<std::string> MessageCommand(const std::string& line) = 0;
};

}  // namespace nerova::testing

#endif  // NEROVA_TESTING_SUPPORT_SERVICE_HOST_H_
