// LogLines: keeps the log lines written while it lives (debug level and
// up), off the console, and restores the logger's level afterwards. The
// tests of the engine count phrases in them.
#ifndef NEROVA_TESTS_ENGINE_LOG_LINES_H_
#define NEROVA_TESTS_ENGINE_LOG_LINES_H_

#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "core/foundation/log/im_log_observer.h"
#include "core/foundation/log/logger.h"

class LogLines {
 public:
  LogLines() : saved_level_(Logger::GetInstance()->log_level()), sink_(Sink::Make(state_)) {
    Logger::GetInstance()->SetConsoleLogEnabled(false);
    Logger::GetInstance()->SetLogLevel(kLogDebug);
    Logger::GetInstance()->SetLogObserver(sink_);
  }
  ~LogLines() {
    Logger::GetInstance()->SetLogObserver(nullptr);
    Logger::GetInstance()->SetLogLevel(saved_level_);
    Logger::GetInstance()->SetConsoleLogEnabled(true);
  }
  // Lines that contain |text|.
  int Count(const std::string& text) {
    std::lock_guard<std::mutex> lock(state_->mutex);
    int n = 0;
    for (const std::string& line : state_->lines) n += line.find(text) != std::string::npos;
    return n;
  }
  // Lines of |level| written by |function| whose text is exactly |text|.
  int CountExact(int level, const std::string& function, const std::string& text) {
    std::lock_guard<std::mutex> lock(state_->mutex);
    const std::string tail = "|" + text + "\n";
    int n = 0;
    for (size_t i = 0; i < state_->lines.size(); ++i) {
      const std::string& line = state_->lines[i];
      const size_t at = line.find(function);
      n += state_->levels[i] == level && at != std::string::npos && line.size() >= tail.size() &&
           line.compare(line.size() - tail.size(), tail.size(), tail) == 0 &&
           line.find_first_not_of(' ', at + function.size()) == line.size() - tail.size();
    }
    return n;
  }

 private:
  struct State {
    std::mutex mutex;
    std::vector<std::string> lines;
    std::vector<int> levels;
  };
  // The observer the logger calls. Unregistering does not wait for a line
  // being written on another thread (the engine's threads outlive a test
  // body), so sinks are never freed: each keeps the lines it shares with
  // its LogLines alive for such a late line. They stay reachable from one
  // list, so a leak check does not count them.
  class Sink : public im::IMLogObserver {
   public:
    static Sink* Make(const std::shared_ptr<State>& state) {
      static std::mutex mutex;
      static std::vector<std::unique_ptr<Sink>>* sinks = new std::vector<std::unique_ptr<Sink>>();
      std::lock_guard<std::mutex> lock(mutex);
      sinks->push_back(std::unique_ptr<Sink>(new Sink(state)));
      return sinks->back().get();
    }
    void OnLog(int level, const std::string& line) override {
      std::lock_guard<std::mutex> lock(state_->mutex);
      state_->lines.push_back(line);
      state_->levels.push_back(level);
    }

   private:
    explicit Sink(std::shared_ptr<State> state) : state_(std::move(state)) {}
    const std::shared_ptr<State> state_;
  };

  const int saved_level_;
  const std::shared_ptr<State> state_ = std::make_shared<State>();
  Sink* const sink_;
};

#endif  // NEROVA_TESTS_ENGINE_LOG_LINES_H_
