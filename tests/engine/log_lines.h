// LogLines: keeps the log lines written while it lives (debug level and
// up), off the console, and restores the logger's level afterwards. The
// tests of the engine count phrases in them.
#ifndef NEROVA_TESTS_ENGINE_LOG_LINES_H_
#define NEROVA_TESTS_ENGINE_LOG_LINES_H_

#include <mutex>
#include <string>
#include <vector>

#include "core/foundation/log/im_log_observer.h"
#include "core/foundation/log/logger.h"

class LogLines {
 public:
  LogLines() : saved_level_(Logger::GetInstance()->log_level()) {
    Logger::GetInstance()->SetConsoleLogEnabled(false);
    Logger::GetInstance()->SetLogLevel(kLogDebug);
    Logger::GetInstance()->SetLogObserver(&sink_);
  }
  // Unregistering waits for a line still being written on an engine thread,
  // so the sink can go with this object.
  ~LogLines() {
    Logger::GetInstance()->SetLogObserver(nullptr);
    Logger::GetInstance()->SetLogLevel(saved_level_);
    Logger::GetInstance()->SetConsoleLogEnabled(true);
  }
  // Lines that contain |text|.
  int Count(const std::string& text) {
    std::lock_guard<std::mutex> lock(sink_.mutex);
    int n = 0;
    for (const std::string& line : sink_.lines) n += line.find(text) != std::string::npos;
    return n;
  }
  // Lines of |level| written by |function| whose text is exactly |text|.
  int CountExact(int level, const std::string& function, const std::string& text) {
    std::lock_guard<std::mutex> lock(sink_.mutex);
    const std::string tail = "|" + text + "\n";
    int n = 0;
    for (size_t i = 0; i < sink_.lines.size(); ++i) {
      const std::string& line = sink_.lines[i];
      const size_t at = line.find(function);
      n += sink_.levels[i] == level && at != std::string::npos && line.size() >= tail.size() &&
           line.compare(line.size() - tail.size(), tail.size(), tail) == 0 &&
           line.find_first_not_of(' ', at + function.size()) == line.size() - tail.size();
    }
    return n;
  }

 private:
  // The observer the logger calls, on any thread.
  struct Sink : public im::IMLogObserver {
    void OnLog(int level, const std::string& line) override {
      std::lock_guard<std::mutex> lock(mutex);
      lines.push_back(line);
      levels.push_back(level);
    }
    std::mutex mutex;
    std::vector<std::string> lines;
    std::vector<int> levels;
  };

  const int saved_level_;
  Sink sink_;
};

#endif  // NEROVA_TESTS_ENGINE_LOG_LINES_H_
