// The transport's address-list tests speak HTTP to a local server: the
// binary installs the HTTP side of the support services once, as the engine
// does at start-up.
#include <gtest/gtest.h>

#include "core/services/http/http_client_requester.h"

namespace {

class HttpSideEnvironment : public testing::Environment {
 public:
  void SetUp() override { HttpClientRequester::Install(); }
  void TearDown() override { HttpRequester::InstallFactory(nullptr); }
};

const testing::Environment* const kHttpSide = testing::AddGlobalTestEnvironment(new HttpSideEnvironment());

}  // namespace
