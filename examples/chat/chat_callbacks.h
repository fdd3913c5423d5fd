// The callbacks of the chat client: each prints the one report of one
// command as "result <command> code=<n> message=<text>", with a success
// handler for the value where the command has one. The client keeps them
// until it exits (ChatClient::Keep), so a report may arrive at any time.
//
// Reports arrive on the main queue; an argument error found by the library
// arrives at once on the thread that made the call.
#ifndef NEROVA_EXAMPLES_CHAT_CHAT_CALLBACKS_H_
#define NEROVA_EXAMPLES_CHAT_CHAT_CALLBACKS_H_

#include <nerova/V2KEVCallback.h>
#include <nerova/V2KEVMessage.h>
#include <nerova/V2KEVString.h>

#include <functional>
#include <string>
#include <utility>

#include "chat_output.h"

inline std::string ResultLine(const std::string& command, int code, const V2KEVString& message) {
  return "result " + command + " code=" + std::to_string(code) + " " +
         ChatOutput::Field("message", std::string(message.CString(), message.Size()));
}

class PrintingCallback : public V2KEVCallback {
 public:
  PrintingCallback(ChatOutput* out, std::string command) : out_(out), command_(std::move(command)) {}
  void OnSuccess() override { out_->Line(ResultLine(command_, 0, "")); }
  void OnError(int code, const V2KEVString& message) override { out_->Line(ResultLine(command_, code, message)); }

 private:
  ChatOutput* const out_;
  const std::string command_;
};

class PrintingSendCallback : public V2KEVSendCallback {
 public:
  PrintingSendCallback(ChatOutput* out, std::string command) : out_(out), command_(std::move(command)) {}
  void OnSuccess(const V2KEVMessage&) override { out_->Line(ResultLine(command_, 0, "")); }
  void OnError(int code, const V2KEVString& message) override { out_->Line(ResultLine(command_, code, message)); }
  void OnProgress(uint32_t) override {}

 private:
  ChatOutput* const out_;
  const std::string command_;
};

// |on_value| prints what the value holds before the result line.
template <typename T>
class PrintingValueCallback : public V2KEVValueCallback<T> {
 public:
  PrintingValueCallback(ChatOutput* out, std::string command, std::function<void(const T&)> on_value)
      : out_(out), command_(std::move(command)), on_value_(std::move(on_value)) {}
  void OnSuccess(const T& value) override {
    if (on_value_) on_value_(value);
    out_->Line(ResultLine(command_, 0, ""));
  }
  void OnError(int code, const V2KEVString& message) override { out_->Line(ResultLine(command_, code, message)); }

 private:
  ChatOutput* const out_;
  const std::string command_;
  const std::function<void(const T&)> on_value_;
};

#endif  // NEROVA_EXAMPLES_CHAT_CHAT_CALLBACKS_H_
