// ChatClient: a chat app of one user written against the public C++
// interface only. It reads one command a line and answers each with one
// "result <command> code=<n> ..." line; what the library reports meanwhile
// (connection, conversations, received messages) is printed as "event ..."
// and "recv ..." lines as it happens (see the listeners).
//
//   start port=<sso port> key=<server public key hex> app=<app ID> home=<dir>
//                              the library pointed at the server, started
//   login <user ID> <user signature>
//   logout
//   send_c2c <user ID> <text>  a text message to the user
//   send_group <group ID> <text>
//   list                       "conversation id=<id> name=<name> unread=<n>
//                              pinned=<0|1> last=<text>" per conversation,
//                              newest first, then "result list code=0
//                              count=<n>"
//   unread                     "unread_total count=<n>", then the result
//   pin <conversation ID>      / unpin <conversation ID>
//   clear <conversation ID>    marks the conversation read
//   quit                       the library stopped; the client exits
//
// The user signature is passed on, never printed.
//
// Commands run on the thread that reads the input; reports arrive on the
// library's main queue. Owned by main for the life of the process.
#ifndef NEROVA_EXAMPLES_CHAT_CHAT_CLIENT_H_
#define NEROVA_EXAMPLES_CHAT_CHAT_CLIENT_H_

#include <nerova/V2KEVCallback.h>
#include <nerova/V2KEVConversationManager.h>
#include <nerova/V2KEVManager.h>
#include <nerova/V2KEVMessageManager.h>

#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "chat_conversation_listener.h"
#include "chat_message_listener.h"
#include "chat_output.h"
#include "chat_sdk_listener.h"

class ChatClient {
 public:
  explicit ChatClient(ChatOutput* out);
  ~ChatClient();
  ChatClient(const ChatClient&) = delete;
  ChatClient& operator=(const ChatClient&) = delete;

  // Runs one input line; false once the client has quit.
  bool Run(const std::string& line);
  // Stops the library (also at the end of the input).
  void Quit();

 private:
  // The words of a line; |rest_from| joins the words from that index on
  // (the text of a message).
  struct Words {
    std::vector<std::string> list;
    std::string Word(size_t index) const { return index < list.size() ? list[index] : std::string(); }
    std::string Option(const std::string& key) const;
    std::string Rest(size_t from) const;
    std::string text;
  };

  void Start(const Words& words);
  void Send(const std::string& command, const std::string& to, const std::string& text);
  void List();
  // Keeps |callback| until the client exits and returns it.
  template <typename T>
  T* Keep(std::unique_ptr<T> callback) {
    T* raw = callback.get();
    std::lock_guard<std::mutex> lock(mutex_);
    kept_.push_back(std::move(callback));
    return raw;
  }

  ChatOutput* const out_;
  V2KEVManager* const manager_;
  V2KEVConversationManager* const conversations_;
  V2KEVMessageManager* const messages_;
  ChatSDKListener sdk_listener_;
  ChatConversationListener conversation_listener_;
  ChatMessageListener message_listener_;
  bool started_ = false;
  std::mutex mutex_;
  std::vector<std::unique_ptr<V2KEVBaseCallback>> kept_;  // guarded by mutex_
};

#endif  // NEROVA_EXAMPLES_CHAT_CHAT_CLIENT_H_
