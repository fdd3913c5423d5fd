// A completion callback for tests of asynchronous socket calls: hands out a
// CompletionOnceCallback, records the result it receives and how often it
// ran, and waits for it through a TaskEnvironment. A socket never runs the
// callback from within the call, so have_result() is false right after a
// call that returned ERR_IO_PENDING.
//
//   net::TestCompletionCallback done;
//   int rv = socket.Connect(done.callback());
//   EXPECT_EQ(done.GetResult(env, rv), net::OK);
//
// Lives on the test's thread.
#ifndef NEROVA_TESTING_SUPPORT_TEST_COMPLETION_CALLBACK_H_
#define NEROVA_TESTING_SUPPORT_TEST_COMPLETION_CALLBACK_H_

#include "platform/base/bind.h"
#include "platform/net/completion_once_callback.h"
#include "platform/net/net_errors.h"
#include "testing/support/task_environment.h"

namespace net {

class TestCompletionCallback {
 public:
  CompletionOnceCallback callback() {
    return base::BindOnce(&TestCompletionCallback::OnResult, base::Unretained(this));
  }

  // |rv| is what the call returned: anything but ERR_IO_PENDING is the
  // result itself; otherwise runs the environment until the callback ran
  // (ERR_TIMED_OUT when it did not within |timeout|). Clears the record.
  int GetResult(base::test::TaskEnvironment& env, int rv, base::TimeDelta timeout = base::Seconds(10)) {
    if (rv != ERR_IO_PENDING) return rv;
    if (!env.RunUntil([this] { return have_result_; }, timeout)) return ERR_TIMED_OUT;
    have_result_ = false;
    return result_;
  }

  bool have_result() const { return have_result_; }
  int runs() const { return runs_; }

 private:
  void OnResult(int result) {
    result_ = result;
    have_result_ = true;
    ++runs_;
  }

  int result_ = 0;
  bool have_result_ = false;
  int runs_ = 0;
};

}  // namespace net

#endif  // NEROVA_TESTING_SUPPORT_TEST_COMPLETION_CALLBACK_H_
