// nerova-demo: the library's transport at work against the local test
// service, as an app's engine drives it.
//
// It starts the test service on 127.0.0.1, points the system configuration
// at it (the user's login ticket and the service's address as the custom
// server), runs the long connection on "im_logic_thread", and then:
//   1. opens the connection and waits for the "OS.Hello" handshake;
//   2. sends a few messages and prints each answer;
//   3. receives a message pushed by the service;
//   4. fetches the server configuration and waits for the update event;
//   5. closes the connection.
// Exits 0 when every step finished within its deadline, 1 otherwise.
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "core/foundation/buffer/nq_copy_on_write_buffer.h"
#include "core/model/server/server_address.h"
#include "core/model/server/server_info_setting.h"
#include "core/network/config/server_config.h"
#include "core/network/connection/long_connection.h"
#include "core/network/connection/long_connection_listener.h"
#include "core/network/sso/sso_packet.h"
#include "core/services/install_services.h"
#include "core/storage/config/system_config.h"
#include "core/storage/notify/notify_center.h"
#include "platform/base/bind.h"
#include "platform/base/thread.h"
#include "testing/server/test_service.h"
#include "testing/support/temp_dir.h"

namespace {

using im::basic::NQCopyOnWriteBuffer;
using nerova::testing::SsoAnswer;
using nerova::testing::SsoRequest;
using nerova::testing::TestService;

constexpr char kSendCommand[] = "im_open_msg.msg_send";
constexpr char kPushCommand[] = "im_open_push.msg_push";
constexpr auto kStepDeadline = std::chrono::seconds(15);

std::string Text(const NQCopyOnWriteBuffer& buffer) {
  return std::string(reinterpret_cast<const char*>(buffer.data()), buffer.size());
}

NQCopyOnWriteBuffer Buffer(const std::string& text) {
  return NQCopyOnWriteBuffer(reinterpret_cast<const uint8_t*>(text.data()), text.size());
}

// What the logic thread learned, read by the main thread under the lock.
class Progress {
 public:
  void Update(const std::function<void()>& change) {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      change();
    }
    changed_.notify_all();
  }

  // Waits until |done| holds (checked under the lock) or the deadline.
  bool WaitFor(const std::function<bool()>& done) {
    std::unique_lock<std::mutex> lock(mutex_);
    return changed_.wait_for(lock, kStepDeadline, done);
  }

  bool connected = false;
  int connect_failures = 0;
  std::vector<std::string> answers;
  std::vector<std::string> pushes;
  bool config_updated = false;
  bool closed = false;

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
};

class DemoListener : public LongConnectionListener {
 public:
  explicit DemoListener(Progress* progress) : progress_(progress) {}

  void OnConnecting() override { std::printf("  connecting...\n"); }
  void OnConnectSuccess() override {
    std::printf("  connected\n");
    progress_->Update([this] { progress_->connected = true; });
  }
  void OnConnectFailed(int32_t code, const std::string& message) override {
    std::printf("  connect failed: %d %s\n", code, message.c_str());
    progress_->Update([this] { ++progress_->connect_failures; });
  }
  void OnConnectionClosed() override {
    progress_->Update([this] { progress_->closed = true; });
  }
  void OnUserSigExpired() override { std::printf("  the login ticket expired\n"); }
  void OnReceivePush(const std::string& command, const NQCopyOnWriteBuffer& body) override {
    std::string text = Text(body);
    std::printf("  push %s: \"%s\"\n", command.c_str(), text.c_str());
    progress_->Update([this, text] { progress_->pushes.push_back(text); });
  }

 private:
  Progress* progress_;
};

bool Step(const char* name, bool ok) {
  std::printf("%s %s\n", ok ? "[ok]  " : "[FAIL]", name);
  return ok;
}

}  // namespace

int main() {
  TestService service;
  if (!service.Start()) {
    std::fprintf(stderr, "nerova-demo: cannot start the test service on 127.0.0.1\n");
    return 1;
  }
  // The service's side of a chat: store each message and answer its id.
  int next_message_id = 0;
  service.RegisterHandler(kSendCommand, [&next_message_id](const SsoRequest& request) {
    return SsoAnswer{0, "", "stored as message " + std::to_string(++next_message_id) + ": " + request.body};
  });
  service.SetServerConfig(7, R"({"file_log_level":"4"})", 3600);
  std::printf("test service on 127.0.0.1: sso port %u, http port %u, user tiny id %llu\n",
              static_cast<unsigned>(service.sso_port()), static_cast<unsigned>(service.http_port()),
              static_cast<unsigned long long>(service.user().tiny_id));

  nerova::testing::TempDir home;
  Progress progress;
  DemoListener listener(&progress);
  ServerConfig server_config;

  base::Thread logic("im_logic_thread");
  if (!logic.StartAndWaitForTesting()) {
    std::fprintf(stderr, "nerova-demo: cannot start the logic thread\n");
    return 1;
  }
  auto on_logic = [&logic](std::function<void()> task) {
    logic.task_runner()->PostTask(FROM_HERE, base::BindOnce([](std::function<void()> t) { t(); }, std::move(task)));
  };

  bool ok = true;
  on_logic([&] {
    // What the engine does first at start-up: the services give the
    // transport its HTTP requests and its reports.
    InstallServices(logic.task_runner());
    SystemConfig* config = SystemConfig::GetInstance();
    config->Init(service.user().sdk_app_id, home.path(), false);
    config->SetLoginUserTicket(service.MakeLoginTicket());
    im::ServerInfoSetting custom;
    custom.localdns_longconnection_address_list = {im::ServerAddress("127.0.0.1", service.sso_port())};
    config->SetCustomServerInfo(custom);
    im::NetworkInfo network;
    network.network_status = 2;  // connected
    config->SetNetworkInfo(network);
    NotifyCenter::GetInstance()->Register(ServerConfig::kEventServerConfigUpdated, &progress,
                                          base::BindRepeating([](Progress* p) {
                                            p->Update([p] { p->config_updated = true; });
                                          }, &progress));
    server_config.Init();
    LongConnection::GetInstance()->AddListener(&listener);
    LongConnection::GetInstance()->Open();
  });
  ok &= Step("open the long connection", progress.WaitFor([&] { return progress.connected; }));

  const std::vector<std::string> messages = {"hello", "how are you?", "see you tomorrow"};
  if (ok) {
    on_logic([&] {
      for (const std::string& text : messages) {
        auto packet = std::make_unique<SsoPacket>();
        packet->SetCommand(kSendCommand);
        packet->SetBody(Buffer(text));
        LongConnection::GetInstance()->Send(
            std::move(packet), base::BindOnce(
                                   [](Progress* p, int32_t code, const std::string& message, NQCopyOnWriteBuffer body) {
                                     std::string answer = code == 0 ? Text(body) : "error " + std::to_string(code) +
                                                                                       " " + message;
                                     std::printf("  answer: \"%s\"\n", answer.c_str());
                                     p->Update([p, answer] { p->answers.push_back(answer); });
                                   },
                                   &progress));
      }
    });
    ok &= Step("send messages and receive their answers", progress.WaitFor([&] {
      return progress.answers.size() == messages.size();
    }));
  }

  if (ok) {
    service.Push(kPushCommand, "a message from a friend");
    ok &= Step("receive a pushed message", progress.WaitFor([&] { return !progress.pushes.empty(); }));
  }

  if (ok) {
    on_logic([&] { server_config.OnLogin(); });
    ok &= Step("fetch the server configuration", progress.WaitFor([&] { return progress.config_updated; }));
  }

  on_logic([&] {
    LongConnection::GetInstance()->Close();
    LongConnection::GetInstance()->RemoveListener(&listener);
    server_config.Uninit();
    NotifyCenter::GetInstance()->Unregister(ServerConfig::kEventServerConfigUpdated, &progress);
    SystemConfig::GetInstance()->InternalSave();
  });
  ok &= Step("close the long connection", progress.WaitFor([&] { return progress.closed; }));
  logic.Stop();
  service.Stop();

  std::printf("demo: %s (%zu answers, %zu pushes, %zu requests seen by the service)\n", ok ? "ok" : "FAILED",
              progress.answers.size(), progress.pushes.size(), service.requests_seen());
  return ok ? 0 : 1;
}
