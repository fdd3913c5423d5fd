// OfflinePushService: the test service's side of offline push. It keeps,
// per user, the device token registered last, the offline-push
// configuration and the app state the client reported, and answers:
//
//   "im_open_status.stat_settoken": 3 has-token, 6 app ID, 12 business
//     ID, 13 brand, 14 token bytes, 15/16 token kind flags.
//   "im_open_status.stat_set_pushsound": 1 platform kind, 2 {1 switch,
//     2..4 texts} (replaces the stored configuration).
//   "im_open_status.stat_get_pushsound": answers field 3 with the stored
//     configuration {1 switch, 2..4 texts}.
//   "im_open_status.stat_background": 1 and 2 unread counts, 5 brand.
//   "im_open_status.stat_foreground": 1 brand.
//
// Every answer has a head in field 1 {1 code, 2 text}: 0 unless a failure
// was set (SetFailure), which then answers every command with that code and
// stores nothing. The token's bytes are kept, never printed: Describe gives
// their size.
//
// Handlers run on the service's thread; every public method may be called
// from any thread. Unregisters its handlers when destroyed.
#ifndef NEROVA_TESTING_SERVER_OFFLINE_PUSH_SERVICE_H_
#define NEROVA_TESTING_SERVER_OFFLINE_PUSH_SERVICE_H_

#include <cstdint>
#include <map>
#include <mutex>
#include <string>

#include "testing/server/sso_answer.h"
#include "testing/server/sso_request.h"

namespace nerova::testing {

class TestService;

class OfflinePushService {
 public:
  static constexpr char kSetTokenCommand[] = "im_open_status.stat_settoken";
  static constexpr char kSetConfigCommand[] = "im_open_status.stat_set_pushsound";
  static constexpr char kGetConfigCommand[] = "im_open_status.stat_get_pushsound";
  static constexpr char kBackgroundCommand[] = "im_open_status.stat_background";
  static constexpr char kForegroundCommand[] = "im_open_status.stat_foreground";

  // What one user registered and reported.
  struct State {
    std::string device_token;
    uint32_t business_id = 0;
    uint32_t device_brand = 0;
    // 0 APNs, 1 the push service's own, 2 VoIP (from fields 15 and 16).
    uint32_t token_kind = 0;
    uint32_t sdk_app_id = 0;
    uint32_t open_offline_push = 0;
    std::string texts[3];
    uint32_t platform_kind = 0;
    bool in_background = false;
    uint32_t unread_count = 0;
    uint32_t background_brand = 0;
    uint32_t foreground_brand = 0;
    size_t token_requests = 0;
    size_t background_reports = 0;
    size_t foreground_reports = 0;
  };

  explicit OfflinePushService(TestService* service);
  OfflinePushService(const OfflinePushService&) = delete;
  OfflinePushService& operator=(const OfflinePushService&) = delete;
  ~OfflinePushService();

  // A copy of |user_id|'s state (empty for a user never heard of).
  State StateOf(const std::string& user_id) const;
  // One line: "token_size=<n> business=<n> brand=<n> kind=<n> open=<n>
  // background=<0|1> unread=<n> backgrounds=<n> foregrounds=<n>".
  std::string Describe(const std::string& user_id) const;
  // Answers every command with |code| (0 again: normal answers).
  void SetFailure(uint32_t code);

 private:
  void Register(const char* command, void (OfflinePushService::*apply)(const std::string&, State*));
  SsoAnswer Handle(const SsoRequest& request, void (OfflinePushService::*apply)(const std::string&, State*));
  void ApplyToken(const std::string& body, State* state);
  void ApplyConfig(const std::string& body, State* state);
  void ApplyNothing(const std::string&, State*) {}
  void ApplyBackground(const std::string& body, State* state);
  void ApplyForeground(const std::string& body, State* state);

  TestService* const service_;
  mutable std::mutex mutex_;
  std::map<std::string, State> states_;  // guarded by mutex_
  uint32_t failure_ = 0;                 // guarded by mutex_
};

}  // namespace nerova::testing

#endif  // NEROVA_TESTING_SERVER_OFFLINE_PUSH_SERVICE_H_
