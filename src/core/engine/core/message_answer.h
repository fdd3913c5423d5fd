// MessageAnswer: holds an app callback that hands a message back
// (im::IMMessageCallback) and makes sure it hears exactly one answer: Run
// answers and empties it, and one destroyed unanswered (a module dropped
// the request, or the work was thrown away at shutdown) answers 6013 "not
// initialized" with no message. An empty app callback is never called.
//
// Move-only; answered on the thread that runs or destroys it (the logic
// thread for every request the engine hands to a module).
#ifndef NEROVA_CORE_ENGINE_CORE_MESSAGE_ANSWER_H_
#define NEROVA_CORE_ENGINE_CORE_MESSAGE_ANSWER_H_

#include <cstdint>
#include <memory>
#include <string>
#include <utility>

#include "core/engine/im_engine_callbacks.h"
#include "core/model/message/message.h"

class MessageAnswer {
 public:
  explicit MessageAnswer(im::IMMessageCallback function) : function_(std::move(function)) {}
  MessageAnswer(MessageAnswer&& other) noexcept : function_(other.Release()) {}
  MessageAnswer& operator=(MessageAnswer&& other) noexcept {
    if (this != &other) {
      Drop();
      function_ = other.Release();
    }
    return *this;
  }
  MessageAnswer(const MessageAnswer&) = delete;
  MessageAnswer& operator=(const MessageAnswer&) = delete;
  ~MessageAnswer() { Drop(); }

  void Run(int32_t code, const std::string& message, std::unique_ptr<im::Message> result) {
    im::IMMessageCallback function = Release();
    if (function) function(code, message, std::move(result));
  }

  im::IMMessageCallback Release() {
    im::IMMessageCallback function = std::move(function_);
    function_ = nullptr;
    return function;
  }

 private:
  void Drop() {
    if (function_) Run(6013, "not initialized", nullptr);
  }

  im::IMMessageCallback function_;
};

#endif  // NEROVA_CORE_ENGINE_CORE_MESSAGE_ANSWER_H_
