// SsoResponder: the handle through which a handler of the test service
// answers a request later (a deferred answer). Copies share one state: the
// first Answer of any copy is sent, later ones are refused. Answer may be
// called from any thread; the answer is written on the service's thread.
// A responder outliving its connection answers nothing; the service itself
// must outlive every Answer call (answer before TestService::Stop).
#ifndef NEROVA_TESTING_SERVER_SSO_RESPONDER_H_
#define NEROVA_TESTING_SERVER_SSO_RESPONDER_H_

#include <atomic>
#include <functional>
#include <memory>
#include <utility>

#include "testing/server/sso_answer.h"

namespace nerova::testing {

class SsoResponder {
 public:
  using SendFunction = std::function<void(SsoAnswer)>;

  // A responder that answers nothing (Answer returns false).
  SsoResponder() = default;
  explicit SsoResponder(SendFunction send) : state_(std::make_shared<State>(std::move(send))) {}

  // Queues the answer; false when this request was already answered (or
  // the responder is empty).
  bool Answer(SsoAnswer answer) const {
    if (!state_ || state_->answered.exchange(true)) return false;
    state_->send(std::move(answer));
    return true;
  }
  bool answered() const { return state_ && state_->answered.load(); }

 private:
  struct State {
    explicit State(SendFunction f) : send(std::move(f)) {}
    SendFunction send;
    std::atomic<bool> answered{false};
  };
  std::shared_ptr<State> state_;
};

}  // namespace nerova::testing

#endif  // NEROVA_TESTING_SERVER_SSO_RESPONDER_H_
