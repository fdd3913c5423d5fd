// ServerConfigScope: sets the process-wide server configuration JSON for one
// test and puts an empty one back when it ends, so tests of the transport
// can change "reconnect_cooldown_config", "command_frequency_limit" and the
// like without leaking them into later tests.
#ifndef NEROVA_TESTS_NETWORK_SERVER_CONFIG_SCOPE_H_
#define NEROVA_TESTS_NETWORK_SERVER_CONFIG_SCOPE_H_

#include <string>

#include "core/storage/config/system_config.h"

namespace nerova::testing {

class ServerConfigScope {
 public:
  explicit ServerConfigScope(const std::string& json = "{}") { Set(json); }
  ~ServerConfigScope() { Set("{}"); }
  ServerConfigScope(const ServerConfigScope&) = delete;
  ServerConfigScope& operator=(const ServerConfigScope&) = delete;

  void Set(const std::string& json) {
    SystemConfig* config = SystemConfig::GetInstance();
    config->SetFileWriter([](const std::string&, std::string_view) { return true; });
    config->SetServerConfig(++version_, json, 0);
  }

 private:
  static inline uint64_t version_ = 1000;
};

}  // namespace nerova::testing

#endif  // NEROVA_TESTS_NETWORK_SERVER_CONFIG_SCOPE_H_
