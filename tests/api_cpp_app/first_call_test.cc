// An app whose first call reaches the library's engine before it asks for
// V2KEVManager (a hundredth callback object, an image download) still gets
// the library's modules: the engine takes its modules when it is built, and
// the stand-ins it would have taken otherwise answer 7012 for the life of
// the process.
#include <chrono>
#include <optional>

#include "tests/api_cpp_app/app_fixture.h"

namespace app_test {
namespace {

constexpr std::chrono::seconds kFirstCallDeadline{30};

using FirstCallTest = AppTest;

TEST_F(FirstCallTest, TheEngineHasTheLibrarysModulesWhateverReachesItFirst) {
  for (const char* first : {"listeners", "image"}) {
    SCOPED_TRACE(first);
    ASSERT_TRUE(StartPeer("bob", first));
    // The message module sends; a stand-in would answer 7012.
    EXPECT_EQ(Peer("send_c2c alice hello"), 0);
    EXPECT_EQ(Peer("quit"), 0);
    EXPECT_EQ(peer_->WaitForExit(kFirstCallDeadline), std::optional<int>(0));
  }
}

}  // namespace
}  // namespace app_test
