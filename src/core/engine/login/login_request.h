// LoginRequest: one change of the login state (a login, a logout, or going
// online again after the network returned) while it waits in the
// RequestQueue and while it runs as the login module's current request.
// Owned by exactly one holder at a time: its creator, then the queue, then
// the module's current-request slot. Logic thread only.
//
// The caller's callback is answered exactly once: by Finish when the request
// ends or is dropped, or, when the request is destroyed without having been
// answered, by the destructor with kDroppedCode. An empty callback is simply
// not called.
#ifndef NEROVA_CORE_ENGINE_LOGIN_LOGIN_REQUEST_H_
#define NEROVA_CORE_ENGINE_LOGIN_LOGIN_REQUEST_H_

#include <cstdint>
#include <string>

#include "platform/base/callback.h"

using LoginCallback = base::OnceCallback<void(int32_t code, const std::string& message)>;

class LoginRequest {
 public:
  // The answer of a request destroyed unanswered (the module was
  // uninitialised or destroyed while it waited or ran).
  static constexpr int32_t kDroppedCode = 6013;

  // Every number and flag 0, every text empty, no callback; task_id is the
  // next value of a process-wide counter (the first request has id 1).
  explicit LoginRequest(uint32_t type);
  LoginRequest(const LoginRequest&) = delete;
  LoginRequest& operator=(const LoginRequest&) = delete;
  // Answers the callback with kDroppedCode and "<type> interrupted by
  // uninit" when it has not been answered yet.
  ~LoginRequest();

  // Runs the callback (when there is one) with |code| and |message|, the
  // first time only; later calls do nothing.
  void Finish(int32_t code, const std::string& message);
  bool answered() const { return answered_; }
  std::string TypeText() const;

  uint32_t type = 0;
  bool is_auto_login = false;
  bool same_user = false;
  // A login of another user than the one logged in: that user's session
  // ends first (the offline request, then the observer's OnLogout), and only
  // then does this user's database open.
  bool switching_user = false;
  uint64_t task_id = 0;
  uint64_t create_time_ms = 0;
  uint64_t start_time_ms = 0;
  uint64_t exchange_cost_ms = 0;
  std::string user_id;
  // A secret: never logged, only its length.
  std::string user_sig;
  bool database_done = false;
  bool server_done = false;
  int32_t result_code = 0;
  std::string result_message;
  bool offline_by_kickout = false;
  LoginCallback callback;

 private:
  bool answered_ = false;
};

#endif  // NEROVA_CORE_ENGINE_LOGIN_LOGIN_REQUEST_H_
