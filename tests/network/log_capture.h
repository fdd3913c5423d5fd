// LogCapture: keeps the log lines written while it lives (|level| and up),
// so a test can check what a component logged. The console is quiet
// meanwhile; the app's log level and the observer are put back at the end.
// Lines may come from any thread.
#ifndef NEROVA_TESTS_NETWORK_LOG_CAPTURE_H_
#define NEROVA_TESTS_NETWORK_LOG_CAPTURE_H_

#include <mutex>
#include <string>
#include <vector>

#include "core/foundation/log/im_log_observer.h"
#include "core/foundation/log/logger.h"

namespace nerova::testing {

class LogCapture : public im::IMLogObserver {
 public:
  explicit LogCapture(int level = 4) : saved_level_(Logger::GetInstance()->log_level()) {
    Logger::GetInstance()->SetConsoleLogEnabled(false);
    Logger::GetInstance()->SetLogLevel(level);
    Logger::GetInstance()->SetLogObserver(this);
  }
  ~LogCapture() override {
    Logger::GetInstance()->SetLogObserver(nullptr);
    Logger::GetInstance()->SetLogLevel(saved_level_);
    Logger::GetInstance()->SetConsoleLogEnabled(true);
  }
  LogCapture(const LogCapture&) = delete;
  LogCapture& operator=(const LogCapture&) = delete;

  void OnLog(int, const std::string& line) override {
    std::lock_guard<std::mutex> lock(mutex_);
    lines_.push_back(line);
  }
  // Lines that contain |text|.
  int Count(const std::string& text) const {
    std::lock_guard<std::mutex> lock(mutex_);
    int n = 0;
    for (const std::string& line : lines_) n += line.find(text) != std::string::npos;
    return n;
  }
  std::vector<std::string> lines() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return lines_;
  }

 private:
  const int saved_level_;
  mutable std::mutex mutex_;
  std::vector<std::string> lines_;
};

}  // namespace nerova::testing

#endif  // NEROVA_TESTS_NETWORK_LOG_CAPTURE_H_
