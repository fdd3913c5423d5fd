// AppTest: the fixture of the app-side interface tests. Each test runs the
// local test service as nerova-testserver (a process of its own, as an app's
// server would be) with the users alice, bob and carol and the group
// "team" of alice and bob, and reaches the library only through its public
// headers: it points the library at the service with the experimental call
// "setCustomServerInfo", and logs in as alice. A second user runs as a peer
// process (AppPeer). Everything runs on the test's thread; the library
// answers on its main queue.
#ifndef NEROVA_TESTS_API_CPP_APP_APP_FIXTURE_H_
#define NEROVA_TESTS_API_CPP_APP_APP_FIXTURE_H_

#include <gtest/gtest.h>
#include <nerova/V2KEVConversationManager.h>
#include <nerova/V2KEVManager.h>
#include <nerova/V2KEVMessageManager.h>

#include <chrono>
#include <memory>
#include <optional>
#include <string>

#include "testing/support/child_process.h"
#include "testing/support/temp_dir.h"
#include "testing/support/test_server_process.h"
#include "tests/api_cpp_app/app_listeners.h"
#include "tests/api_cpp_app/app_recorders.h"

namespace app_test {

inline constexpr char kGroup[] = "team";
// How long the peer process gets for an answer line or for its exit.
inline constexpr std::chrono::seconds kPeerDeadline{30};

class AppTest : public ::testing::Test {
 protected:
  AppTest();
  ~AppTest() override;

  void SetUp() override;
  void TearDown() override;

  // Points the library at the service (InitSDK after an UnInitSDK needs it
  // again) and initialises it; false when InitSDK refuses.
  bool Init();
  // Logs |user| in and waits for the answer; true on success.
  bool LogIn(const std::string& user);
  // Starts the peer process as |user|, logged in; a non-empty |first| is
  // what the process touches the library with before anything else
  // (app_first_call.h). False on failure.
  bool StartPeer(const std::string& user, const std::string& first = "");
  // Writes |command| to the peer and returns its result code; nullopt when
  // no answer came before the deadline.
  std::optional<int> Peer(const std::string& command);
  // Waits for a peer line that |pattern| finds.
  bool PeerSaw(const std::string& pattern);
  // Runs a server command and returns its answer line.
  std::optional<std::string> Server(const std::string& command, const std::string& answer_prefix);

  static std::string Sig(const std::string& user) { return user + "-sig"; }

  V2KEVManager* manager_ = V2KEVManager::GetInstance();
  V2KEVMessageManager* messages_ = manager_->GetMessageManager();
  V2KEVConversationManager* conversations_ = manager_->GetConversationManager();
  V2KEVSDKConfig config_;
  nerova::testing::TempDir dir_;
  std::unique_ptr<nerova::testing::TestServerProcess> server_;
  std::unique_ptr<nerova::testing::ChildProcess> peer_;
  std::unique_ptr<nerova::testing::TempDir> peer_home_;
};

}  // namespace app_test

#endif  // NEROVA_TESTS_API_CPP_APP_APP_FIXTURE_H_
