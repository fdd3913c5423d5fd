/*
 * Writes locked, flushed lines and escapes values placed in them.
 */
#include "chat_output.h"

#include <cstdio>

void ChatOutput::Line(const std::string& line) {
  std::lock_guard<std::mutex> lock(mutex_);
  std::fputs((line + "\n").c_str(), stdout);
  std::fflush(stdout);
}

std::string ChatOutput::Field(const std::string& key, const std::string& value) {
  std::string out = key + "=";
  for (char c : value) {
    if (c == ' ') {
      out += "\\s";
    } else if (c == '\n') {
      out += "\\n";
    } else if (c == '\\') {
      // Doubling the backslash keeps a literal \s in a value distinct from an escaped space.
      out += "\\\\";
    } else {
      out += c;
    }
  }
  return out;
}
