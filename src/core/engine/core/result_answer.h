// ResultAnswer: holds an app callback of the facade (im::IMResultCallback)
// and makes sure it hears exactly one answer: Run answers and empties it,
// and one destroyed unanswered (a module dropped the request, or the work
// was thrown away at shutdown) answers 6013 "not initialized" with default
// results. An empty app callback is never called.
//
// ToModule turns an app callback into the module's once-callback around a
// ResultAnswer; AnswerWith answers an app callback at once with default
// results (the engine's own failures).
//
// Move-only; answered on the thread that runs or destroys it (the logic
// thread for every request the engine hands to a module).
#ifndef NEROVA_CORE_ENGINE_CORE_RESULT_ANSWER_H_
#define NEROVA_CORE_ENGINE_CORE_RESULT_ANSWER_H_

#include <cstdint>
#include <string>
#include <type_traits>
#include <utility>

#include "core/engine/im_engine_callbacks.h"
#include "core/engine/module/module_callbacks.h"
#include "platform/base/bind.h"

template <typename... Results>
class ResultAnswer {
 public:
  using Function = im::IMResultCallback<Results...>;

  explicit ResultAnswer(Function function) : function_(std::move(function)) {}
  ResultAnswer(ResultAnswer&& other) noexcept : function_(other.Release()) {}
  ResultAnswer& operator=(ResultAnswer&& other) noexcept {
    if (this != &other) {
      Drop();
      function_ = other.Release();
    }
    return *this;
  }
  ResultAnswer(const ResultAnswer&) = delete;
  ResultAnswer& operator=(const ResultAnswer&) = delete;
  ~ResultAnswer() { Drop(); }

  void Run(int32_t code, const std::string& message, Results... results) {
    Function function = Release();
    if (function) function(code, message, std::forward<Results>(results)...);
  }

  Function Release() {
    Function function = std::move(function_);
    function_ = nullptr;
    return function;
  }

 private:
  void Drop() {
    if (function_) Run(6013, "not initialized", std::decay_t<Results>()...);
  }

  Function function_;
};

template <typename... Results>
ModuleCallback<Results...> ToModule(im::IMResultCallback<Results...> callback) {
  return base::BindOnce(
      [](ResultAnswer<Results...> answer, int32_t code, const std::string& message, Results... results) {
        answer.Run(code, message, std::forward<Results>(results)...);
      },
      ResultAnswer<Results...>(std::move(callback)));
}

template <typename... Results>
void AnswerWith(const im::IMResultCallback<Results...>& callback, int32_t code, const char* message) {
  if (callback) callback(code, message, std::decay_t<Results>()...);
}

#endif  // NEROVA_CORE_ENGINE_CORE_RESULT_ANSWER_H_
