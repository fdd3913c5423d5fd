#include "core/engine/login/login_request.h"

#include <atomic>
#include <utility>

#include "core/engine/login/login_request_type.h"

namespace {

// Task ids of the whole process; never reset, so ids keep rising across
// logins, logouts and initialisations.
std::atomic<uint64_t> g_last_task_id{0};

}  // namespace

LoginRequest::LoginRequest(uint32_t type) : type(type), task_id(g_last_task_id.fetch_add(1) + 1) {}

LoginRequest::~LoginRequest() {
  if (!answered_) Finish(kDroppedCode, TypeText() + " interrupted by uninit");
}

void LoginRequest::Finish(int32_t code, const std::string& message) {
  if (answered_) return;
  answered_ = true;
  // Moved out first: the callback may end up destroying this request.
  LoginCallback done = std::move(callback);
  if (done) std::move(done).Run(code, message);
}

std::string LoginRequest::TypeText() const { return LoginRequestTypeToString(type); }
