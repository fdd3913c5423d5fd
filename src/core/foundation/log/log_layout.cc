#include "core/foundation/log/log_layout.h"

#include <pthread.h>
#include <sys/syscall.h>
#include <sys/time.h>
#include <unistd.h>

#include <atomic>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <ctime>

namespace {

void AppendPadded(std::string* out, std::string_view text, std::size_t width) {
  out->append(text);
  if (text.size() < width) out->append(width - text.size(), ' ');
}

// Bumped in a forked child, so that cached ids are computed again there.
std::atomic<unsigned> g_fork_generation{1};

void OnForkChild() { g_fork_generation.fetch_add(1, std::memory_order_relaxed); }

// "pid-tid", computed once per thread (and again after a fork): neither
// changes while a thread lives, and asking the kernel costs a system call.
std::string_view ProcessThreadIds() {
  static const bool registered = [] {
    pthread_atfork(nullptr, nullptr, &OnForkChild);
    return true;
  }();
  (void)registered;
  thread_local char ids[48];
  thread_local unsigned cached_generation = 0;
  const unsigned generation = g_fork_generation.load(std::memory_order_relaxed);
  if (cached_generation != generation) {
    auto tid = static_cast<int32_t>(syscall(SYS_gettid));
    snprintf(ids, sizeof(ids), "%d-%d", static_cast<int>(getpid()), tid);
    cached_generation = generation;
  }
  return ids;
}

// The local time "%Y-%m-%d %H:%M:%S" of |seconds|, cached per thread for the
// current second so that the common case skips localtime_r.
std::string_view LocalSecondText(time_t seconds) {
  thread_local time_t cached_seconds = -1;
  thread_local char text[32];
  if (seconds != cached_seconds) {
    struct tm tm_value;
    if (localtime_r(&seconds, &tm_value) == nullptr) std::memset(&tm_value, 0, sizeof(tm_value));
    strftime(text, sizeof(text), "%Y-%m-%d %H:%M:%S", &tm_value);
    cached_seconds = seconds;
  }
  return text;
}

}  // namespace

std::string_view LogLevelLetter(int level) {
  static constexpr std::string_view kLetters[] = {"T", "V", "D", "I", "W", "E", "A"};
  if (level < 1 || level > 7) return "";
  return kLetters[level - 1];
}

namespace {

// The file name of |file| without its folders.
std::string_view BaseName(std::string_view file) {
  std::size_t pos = file.rfind('\\');
  if (pos != std::string_view::npos) file.remove_prefix(pos + 1);
  pos = file.rfind('/');
  if (pos != std::string_view::npos) file.remove_prefix(pos + 1);
  return file;
}

// Appends LogLocation(file, line) to |out| without a string of its own.
void AppendLocation(std::string* out, std::string_view file, int line) {
  const std::size_t start = out->size();
  out->append(BaseName(file));
  if (line != 0) {
    char digits[16];
    const auto result = std::to_chars(digits, digits + sizeof(digits), line);
    out->push_back(':');
    out->append(digits, result.ptr);
  }
  const std::size_t width = out->size() - start;
  if (width < 40) out->append(40 - width, ' ');
}

}  // namespace

std::string LogLocation(std::string_view file, int line) {
  std::string location(BaseName(file));
  if (line != 0) {
    location += ':';
    location += std::to_string(line);
  }
  return location;
}

std::string LogLayout(int level, std::string_view file, std::string_view function, int line,
                      std::string_view message, bool with_header) {
  std::string out;
  if (!with_header) {
    out.reserve(message.size() + 1);
    out.append(message);
    out.push_back('\n');
    return out;
  }
  out.reserve(128 + file.size() + function.size() + message.size());

  struct timeval tv;
  time_t seconds;
  int millis = 0;
  if (gettimeofday(&tv, nullptr) == 0) {
    seconds = tv.tv_sec;
    millis = static_cast<int>(tv.tv_usec / 1000);
  } else {
    seconds = time(nullptr);
  }
  // ".%03d" by hand: this runs for every line.
  const char ms[5] = {'.', static_cast<char>('0' + millis / 100 % 10), static_cast<char>('0' + millis / 10 % 10),
                      static_cast<char>('0' + millis % 10), '\0'};

  out.append("KEV: ");
  out.append(LocalSecondText(seconds));
  out.append(ms);
  out.push_back(' ');
  out.append(LogLevelLetter(level));
  out.push_back(' ');
  AppendPadded(&out, ProcessThreadIds(), 16);
  // The position field ("|-", location, function) is at least 82 characters,
  // so its own minimum width of 60 never adds blanks.
  out.append("|-");
  AppendLocation(&out, file, line);
  AppendPadded(&out, function, 40);
  out.push_back('|');
  out.append(message);
  out.push_back('\n');
  return out;
}
