/*
 * Splits each input line into words, picks a branch by the first word and turns it into an
 * asynchronous library call. The callback object handed over prints the outcome later, so Keep
 * stores it in kept_ before the call is made. Start validates its options, registers the three
 * listeners and then initialises the library. The started_ flag it sets decides whether Quit has
 * anything to stop.
 */
#include "chat_client.h"

#include <sstream>
#include <utility>

#include "chat_callbacks.h"
#include "chat_list_pager.h"

namespace {

// The JSON of "setCustomServerInfo": one long-connection address on
// loopback and the server's public key (a hex text).
std::string ServerInfoJson(const std::string& port, const std::string& key) {
  return "{\"longconnectionAddressList\":[{\"ip\":\"127.0.0.1\",\"port\":" + port +
         ",\"isIPv6\":false,\"isQuic\":false}],\"serverPublicKey\":\"" + key + "\"}";
}

// The cap of 10 characters limits length, not value: 4294967295, the uint32_t maximum, has ten
// digits. Empty text fails, so a missing port or app is refused.
bool AllDigits(const std::string& text) {
  if (text.empty() || text.size() > 10) return false;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
  }
  return true;
}

// Quotes and backslashes are turned away, so a key that passes cannot end the JSON string it is
// pasted into. Empty text returns true.
bool AllHex(const std::string& text) {
  for (char c : text) {
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'))) return false;
  }
  return true;
}

}  // namespace

// The comparison includes the equals sign: for key port, "port=8080" yields "8080" while "ports=1"
// does not match. The first match wins, and an absent option looks the same as an empty one.
std::string ChatClient::Words::Option(const std::string& key) const {
  for (const std::string& word : list) {
    if (word.compare(0, key.size() + 1, key + "=") == 0) return word.substr(key.size() + 1);
  }
  return std::string();
}

std::string ChatClient::Words::Rest(size_t from) const {
  // The text after the first |from| words, spaces inside it kept.
  size_t at = 0;
  // Each pass skips the spaces before a word, then the word. For "send_c2c bob hi  there" with
  // from 2, at moves to 8, then 12; the search below stops at 13 and returns "hi  there" with both
  // spaces.
  for (size_t i = 0; i < from; ++i) {
    at = text.find_first_not_of(' ', at);
    if (at == std::string::npos) return std::string();
    at = text.find(' ', at);
    if (at == std::string::npos) return std::string();
  }
  at = text.find_first_not_of(' ', at);
  return at == std::string::npos ? std::string() : text.substr(at);
}

ChatClient::ChatClient(ChatOutput* out)
    : out_(out),
      manager_(V2KEVManager::GetInstance()),
      conversations_(manager_->GetConversationManager()),
      messages_(manager_->GetMessageManager()),
      sdk_listener_(out),
      conversation_listener_(out),
      message_listener_(out) {}

ChatClient::~ChatClient() { Quit(); }

bool ChatClient::Run(const std::string& line) {
  Words words;
  // The raw line is kept beside the split words because splitting loses the spacing that Rest
  // preserves.
  words.text = line;
  std::istringstream in(line);
  for (std::string word; in >> word;) words.list.push_back(word);
  const std::string command = words.Word(0);
  if (command.empty()) return true;
  if (command == "start") {
    Start(words);
  } else if (command == "login") {
    manager_->Login(words.Word(1).c_str(), words.Word(2).c_str(),
                    Keep(std::make_unique<PrintingCallback>(out_, "login")));
  } else if (command == "logout") {
    manager_->Logout(Keep(std::make_unique<PrintingCallback>(out_, "logout")));
  } else if (command == "send_c2c" || command == "send_group") {
    Send(command, words.Word(1), words.Rest(2));
  } else if (command == "list") {
    List();
  } else if (command == "unread") {
    // The handler may run after Run has returned, so it holds its own copy of the output pointer
    // instead of capturing this.
    ChatOutput* out = out_;
    conversations_->GetTotalUnreadMessageCount(Keep(std::make_unique<PrintingValueCallback<uint64_t>>(
        out_, "unread", [out](const uint64_t& count) { out->Line("unread_total count=" + std::to_string(count)); })));
  } else if (command == "pin" || command == "unpin") {
    conversations_->PinConversation(words.Word(1).c_str(), command == "pin",
                                    Keep(std::make_unique<PrintingCallback>(out_, command)));
  } else if (command == "clear") {
    conversations_->CleanConversationUnreadMessageCount(words.Word(1).c_str(), 0, 0,
                                                        Keep(std::make_unique<PrintingCallback>(out_, "clear")));
  } else if (command == "quit") {
    Quit();
    out_->Line("result quit code=0");
    return false;
  } else {
    out_->Line("error unknown command " + ChatOutput::Field("name", command));
  }
  return true;
}

void ChatClient::Start(const Words& words) {
  const std::string port = words.Option("port");
  const std::string key = words.Option("key");
  const std::string app = words.Option("app");
  const std::string home = words.Option("home");
  // The values go into JSON and a folder name: only digits and hex pass.
  if (!AllDigits(port) || !AllDigits(app) || !AllHex(key) || home.empty()) {
    // The text is written already escaped, with \s for each space, because it bypasses
    // ChatOutput::Field.
    out_->Line("result start code=6017 message=usage:\\sstart\\sport=<n>\\skey=<hex>\\sapp=<n>\\shome=<dir>");
    return;
  }
  const V2KEVString json(ServerInfoJson(port, key).c_str());
  // With no value handler the callback prints only its result line, so one start command can yield
  // a server_info result besides its own.
  auto* set_server = Keep(std::make_unique<PrintingValueCallback<V2KEVBaseObject>>(out_, "server_info", nullptr));
  manager_->CallExperimentalAPI("setCustomServerInfo", &json, set_server);
  // The listeners are registered before InitSDK so they are in place for whatever it reports.
  manager_->AddSDKListener(&sdk_listener_);
  conversations_->AddConversationListener(&conversation_listener_);
  messages_->AddAdvancedMsgListener(&message_listener_);
  V2KEVSDKConfig config;
  config.initPath = (home + "/data").c_str();
  config.logPath = (home + "/log").c_str();
  // The library's own lines go to its log files, not to this output.
  config.logLevel = V2KEV_LOG_NONE;
  // AllDigits has already refused empty and non-numeric text, on which stoul would throw. If
  // InitSDK fails, started_ stays false and Quit does nothing.
  started_ = manager_->InitSDK(static_cast<uint32_t>(std::stoul(app)), config);
  out_->Line(std::string("result start code=") + (started_ ? "0" : "1"));
}

void ChatClient::Send(const std::string& command, const std::string& to, const std::string& text) {
  V2KEVMessage message = messages_->CreateTextMessage(text.c_str());
  const bool to_group = command == "send_group";
  // The command decides which of the two address arguments receives the ID; the other stays empty.
  messages_->SendMessage(message, to_group ? "" : to.c_str(), to_group ? to.c_str() : "", V2KEV_PRIORITY_NORMAL,
                         false, V2KEVOfflinePushInfo(), Keep(std::make_unique<PrintingSendCallback>(out_, command)));
}

void ChatClient::List() {
  // Each list command gets a new pager, so its count starts at zero. Keep holds it because it
  // passes itself as the callback for every page.
  auto* pager = Keep(std::make_unique<ChatListPager>(out_, conversations_));
  pager->Start();
}

void ChatClient::Quit() {
  // Quit runs again from the destructor after a quit command or the end of input; clearing the
  // flag first makes that second call return here.
  if (!started_) return;
  started_ = false;
  // UnInitSDK also forgets every listener, so none is called after this.
  manager_->UnInitSDK();
}
