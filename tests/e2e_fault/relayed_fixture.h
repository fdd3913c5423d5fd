// The end-to-end fixture (e2e_message_fixture.h) with a fault relay
// (testing/fault_relay) started in front of the test service's SSO port:
// clients that log in through ViaRelay() reach the service only through it.
#ifndef NEROVA_TESTS_E2E_FAULT_RELAYED_FIXTURE_H_
#define NEROVA_TESTS_E2E_FAULT_RELAYED_FIXTURE_H_

#include <gtest/gtest.h>

#include <memory>

#include "testing/fault_relay/fault_relay.h"
#include "tests/engine/e2e/e2e_message_fixture.h"

namespace e2e_message_test {

class RelayedEndToEndTest : public MessageEndToEndTest {
 protected:
  void SetUp() override {
    MessageEndToEndTest::SetUp();
    if (HasFatalFailure()) return;
    nerova::testing::FaultRelay::Options options;
    options.target_port = host_->endpoint().sso_port;
    relay_ = std::make_unique<nerova::testing::FaultRelay>(options);
    ASSERT_TRUE(relay_->ok()) << relay_->error();
  }

  // The service's endpoint with the relay's port in place of its own.
  nerova::testing::ServiceEndpoint ViaRelay() const {
    nerova::testing::ServiceEndpoint endpoint = host_->endpoint();
    endpoint.sso_port = relay_->port();
    return endpoint;
  }

  std::unique_ptr<nerova::testing::FaultRelay> relay_;
};

}  // namespace e2e_message_test

#endif  // NEROVA_TESTS_E2E_FAULT_RELAYED_FIXTURE_H_
