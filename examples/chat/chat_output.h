// ChatOutput: the chat client's standard output, one whole line at a time.
// Lines come from the thread that reads commands and from the main queue, so
// each is written under a lock and flushed at once: the program driving the
// client reads them as they happen.
//
// Thread-safe. One per process, owned by main.
#ifndef NEROVA_EXAMPLES_CHAT_CHAT_OUTPUT_H_
#define NEROVA_EXAMPLES_CHAT_CHAT_OUTPUT_H_

#include <mutex>
#include <string>

class ChatOutput {
 public:
  void Line(const std::string& line);

  // "key=value" with the value's spaces, line breaks and backslashes escaped
  // ("\s", "\n", "\\") so that a line stays one line of words.
  static std::string Field(const std::string& key, const std::string& value);

 private:
  std::mutex mutex_;
};

#endif  // NEROVA_EXAMPLES_CHAT_CHAT_OUTPUT_H_
