/*
 * Turns lines on standard input into library calls and prints the outcomes on standard output.
 * RunPeer prints "ready", then hands each line to Peer::Run, which splits it into words and makes
 * the call. The answer is printed by a callback object that Peer keeps, and incoming events by its
 * two listeners. Commands that Run does not handle itself go to the group helper and then to the
 * relation helper. "start" has to come before the others, because it names the server and
 * initialises the library.
 */
#include "tests/api_cpp_app/app_peer.h"

#include <nerova/V2KEVConversationManager.h>
#include <nerova/V2KEVManager.h>
#include <nerova/V2KEVMessageManager.h>

#include <cstdio>
#include <iostream>
#include <memory>
#include <mutex>
#include <sstream>
#include <string>
#include <vector>

#include "tests/api_cpp_app/app_peer_groups.h"
#include "tests/api_cpp_app/app_peer_relations.h"
#include "tests/api_cpp_app/app_wait.h"

namespace app_test {
namespace {

// Never deleted, so a callback that prints while the process exits still finds a valid mutex.
std::mutex& OutputMutex() {
  static std::mutex* mutex = new std::mutex();
  return *mutex;
}

void Print(const std::string& line) {
  std::lock_guard<std::mutex> lock(OutputMutex());
  std::fputs((line + "\n").c_str(), stdout);
  // The parent waits for each answer line; without the flush, a piped stdout would hold it back in
  // its buffer.
  std::fflush(stdout);
}

// Matches the whole "key=" prefix, so key "port" turns "port=8080" into "8080". The first match
// wins, and a missing key gives an empty string.
std::string Option(const std::vector<std::string>& words, const std::string& key) {
  for (const std::string& word : words) {
    if (word.rfind(key + "=", 0) == 0) return word.substr(key.size() + 1);
  }
  return std::string();
}

// The text after the first |from| words, its inner spaces kept.
std::string Rest(const std::string& line, size_t from) {
  size_t at = 0;
  // Each round moves |at| to the space after one more word. For "send_c2c bob hi" and |from| 2 it
  // stops at 8, then at 12, and the text from 13 on, "hi", is returned. A line with too few words
  // ends in npos and gives an empty string.
  for (size_t i = 0; i < from && at != std::string::npos; ++i) {
    at = line.find_first_not_of(' ', at);
    if (at != std::string::npos) at = line.find(' ', at);
  }
  if (at == std::string::npos) return std::string();
  at = line.find_first_not_of(' ', at);
  return at == std::string::npos ? std::string() : line.substr(at);
}

class PrintingCallback : public V2KEVCallback {
 public:
  explicit PrintingCallback(std::string name) : name_(std::move(name)) {}
  void OnSuccess() override { Print("result " + name_ + " code=0"); }
  void OnError(int code, const V2KEVString&) override { Print("result " + name_ + " code=" + std::to_string(code)); }

 private:
  std::string name_;
};

class PrintingSendCallback : public V2KEVSendCallback {
 public:
  void OnSuccess(const V2KEVMessage&) override { Print("result send code=0"); }
  void OnError(int code, const V2KEVString&) override { Print("result send code=" + std::to_string(code)); }
  void OnProgress(uint32_t) override {}
};

class PrintingListener : public V2KEVAdvancedMsgListener {
 public:
  // Filled on the main queue, read by the command thread; both under the
  // output lock.
  NQV2KEVMessageVector received;

  void OnRecvNewMessage(const V2KEVMessage& message) override {
    {
      // The lock ends with this block because Print below takes the same mutex, which is not
      // recursive. Storing comes before printing, so once the parent has seen the "recv" line,
      // "read_receipts" covers that message.
      std::lock_guard<std::mutex> lock(OutputMutex());
      received.PushBack(message);
    }
    std::string kinds;
    for (size_t i = 0; i < message.elemList.Size(); ++i) kinds += std::to_string(message.elemList[i]->elemType);
    const std::string to = message.groupID.Empty() ? Text(message.userID) : Text(message.groupID);
    Print("recv from=" + Text(message.sender) + " with=" + to + " kinds=" + kinds);
  }
};

class PrintingConversationListener : public V2KEVConversationListener {
 public:
  void OnSyncServerFinish() override { Print("sync_finish"); }
};

class Peer {
 public:
  // Also stops the library when the input ends without "quit". A destructor's body runs before the
  // members are destroyed, so the listeners and callbacks still exist during this call.
  ~Peer() { manager_->UnInitSDK(); }

  // False once the peer should stop.
  bool Run(const std::string& line) {
    std::istringstream in(line);
    std::vector<std::string> words;
    for (std::string word; in >> word;) words.push_back(word);
    if (words.empty()) return true;
    const std::string& command = words[0];
    // Gives an empty string for a missing word, so a short command never reads past the end of
    // |words|.
    auto word = [&](size_t i) { return i < words.size() ? words[i] : std::string(); };
    if (command == "start") {
      Start(words);
    } else if (command == "login") {
      manager_->Login(word(1).c_str(), word(2).c_str(), Keep(new PrintingCallback("login")));
    } else if (command == "send_c2c" || command == "send_group") {
      // The text comes from the raw line, since |words| no longer tells how many spaces stood
      // between two words.
      V2KEVMessage message = messages_->CreateTextMessage(Rest(line, 2).c_str());
      Send(message, command == "send_c2c" ? word(1) : "", command == "send_group" ? word(1) : "");
    } else if (command == "send_mixed") {
      V2KEVMessage message = messages_->CreateTextMessage("one");
      auto* custom = new V2KEVCustomElem();
      // The explicit length of 3 keeps the zero byte; built from the literal alone, the string
      // would end after "c".
      custom->data = Buffer(std::string("c\0d", 3));
      message.elemList.PushBack(custom);
      auto* location = new V2KEVLocationElem();
      location->desc = "pier";
      message.elemList.PushBack(location);
      auto* two = new V2KEVTextElem();
      two->text = "two";
      message.elemList.PushBack(two);
      Send(message, word(1), "");
    } else if (command == "read_receipts") {
      NQV2KEVMessageVector received;
      {
        std::lock_guard<std::mutex> lock(OutputMutex());
        // Copied so that the lock is free again during the library call, and messages that arrive
        // meanwhile can be stored and printed.
        received = listener_.received;
      }
      // A group message does not bring its receipt request to its
      // receivers, so the app marks the group's messages as asking.
      for (size_t i = 0; i < received.Size(); ++i) {
        if (!received[i].groupID.Empty()) received[i].needReadReceipt = true;
      }
      messages_->SendMessageReadReceipts(received, Keep(new PrintingCallback("read_receipts")));
    } else if (command == "quit") {
      manager_->UnInitSDK();
      // Printed only after UnInitSDK has returned, so the parent's wait for this answer covers the
      // shutdown.
      Print("result quit code=0");
      return false;
    } else if (groups_.Run(words)) {
    } else if (relations_.Run(words)) {
    } else {
      // Reached only when both helpers returned false. A helper that returns true has taken the
      // command, which is why its branch above is empty.
      Print("error unknown command");
    }
    return true;
  }

 private:
  void Start(const std::vector<std::string>& words) {
    const std::string json = "{\"longconnectionAddressList\":[{\"ip\":\"127.0.0.1\",\"port\":" +
                             Option(words, "port") + "}],\"serverPublicKey\":\"" + Option(words, "key") + "\"}";
    const V2KEVString param(json.c_str());
    manager_->CallExperimentalAPI("setCustomServerInfo", &param, nullptr);
    // Both listeners are added before InitSDK, and so before any login, so that no early message
    // or sync event is missed.
    messages_->AddAdvancedMsgListener(&listener_);
    manager_->GetConversationManager()->AddConversationListener(&conversation_listener_);
    V2KEVSDKConfig config;
    const std::string home = Option(words, "home");
    config.initPath = (home + "/data").c_str();
    config.logPath = (home + "/log").c_str();
    config.logLevel = V2KEV_LOG_NONE;
    const bool started = manager_->InitSDK(static_cast<uint32_t>(std::stoul(Option(words, "app"))), config);
    // InitSDK answers with a bool and not a code, so 1 here only means that it refused.
    Print(std::string("result start code=") + (started ? "0" : "1"));
  }

  void Send(V2KEVMessage& message, const std::string& user, const std::string& group) {
    auto* callback = new PrintingSendCallback();
    // Stored before the call, because SendMessage gets just the raw pointer and its answer may
    // come after this method has returned.
    sends_.emplace_back(callback);
    messages_->SendMessage(message, user.c_str(), group.c_str(), V2KEV_PRIORITY_NORMAL, false, V2KEVOfflinePushInfo(),
                           callback);
  }

  // Takes ownership and hands the same pointer back, so a callback can be created inside the
  // call's argument list. Answered callbacks are not removed; they stay until Peer goes.
  V2KEVCallback* Keep(V2KEVCallback* callback) {
    callbacks_.emplace_back(callback);
    return callback;
  }

  // Has to stay above messages_, whose initialiser uses it: members are initialised in the order
  // of declaration.
  V2KEVManager* manager_ = V2KEVManager::GetInstance();
  V2KEVMessageManager* messages_ = manager_->GetMessageManager();
  PrintingListener listener_;
  PrintingConversationListener conversation_listener_;
  PeerGroups groups_;
  PeerRelations relations_;
  // Kept until the end: the library is stopped before they go.
  std::vector<std::unique_ptr<V2KEVCallback>> callbacks_;
  std::vector<std::unique_ptr<V2KEVSendCallback>> sends_;
};

}  // namespace

int RunPeer() {
  Peer peer;
  Print("ready");
  std::string line;
  // The loop also ends when the parent closes the pipe, since getline then fails.
  while (std::getline(std::cin, line)) {
    if (!peer.Run(line)) break;
  }
  return 0;
}

}  // namespace app_test
