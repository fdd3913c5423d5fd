// InProcessServiceHost: a ServiceHost whose service (a LoginWorld and its
// MessageWorld) runs in the test's own process, on the service's thread;
// world() and messages() give a test everything beyond the host interface.
// Stops with the object.
#ifndef NEROVA_TESTING_SUPPORT_IN_PROCESS_SERVICE_HOST_H_
#define NEROVA_TESTING_SUPPORT_IN_PROCESS_SERVICE_HOST_H_

#include <string>
#include <vector>

#include "testing/server/login_world.h"
#include "testing/server/message_world.h"
#include "testing/server/message_world_commands.h"
#include "testing/support/service_host.h"

namespace nerova::testing {

class InProcessServiceHost : public ServiceHost {
 public:
  InProcessServiceHost();
  ~InProcessServiceHost() override;

  LoginWorld& world() { return world_; }
  MessageWorld& messages() { return messages_; }

  // ServiceHost.
  bool Start() override { return world_.Start(); }
  ServiceEndpoint endpoint() const override;
  bool AddUser(const std::string& user_id, const std::string& user_sig) override;
  bool SetSingleDevice(bool on) override;
  bool SetUserSigExpired(const std::string& user_id, bool on) override;
  bool ResetConnections() override;
  std::vector<std::string> Sessions() override;
  std::vector<std::string> KickoutAcks() override;
  std::vector<std::string> Offlines() override;
  std::optional<std::string> MessageCommand(const std::string& line) override;

 private:
  LoginWorld world_;
  MessageWorld messages_;
  MessageWorldCommands message_commands_;
};

}  // namespace nerova::testing

#endif  // NEROVA_TESTING_SUPPORT_IN_PROCESS_SERVICE_HOST_H_
