// TestClient: the scriptable client that end-to-end tests and the demo run,
// one per child process (the engine is process-wide: one process is one
// client). It reads one command a line and answers on standard output; the
// engine's events are printed as they come (see ClientObservers), so a
// parent waits on lines, never on time.
//
//   init app=<sdk_app_id> port=<sso port> [key=<server public key hex>]
//        [host=<loopback address, default 127.0.0.1>]
//        [home=<folder, default $HOME>] [device=<device ID>]
//                                  result init code=0
//   uninit                         result uninit code=0
//   login <user_id> <user_sig>     result login code=<n> message=<text>
//   logout                         result logout code=<n> message=<text>
//   status                         result status value=<1..4> text=<name>
//   login_user                     result login_user value=<user ID>
//   server_time                    result server_time value=<seconds>
//   flush                          result flush code=0   (the engine's queue has run)
//   log_watch <text>               result log_watch code=0 (from now on, log
//                                  lines of info level and above holding the
//                                  text, its words joined by single spaces,
//                                  are counted)
//   log_hits                       result log_hits value=<lines counted>
//   log_errors                     log_error line=<text> for each log line of
//                                  error level seen so far, then
//                                  result log_errors count=<lines>
//   echo <words>                   echo <words>
//   help                           commands <name> ...
//   quit                           result quit code=0 (after every answer still
//                                  due), then the process exits
//
// "result" lines of login and logout come when the engine answers, from its
// logic thread; a command that cannot run answers "error ...". The end of
// the input counts as quit. The user signature is passed on, never printed.
//
// Further commands are added with AddCommand (the message commands:
// MessageCommands).
//
// Commands run on the thread that reads the input; engine answers print
// from the logic thread. Owned by main for the life of the process.
#ifndef NEROVA_TESTING_CLIENT_TEST_CLIENT_H_
#define NEROVA_TESTING_CLIENT_TEST_CLIENT_H_

#include <functional>
#include <map>
#include <memory>
#include <string>

#include "testing/client/client_observers.h"
#include "testing/client/event_printer.h"
#include "testing/support/line_command.h"

namespace im {
class IMEngine;
}

namespace nerova::testing {

class TestClient {
 public:
  using Handler = std::function<void(const LineCommand& command)>;

  // |engine| is the process-wide engine (or a test's); not owned.
  TestClient(EventPrinter* printer, im::IMEngine* engine);
  TestClient(const TestClient&) = delete;
  TestClient& operator=(const TestClient&) = delete;
  ~TestClient();

  // Adds or replaces the command |name|; |usage| is printed when its
  // handler calls Usage.
  void AddCommand(const std::string& name, std::string usage, Handler handler);
  // Runs one input line. False once the client has quit.
  bool Run(const std::string& line);
  // |listener| also hears each new message the engine reports (on the
  // logic thread). Set it before "init".
  void SetMessageListener(std::function<void(const im::Message&)> listener) {
    observers_->SetMessageListener(std::move(listener));
  }
  // Shuts the engine down (when initialised) and says so; the end of input
  // calls it too.
  void Quit();

 private:
  struct Command {
    std::string usage;
    Handler handler;
  };

  void Init(const LineCommand& command);
  void Uninit(const LineCommand& command);
  void Login(const LineCommand& command);
  void Logout(const LineCommand& command);
  void Status(const LineCommand& command);
  void LoginUser(const LineCommand& command);
  void ServerTime(const LineCommand& command);
  void Flush(const LineCommand& command);
  void Echo(const LineCommand& command);
  void LogWatch(const LineCommand& command);
  void LogHits(const LineCommand& command);
  void LogErrors(const LineCommand& command);
  void Help(const LineCommand& command);

  void Usage(const std::string& name);
  void PrintResult(const std::string& name, int32_t code, const std::string& message);
  // Runs everything queued on the logic thread, then |on_logic_thread|
  // there; waits at most 10 s. False on timeout.
  bool RunOnLogicThread(std::function<void()> on_logic_thread);
  // Shuts the engine down and waits; the event 10029 is no longer heard.
  void ShutDownEngine();

  EventPrinter* const printer_;
  im::IMEngine* const engine_;
  std::shared_ptr<ClientObservers> observers_;
  std::map<std::string, Command> commands_;
  bool inited_ = false;
  bool quit_ = false;
};

}  // namespace nerova::testing

#endif  // NEROVA_TESTING_CLIENT_TEST_CLIENT_H_
