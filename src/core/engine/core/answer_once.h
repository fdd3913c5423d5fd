// AnswerOnce: holds an app callback of the facade and makes sure it hears
// exactly one answer: Run answers and empties it (later runs do nothing),
// and an AnswerOnce destroyed unanswered (a module dropped the request, or
// the work was thrown away at shutdown) answers 6013 "not initialized" with
// default results. An empty app callback is never called.
//
// Move-only. Answered on the thread that runs or destroys it: the logic
// thread for every request the engine hands to a module.
#ifndef NEROVA_CORE_ENGINE_CORE_ANSWER_ONCE_H_
#define NEROVA_CORE_ENGINE_CORE_ANSWER_ONCE_H_

#include <cstdint>
#include <functional>
#include <string>
#include <utility>

template <typename... Results>
class AnswerOnce {
 public:
  using Function = std::function<void(int32_t, const std::string&, const Results&...)>;

  static constexpr int32_t kDroppedCode = 6013;
  static constexpr char kDroppedMessage[] = "not initialized";

  explicit AnswerOnce(Function function) : function_(std::move(function)) {}
  AnswerOnce(AnswerOnce&& other) noexcept : function_(other.Release()) {}
  AnswerOnce& operator=(AnswerOnce&& other) noexcept {
    if (this != &other) {
      Drop();
      function_ = other.Release();
    }
    return *this;
  }
  AnswerOnce(const AnswerOnce&) = delete;
  AnswerOnce& operator=(const AnswerOnce&) = delete;
  ~AnswerOnce() { Drop(); }

  void Run(int32_t code, const std::string& message, const Results&... results) {
    Function function = Release();
    if (function) function(code, message, results...);
  }

  // Takes the callback out unanswered; this object then answers nothing.
  Function Release() {
    Function function = std::move(function_);
    function_ = nullptr;
    return function;
  }

 private:
  void Drop() {
    if (function_) Run(kDroppedCode, kDroppedMessage, Results()...);
  }

  Function function_;
};

#endif  // NEROVA_CORE_ENGINE_CORE_ANSWER_ONCE_H_
