// EveryCall: every asynchronous method of the C++ interface's managers, each
// with arguments that pass the interface's own checks, so that the call
// reaches the engine and its answer says in what state the library is.
//
// EveryCallTable lists them with the code each answers after InitSDK and
// before a login (the engine's 6014, or the answer of the module that serves
// a call needing no login); before InitSDK and after UnInitSDK every call
// answers 6013 but Logout, which always reports success. Login is left out
// of the table: it would log in.
//
// A call makes its own recorder, calls the method once with it and hands it
// back: the test waits for its answers and reads them there.
#ifndef NEROVA_TESTS_API_CPP_APP_APP_EVERY_CALL_H_
#define NEROVA_TESTS_API_CPP_APP_APP_EVERY_CALL_H_

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "tests/api_cpp_app/app_recorders.h"

namespace app_test {

// A before-login answer that is a failure whose code depends on the
// connection's state: the cloud search and the extensions of a message ask
// the server (9508 while the connection is still being made, else the
// server's refusal).
inline constexpr int kSomeFailure = -1;

struct EveryCall {
  std::string name;
  // The code of its one answer after InitSDK, before a login, or
  // kSomeFailure.
  int before_login = 6014;
  std::function<std::shared_ptr<const ReportLog>()> call;
};

std::vector<EveryCall> EveryCallTable();

// The code every call answers before InitSDK and after UnInitSDK.
int NotInitializedAnswer(const EveryCall& call);

// "--every-call": what a process that never called InitSDK hears. Makes
// every call of the table, waits for the answers and prints one line per
// call, "call <name> calls=<n> code=<code> main_queue=<0|1>", then "done".
// Returns the process's exit status.
int RunEveryCallBeforeInit();

}  // namespace app_test

#endif  // NEROVA_TESTS_API_CPP_APP_APP_EVERY_CALL_H_
