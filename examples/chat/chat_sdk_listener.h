// ChatSDKListener: prints the connection and login-state events of the
// library ("event connecting", "event connected", "event connect_failed
// code=<n>", "event kicked_offline", "event user_sig_expired").
//
// Called on the main queue. Owned by ChatClient.
#ifndef NEROVA_EXAMPLES_CHAT_CHAT_SDK_LISTENER_H_
#define NEROVA_EXAMPLES_CHAT_CHAT_SDK_LISTENER_H_

#include <nerova/V2KEVListener.h>

#include <string>

#include "chat_output.h"

class ChatSDKListener : public V2KEVSDKListener {
 public:
  explicit ChatSDKListener(ChatOutput* out) : out_(out) {}

  void OnConnecting() override { out_->Line("event connecting"); }
  void OnConnectSuccess() override { out_->Line("event connected"); }
  void OnConnectFailed(int code, const V2KEVString&) override {
    out_->Line("event connect_failed code=" + std::to_string(code));
  }
  void OnKickedOffline() override { out_->Line("event kicked_offline"); }
  void OnUserSigExpired() override { out_->Line("event user_sig_expired"); }

 private:
  ChatOutput* const out_;
};

#endif  // NEROVA_EXAMPLES_CHAT_CHAT_SDK_LISTENER_H_
