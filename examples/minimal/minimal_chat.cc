// minimal_chat: logs in to nerova-testserver, greets a peer (another copy of
// this app), prints the peer's greeting, logs out.
//   minimal_chat <sdk_app_id> <sso_port> <public_key> <user ID> <user signature> <peer ID>
#include <nerova/V2KEVManager.h>
#include <nerova/V2KEVMessageManager.h>

#include <chrono>
#include <cstdio>
#include <future>
#include <string>
#include <utility>

// Results and events arrive on the library's main queue thread; main() waits.
struct Done : V2KEVCallback {
  std::promise<int> code;
  void OnSuccess() override { code.set_value(0); }
  void OnError(int error, const V2KEVString&) override { code.set_value(error); }
};
struct Sent : V2KEVSendCallback {
  std::promise<int> code;
  void OnSuccess(const V2KEVMessage&) override { code.set_value(0); }
  void OnError(int error, const V2KEVString&) override { code.set_value(error); }
  void OnProgress(uint32_t) override {}
};
// The peer's greeting, as "<peer>: <text>".
struct Inbox : V2KEVAdvancedMsgListener {
  Inbox(std::string peer, std::string greeting) : peer(std::move(peer)), greeting(std::move(greeting)) {}
  const std::string peer, greeting;
  std::promise<std::string> heard;
  bool got = false;  // used on the main queue only
  void OnRecvNewMessage(const V2KEVMessage& message) override {
    if (got || message.isSelf || peer != message.sender.CString() || message.elemList.Size() == 0 ||
        message.elemList[0]->elemType != V2KEV_ELEM_TYPE_TEXT ||
        greeting != static_cast<const V2KEVTextElem*>(message.elemList[0])->text.CString()) {
      return;
    }
    got = true;
    heard.set_value(peer + ": " + greeting);
  }
};
// Waits up to 30 s for |promise|: true once it holds a value.
template <typename T>
bool Arrived(std::promise<T>& promise, T* value) {
  std::future<T> future = promise.get_future();
  if (future.wait_for(std::chrono::seconds(30)) != std::future_status::ready) return false;
  *value = future.get();
  return true;
}

int main(int argc, char** argv) {
  if (argc != 7) {
    std::fprintf(stderr, "usage: minimal_chat <sdk_app_id> <sso_port> <public_key> <user> <user_sig> <peer>\n");
    return 2;
  }
  const std::string user = argv[4], peer = argv[6];
  V2KEVManager* manager = V2KEVManager::GetInstance();
  V2KEVMessageManager* messages = manager->GetMessageManager();
  // Before InitSDK: the test service's SSO port on loopback and its public key.
  const V2KEVString server((std::string("{\"longconnectionAddressList\":[{\"ip\":\"127.0.0.1\",\"port\":") +
                            argv[2] + "}],\"serverPublicKey\":\"" + argv[3] + "\"}").c_str());
  manager->CallExperimentalAPI("setCustomServerInfo", &server, nullptr);
  V2KEVSDKConfig config;  // the user's home folder: databases in data/, log files in log/
  config.initPath = ("nerova-" + user + "/data").c_str();
  config.logPath = ("nerova-" + user + "/log").c_str();
  config.logLevel = V2KEV_LOG_INFO;
  config.enableConsoleLog = false;  // the library's lines go to the log files only
  if (!manager->InitSDK(std::stoul(argv[1]), config)) return 1;
  Inbox inbox(peer, "hello " + user + ", this is " + peer);
  messages->AddAdvancedMsgListener(&inbox);

  Done login, logout;
  Sent sent, again;
  int code = -1;
  std::string text;
  manager->Login(user.c_str(), argv[5], &login);
  if (!Arrived(login.code, &code) || code != 0) return std::printf("login failed: %d\n", code), 1;
  std::printf("logged in as %s\n", user.c_str());
  // The greetings go to online devices only (onlineUserOnly, the fifth
  // argument): the server keeps them nowhere, so what the peer hears is
  // said in this run. A chat message (false) is kept, and a later login on
  // a new device gets it again as a new message, with the user's own and
  // older ones. Each copy greets once logged in and once more when it hears
  // its peer, who may have logged in after the first greeting.
  auto greet = [&](Sent* answer) {
    V2KEVMessage hello = messages->CreateTextMessage(("hello " + peer + ", this is " + user).c_str());
    messages->SendMessage(hello, peer.c_str(), "", V2KEV_PRIORITY_NORMAL, true, V2KEVOfflinePushInfo(), answer);
    return Arrived(answer->code, &code) && code == 0;
  };
  if (!greet(&sent)) return std::printf("send failed: %d\n", code), 1;
  if (!Arrived(inbox.heard, &text)) return std::printf("nothing received\n"), 1;
  std::printf("received from %s\n", text.c_str());
  greet(&again);
  // Logout answers after every event queued before it: then no handler runs.
  manager->Logout(&logout);
  if (Arrived(logout.code, &code) && code == 0) std::printf("logged out\n");
  manager->UnInitSDK();
  return 0;
}
