// BuiltinServerEndpoints: the service regions and the endpoints built into the
// library for each of them (long- and short-connection domains, the test
// domain, hard-coded IP literals, the anycast and HTTP-DNS request URLs). The
// region follows from the application ID; SystemConfig fills its default
// server setting from here at every Init.
//
// The addresses here are placeholders in reserved name and address ranges:
// an app that talks to its own service gives its addresses through
// SystemConfig::SetCustomServerInfo or the server configuration. The built-in
// keys (server public key, HTTP-DNS key) live in KeySettings.
//
// Stateless; safe on any thread.
#ifndef NEROVA_CORE_STORAGE_CONFIG_BUILTIN_SERVER_ENDPOINTS_H_
#define NEROVA_CORE_STORAGE_CONFIG_BUILTIN_SERVER_ENDPOINTS_H_

#include <cstdint>
#include <string>
#include <vector>

#include "core/model/server/server_address.h"
#include "core/model/server/server_info_setting.h"

class BuiltinServerEndpoints {
 public:
  // Server type reported while a custom server setting is present.
  static constexpr int32_t kCustomServerType = 255;

  BuiltinServerEndpoints() = delete;

  // 1 Singapore, 2 South Korea, 3 Germany, 4 India, 5 Japan, 6 America by the
  // ranges of the application ID; 0 (the default region) for any other ID.
  static int32_t ServerTypeForAppId(uint32_t sdk_app_id);
  // The port of every built-in endpoint of regions 1 to 6; 0 for any other.
  static uint16_t RegionPort(int32_t server_type);
  // "&cluster=..." of the anycast URL for regions 1 to 6; "" for any other.
  static std::string ClusterParameter(int32_t server_type);
  // The info log line written once a region's lists are set; "" for region 0.
  static std::string RegionLogText(int32_t server_type);

  // Replaces the long-connection, short-connection and hard-coded lists of
  // |setting| with the built-in ones of the region (test-environment lists
  // when |test_environment|). Every built-in address is a TCP address.
  static void FillAddressLists(int32_t server_type, bool test_environment,
                               im::ServerInfoSetting* setting);

  // The domain that HTTP DNS resolves: the first domain of the region's
  // normal long-connection list.
  static std::string HttpDnsDomain(int32_t server_type);

  // "http://<IPv4>/v4/ConfigGetSvc/GetOpenSSOIPList".
  static std::string AnycastRequestUrl();
  // "http://<IPv4>/d?id=<service ID>".
  static std::string HttpDnsRequestUrl();
};

#endif  // NEROVA_CORE_STORAGE_CONFIG_BUILTIN_SERVER_ENDPOINTS_H_
