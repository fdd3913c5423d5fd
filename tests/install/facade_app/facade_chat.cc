// facade_chat: the minimal app's chat written against the core facade
// instead of the C++ interface: logs in to nerova-testserver through
// im::IMEngine, sends the peer a C2C text that is a JSON document written
// with imjson, reads the first text it receives with imjson, prints its
// greeting, logs out.
//   facade_chat <sdk_app_id> <sso_port> <public_key> <user ID> <user signature> <peer ID>
#include <core/engine/im_engine.h>
#include <core/foundation/json/json_reader.h>
#include <core/foundation/json/json_writer.h>
#include <core/model/element/text_element.h>

#include <chrono>
#include <cstdio>
#include <future>
#include <memory>
#include <mutex>
#include <string>

namespace {

// Waits up to 30 s for |future|: true once it holds a value.
template <typename T>
bool Arrived(std::future<T>& future, T* value) {
  if (future.wait_for(std::chrono::seconds(30)) != std::future_status::ready) return false;
  *value = future.get();
  return true;
}

// A promise that takes its first value only: the engine's callbacks and
// events arrive on its logic thread, main() waits on the future. Callbacks
// share it (Answer), so it outlives main()'s wait: the thread that sets it
// still writes to it after main() has seen the value.
template <typename T>
class Once {
 public:
  std::future<T> Future() { return promise_.get_future(); }
  void Set(T value) {
    std::call_once(set_, [&] { promise_.set_value(std::move(value)); });
  }

 private:
  std::promise<T> promise_;
  std::once_flag set_;
};

// A code-only callback that fulfils |done|.
im::IMCallback Answer(std::shared_ptr<Once<int>> done) {
  return [done](int32_t code, const std::string&) { done->Set(code); };
}

// The first text received that is a JSON object with a "greeting", as
// "<sender>: <greeting>"; a document whose "from" is not the sender reads as
// a forgery.
class Inbox : public im::IMMessageObserver {
 public:
  std::future<std::string> First() { return first_.Future(); }

  void OnReceiveNewMessages(const MessageList& messages) override {
    for (const std::shared_ptr<im::Message>& message : messages) {
      if (message->message_elements.empty()) continue;
      const im::MessageBaseElement& element = *message->message_elements[0];
      if (element.element_type != im::kElementTypeText) continue;
      const imjson::Value document = imjson::Deserialize(static_cast<const im::TextElement&>(element).content);
      if (document.GetType() != imjson::ObjectValue || !document.HasKey("greeting")) continue;
      const std::string from = document["from"].ToString();
      first_.Set(from == message->sender_user_id ? from + ": " + document["greeting"].ToString()
                                                 : "a forgery from " + message->sender_user_id);
    }
  }
  void OnReceiveC2CReadReceipts(const std::vector<im::C2CMessageReceiptInfo>&) override {}
  void OnReceiveGroupMessageReceipts(const std::vector<im::GroupMessageReceiptInfo>&) override {}
  void OnReceiveMessageRevoked(const std::map<im::MessageKey, MessageRevokerInfo>&) override {}
  void OnReceiveMessageModified(const im::Message&) override {}
  void OnReceiveMessageExtensionsChanged(const im::MessageKey&, const std::vector<im::MessageExtensionItem>&) override {}
  void OnReceiveMessageExtensionsDeleted(const im::MessageKey&, const std::vector<std::string>&) override {}
  void OnReceiveMessageReactionsChanged(const std::map<im::MessageKey, std::vector<im::MessageReactionItem>>&) override {}

 private:
  Once<std::string> first_;
};

}  // namespace

int main(int argc, char** argv) {
  if (argc != 7) {
    std::fprintf(stderr, "usage: facade_chat <sdk_app_id> <sso_port> <public_key> <user> <user_sig> <peer>\n");
    return 2;
  }
  const std::string user = argv[4], peer = argv[6];
  im::IMEngine* engine = im::IMEngine::GetInstance();

  // Before Init: the test service's SSO port on loopback and its public key.
  im::ServerInfoSetting server;
  server.server_type = 255;  // custom
  server.server_public_key = argv[3];
  server.localdns_longconnection_address_list = {im::ServerAddress("127.0.0.1", static_cast<uint16_t>(std::stoul(argv[2])))};
  engine->SetCustomServerInfo(server);
  auto inbox = std::make_shared<Inbox>();
  std::future<std::string> first = inbox->First();
  engine->SetMessageObserver(inbox);

  im::SDKConfig config;  // the user's home folder: databases in data/, log files in log/
  config.sdk_app_id = std::stoul(argv[1]);
  config.sdk_init_path = "nerova-facade-" + user + "/data";
  config.log_setting.log_file_path = "nerova-facade-" + user + "/log";
  config.log_setting.enable_console_log = false;  // the library's lines go to the log files only
  config.network_info.network_status = 2;         // connected
  config.device_info.device_id = "facade-" + user;
  engine->Init(config);

  int code = -1;
  auto login = std::make_shared<Once<int>>();
  std::future<int> logged_in = login->Future();
  engine->Login(user, argv[5], Answer(login));
  if (!Arrived(logged_in, &code) || code != 0) return std::printf("login failed: %d\n", code), 1;
  std::printf("logged in as %s\n", user.c_str());

  imjson::Value greeting(imjson::ObjectValue);
  greeting["from"] = user;
  greeting["greeting"] = "hello " + peer + ", this is " + user;
  auto text = std::make_unique<im::TextElement>();
  text->content = imjson::Serialize(greeting);
  auto hello = std::make_unique<im::Message>();
  hello->message_type = 1;  // C2C
  hello->receiver_user_id = peer;
  hello->message_elements.push_back(std::move(text));
  auto sent = std::make_shared<Once<int>>();
  std::future<int> sent_code = sent->Future();
  engine->SendMessage(std::move(hello), nullptr,
                      [sent](int32_t result, const std::string&, std::unique_ptr<im::Message>) { sent->Set(result); });
  if (!Arrived(sent_code, &code) || code != 0) return std::printf("send failed: %d\n", code), 1;
  std::string received;
  if (!Arrived(first, &received)) return std::printf("nothing received\n"), 1;
  std::printf("received from %s\n", received.c_str());

  auto logout = std::make_shared<Once<int>>();
  std::future<int> logged_out = logout->Future();
  engine->Logout(Answer(logout));
  if (Arrived(logged_out, &code) && code == 0) std::printf("logged out\n");
  // Uninit is posted: the task behind it runs once the engine is down, and
  // then no callback of this app runs any more.
  engine->Uninit();
  auto down = std::make_shared<Once<int>>();
  std::future<int> engine_down = down->Future();
  engine->PostDelayedTask(0, Answer(down));
  Arrived(engine_down, &code);
  return 0;
}
