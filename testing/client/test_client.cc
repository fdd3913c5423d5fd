/*
 * Runs a line-based command client over the messaging engine: each line is parsed, looked up in a
 * table of handlers and answered with printed text. The constructor fills the table with the basic
 * commands and sets one observer object for the engine's events, and other classes add commands
 * through AddCommand. Init configures and starts the engine, and ShutDownEngine takes it down
 * again for both Uninit and Quit. RunOnLogicThread ties these together by waiting until the
 * engine's own thread has caught up.
 */
#include "testing/client/test_client.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <mutex>
#include <utility>

#include "core/engine/im_engine.h"
#include "core/model/server/server_address.h"
#include "core/model/server/server_info_setting.h"
#include "core/model/settings/sdk_config.h"
#include "core/storage/notify/notify_center.h"
#include "platform/base/bind.h"

namespace nerova::testing {

namespace {

// The engine's bus event of a session that went online again.
constexpr int32_t kReconnectedEvent = 10029;
// Upper limit for one RunOnLogicThread call, so an engine that stops answering delays a command
// instead of hanging the client.
constexpr auto kLogicThreadWait = std::chrono::seconds(10);

const char* StatusText(uint32_t status) {
  switch (status) {
    case im::IMEngine::kLoginStatusLogined:
      return "logined";
    case im::IMEngine::kLoginStatusLogining:
      return "logining";
    case im::IMEngine::kLoginStatusUnLogined:
      return "unlogined";
    case im::IMEngine::kLoginStatusLogouting:
      return "logouting";
    default:
      return "unknown";
  }
}

// Accepts plain decimal digits up to max and leaves out untouched on failure. Signs and spaces are
// refused here because strtoull would take them. Port "70000" fails against 0xFFFF, while "0080"
// gives 80.
bool ParseNumber(const std::string& text, unsigned long long max, unsigned long long* out) {
  if (text.empty() || text.size() > 20) return false;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
  }
  const unsigned long long value = std::strtoull(text.c_str(), nullptr, 10);
  // strtoull returns its largest value on overflow, so a 20-digit number beyond 64 bits still
  // fails against any smaller max.
  if (value > max) return false;
  *out = value;
  return true;
}

// 127.0.0.0/8 or ::1, written as an address (no name to resolve).
bool IsLoopback(const std::string& host) {
  in_addr v4{};
  if (inet_pton(AF_INET, host.c_str(), &v4) == 1) return (ntohl(v4.s_addr) >> 24) == 127;
  in6_addr v6{};
  return inet_pton(AF_INET6, host.c_str(), &v6) == 1 && IN6_IS_ADDR_LOOPBACK(&v6);
}

}  // namespace

// Sets up commands and observers before any line is run. The add helper wraps a member function
// pointer in a handler that calls it on this, so the client must not be moved or destroyed while
// its handlers are in use. The "quit" command is missing from the table because Run treats it
// itself.
TestClient::TestClient(EventPrinter* printer, im::IMEngine* engine)
    : printer_(printer), engine_(engine), observers_(std::make_shared<ClientObservers>(printer)) {
  auto add = [this](const char* name, const char* usage, void (TestClient::*method)(const LineCommand&)) {
    AddCommand(name, usage, [this, method](const LineCommand& command) { (this->*method)(command); });
  };
  add("init",
      "init app=<sdk_app_id> port=<sso port> [key=<hex>] [host=<loopback ip>] [home=<dir>] [device=<id>] "
      "[group_fetch_timeout_ms=<n>] [group_fetch_retry_ms=<n>]",
      &TestClient::Init);
  add("uninit", "uninit", &TestClient::Uninit);
  add("login", "login <user_id> <user_sig>", &TestClient::Login);
  add("logout", "logout", &TestClient::Logout);
  add("status", "status", &TestClient::Status);
  add("login_user", "login_user", &TestClient::LoginUser);
  add("server_time", "server_time", &TestClient::ServerTime);
  add("flush", "flush", &TestClient::Flush);
  add("echo", "echo <words>", &TestClient::Echo);
  add("log_watch", "log_watch <text>", &TestClient::LogWatch);
  add("log_hits", "log_hits", &TestClient::LogHits);
  add("log_errors", "log_errors", &TestClient::LogErrors);
  add("help", "help", &TestClient::Help);

  engine_->SetLogObserver(observers_);
  engine_->SetConnectionObserver(observers_);
  engine_->SetUserStatusObserver(observers_);
  engine_->SetConversationObserver(observers_);
  engine_->SetMessageObserver(observers_);
}

TestClient::~TestClient() = default;

// The name is the key, so adding a name a second time replaces the earlier usage and handler.
void TestClient::AddCommand(const std::string& name, std::string usage, Handler handler) {
  commands_[name] = Command{std::move(usage), std::move(handler)};
}

// Returns whether the caller should go on reading lines. Blank lines and unknown commands return
// true, so a typing error does not end the session; after a quit the answer stays false.
bool TestClient::Run(const std::string& line) {
  if (quit_) return false;
  const LineCommand command = LineCommand::Parse(line);
  if (command.name().empty()) return true;
  if (command.name() == "quit") {
    Quit();
    return false;
  }
  auto it = commands_.find(command.name());
  if (it == commands_.end()) {
    printer_->Print("error unknown command " + LineCommand::FormatField("name", command.name()));
    return true;
  }
  it->second.handler(command);
  return true;
}

void TestClient::Quit() {
  if (quit_) return;
  // Set before the shutdown, so a further Quit or Run call returns at once instead of shutting
  // down twice.
  quit_ = true;
  // Every answer still queued on the logic thread is printed before the
  // quit's own line, initialised or not.
  if (inited_) {
    ShutDownEngine();
  } else {
    RunOnLogicThread(nullptr);
  }
  PrintResult("quit", 0, "");
}

void TestClient::Init(const LineCommand& command) {
  unsigned long long app = 0;
  unsigned long long port = 0;
  // Shorter waits of the group message fetches, for tests of their
  // failures (0: the engine's own).
  unsigned long long group_fetch_timeout_ms = 0;
  unsigned long long group_fetch_retry_ms = 0;
  // All numbers are checked before anything is changed, so a bad option leaves the engine as it
  // was. Port 0 parses but is refused separately. The two waits default to "0" and may be left
  // out.
  if (!ParseNumber(command.Option("app"), 0xFFFFFFFFull, &app) ||
      !ParseNumber(command.Option("port"), 0xFFFFull, &port) || port == 0 ||
      !ParseNumber(command.Option("group_fetch_timeout_ms", "0"), 0xFFFFFFFFull, &group_fetch_timeout_ms) ||
      !ParseNumber(command.Option("group_fetch_retry_ms", "0"), 0xFFFFFFFFull, &group_fetch_retry_ms)) {
    return Usage("init");
  }
  if (inited_) {
    printer_->Print("error already initialised");
    return;
  }
  // Only the local service on loopback: the client never reaches further.
  const std::string host = command.Option("host", "127.0.0.1");
  if (!IsLoopback(host)) {
    printer_->Print("error not a loopback address " + LineCommand::FormatField("host", host));
    return;
  }
  const char* home_env = std::getenv("HOME");
  // A home= option takes precedence over the environment. The null check matters because a
  // std::string must not be built from a null pointer.
  const std::string home = command.Option("home", home_env != nullptr ? home_env : "");
  if (home.empty()) {
    printer_->Print("error no home folder: give home=<dir> or set HOME");
    return;
  }

  im::ServerInfoSetting server;
  server.server_type = 255;
  server.server_public_key = command.Option("key");
  // The cast loses nothing, as ParseNumber has already held the port to 0xFFFF.
  server.localdns_longconnection_address_list = {
      im::ServerAddress(host, static_cast<uint16_t>(port))};
  engine_->SetCustomServerInfo(server);

  im::SDKConfig config;
  config.sdk_app_id = static_cast<uint32_t>(app);
  config.sdk_init_path = home + "/data";
  config.log_setting.log_file_path = home + "/log";
  // Standard output carries the protocol: the engine's console log stays off.
  config.log_setting.enable_console_log = false;
  config.network_info.network_status = 2;
  // The process ID in the default keeps clients running side by side on one machine apart: process
  // 4321 becomes "device-4321".
  config.device_info.device_id = command.Option("device", "device-" + std::to_string(getpid()));
  config.group_fetch_timeout_ms = static_cast<int64_t>(group_fetch_timeout_ms);
  config.group_fetch_retry_delay_ms = static_cast<int64_t>(group_fetch_retry_ms);
  engine_->Init(config);
  // Set before the wait below, so even when init reports -1 the client counts as started, and a
  // later uninit or quit still shuts the engine down.
  inited_ = true;

  // The bus lives on the logic thread: subscribe there, behind the Init.
  ClientObservers* observers = observers_.get();
  // The subscription is filed under this and holds a raw pointer to the observers. It has to be
  // ended with the same event and owner, as ShutDownEngine does, before observers_ goes away.
  const bool done = RunOnLogicThread([this, observers] {
    NotifyCenter::GetInstance()->Register(
        kReconnectedEvent, this,
        base::BindRepeating([](ClientObservers* o) { o->OnReconnected(); }, base::Unretained(observers)));
  });
  PrintResult("init", done ? 0 : -1, done ? "" : "engine did not answer");
}

void TestClient::Uninit(const LineCommand&) {
  if (!inited_) {
    printer_->Print("error not initialised");
    return;
  }
  ShutDownEngine();
  PrintResult("uninit", 0, "");
}

void TestClient::Login(const LineCommand& command) {
  // Exactly two words are needed. A signature that contains an equals sign still counts, since
  // words() keeps such words.
  if (command.words().size() != 2) return Usage("login");
  EventPrinter* printer = printer_;
  engine_->Login(command.Word(0), command.Word(1), [printer](int32_t code, const std::string& message) {
    printer->Print("result login code=" + std::to_string(code) + " " + LineCommand::FormatField("message", message));
  });
}

void TestClient::Logout(const LineCommand&) {
  EventPrinter* printer = printer_;
  engine_->Logout([printer](int32_t code, const std::string& message) {
    printer->Print("result logout code=" + std::to_string(code) + " " + LineCommand::FormatField("message", message));
  });
}

void TestClient::Status(const LineCommand&) {
  // Answered directly on the calling thread, so this line can overtake results still queued on the
  // logic thread. Run flush first where the order matters.
  const uint32_t status = engine_->GetLoginStatus();
  printer_->Print("result status value=" + std::to_string(status) + " text=" + StatusText(status));
}

void TestClient::LoginUser(const LineCommand&) {
  printer_->Print("result login_user " + LineCommand::FormatField("value", engine_->GetLoginUserID()));
}

void TestClient::ServerTime(const LineCommand&) {
  printer_->Print("result server_time value=" + std::to_string(engine_->GetServerTime()));
}

void TestClient::Flush(const LineCommand&) {
  // An empty task works as a barrier: when it has run, the work queued ahead of it is done. It
  // does not wait for a server reply that has yet to arrive.
  const bool done = RunOnLogicThread(nullptr);
  PrintResult("flush", done ? 0 : -1, done ? "" : "engine did not answer");
}

void TestClient::Echo(const LineCommand& command) {
  std::string line = "echo";
  for (const std::string& word : command.words()) line += " " + word;
  printer_->Print(line);
}

void TestClient::LogWatch(const LineCommand& command) {
  if (command.words().empty()) return Usage("log_watch");
  std::string text;
  // The words are joined again with single spaces, so "log_watch send failed" watches for "send
  // failed".
  for (const std::string& word : command.words()) text += (text.empty() ? "" : " ") + word;
  observers_->WatchLog(text);
  PrintResult("log_watch", 0, "");
}

void TestClient::LogHits(const LineCommand&) {
  printer_->Print("result log_hits value=" + std::to_string(observers_->log_hits()));
}

void TestClient::LogErrors(const LineCommand&) {
  // One copy is taken and used for both the lines and the count, so they agree even if errors are
  // logged meanwhile.
  const std::vector<std::string> lines = observers_->error_lines();
  for (const std::string& line : lines) printer_->Print("log_error " + LineCommand::FormatField("line", line));
  printer_->Print("result log_errors count=" + std::to_string(lines.size()));
}

void TestClient::Help(const LineCommand&) {
  std::string line = "commands";
  // Reads the live table, so commands added by other classes are listed too. "quit" is appended by
  // hand because it has no entry.
  for (const auto& [name, entry] : commands_) line += " " + name;
  printer_->Print(line + " quit");
}

// The name must be a registered one: operator[] would otherwise add an empty entry to the table,
// which help would then list.
void TestClient::Usage(const std::string& name) { printer_->Print("error usage: " + commands_[name].usage); }

void TestClient::PrintResult(const std::string& name, int32_t code, const std::string& message) {
  std::string line = "result " + name + " code=" + std::to_string(code);
  if (!message.empty()) {
    line += ' ';
    line += LineCommand::FormatField("message", message);
  }
  printer_->Print(line);
}

// Posts the function to the engine's logic thread and waits for it, returning false if it has not
// run in time. It must not be called from that thread, which would then wait for itself. A null
// function just waits for the queue. After a timeout the function may still run later, so what it
// captures has to live that long.
bool TestClient::RunOnLogicThread(std::function<void()> on_logic_thread) {
  struct Wait {
    std::mutex mutex;
    std::condition_variable done;
    bool ran = false;
  };
  // Shared with the task, which may run after a timed-out wait returned.
  auto wait = std::make_shared<Wait>();
  engine_->PostDelayedTask(0, [wait, task = std::move(on_logic_thread)](int32_t, const std::string&) {
    // Runs before the lock is taken, so a slow task does not hold the mutex the waiting thread
    // needs.
    if (task) task();
    std::lock_guard<std::mutex> lock(wait->mutex);
    wait->ran = true;
    wait->done.notify_all();
  });
  std::unique_lock<std::mutex> lock(wait->mutex);
  // The flag covers a task that finished before the wait began, as well as spurious wake-ups. On a
  // timeout the flag's current value is returned.
  return wait->done.wait_for(lock, kLogicThreadWait, [&] { return wait->ran; });
}

void TestClient::ShutDownEngine() {
  // The subscription goes first, while the engine is still up, so no reconnect event reaches the
  // observers during the shutdown.
  RunOnLogicThread([this] { NotifyCenter::GetInstance()->Unregister(kReconnectedEvent, this); });
  engine_->Uninit();
  // Uninit is posted: the task behind it runs once the engine is down.
  RunOnLogicThread(nullptr);
  // Cleared last, which lets a later init start the engine again.
  inited_ = false;
}

}  // namespace nerova::testing
