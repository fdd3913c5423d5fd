// Points this process's system configuration at a local test service: the
// service's login ticket, its SSO port as the only long-connection address,
// and a network that counts as up. For tests that drive the long connection
// (and what rides on it) without a whole engine. Test thread only.
#ifndef NEROVA_TESTING_SUPPORT_SERVICE_CONFIG_H_
#define NEROVA_TESTING_SUPPORT_SERVICE_CONFIG_H_

#include "testing/server/test_service.h"

namespace nerova::testing {

void PointConfigAtService(TestService& service);
// Undoes PointConfigAtService: an empty login ticket, no custom server and
// the network information unset, so the next test of this process starts
// from the configuration's defaults.
void UnpointConfig();

}  // namespace nerova::testing

#endif  // NEROVA_TESTING_SUPPORT_SERVICE_CONFIG_H_
