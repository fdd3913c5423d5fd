// ServiceEndpoint: what a client needs to reach the local test service: its
// app ID, the SSO port on 127.0.0.1 and the login side's public key (the
// client's custom server key). A plain value.
#ifndef NEROVA_TESTING_SUPPORT_SERVICE_ENDPOINT_H_
#define NEROVA_TESTING_SUPPORT_SERVICE_ENDPOINT_H_

#include <cstdint>
#include <string>

namespace nerova::testing {

struct ServiceEndpoint {
  uint32_t sdk_app_id = 0;
  uint16_t sso_port = 0;
  std::string public_key_hex;
};

}  // namespace nerova::testing

#endif  // NEROVA_TESTING_SUPPORT_SERVICE_ENDPOINT_H_
