/*
 * Splits a line at white space into a name and words, searches those words for options, and builds
 * the lines that go back. Quoting belongs to the output side alone: Parse would cut message="a b"
 * into two words.
 */
#include "testing/support/line_command.h"

#include <sstream>

namespace nerova::testing {

LineCommand LineCommand::Parse(const std::string& line) {
  LineCommand command;
  std::istringstream in(line);
  std::string word;
  while (in >> word) {
    if (command.name_.empty()) {
      // Moving from word is fine here, as the next >> clears it before filling it.
      command.name_ = std::move(word);
    } else {
      command.words_.push_back(std::move(word));
    }
  }
  return command;
}

std::string LineCommand::ResultLine(const std::string& name, int32_t code, const std::string& message) {
  std::string line = "result " + name + " code=" + std::to_string(code);
  // A message given with code 0 is dropped.
  if (code != 0 && !message.empty()) {
    line += ' ';
    line += FormatField("message", message);
  }
  return line;
}

std::string LineCommand::FormatField(const std::string& key, const std::string& value) {
  bool plain = !value.empty();
  for (char c : value) {
    if (c == ' ' || c == '"' || c == '\\' || c == '\n' || c == '\r' || c == '\t') plain = false;
  }
  if (plain) return key + "=" + value;
  std::string out = key + "=\"";
  for (char c : value) {
    switch (c) {
      case '"':
        out += "\\\"";
        break;
      case '\\':
        out += "\\\\";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\r':
        out += "\\r";
        break;
      case '\t':
        out += "\\t";
        break;
      default:
        out += c;
    }
  }
  return out + "\"";
}

std::string LineCommand::Option(const std::string& key, const std::string& fallback) const {
  // With the "=" in the prefix, key "port" does not match "portal=1". A bare "port=" yields an
  // empty string, not the fallback.
  const std::string prefix = key + "=";
  for (const std::string& word : words_) {
    if (word.compare(0, prefix.size(), prefix) == 0) return word.substr(prefix.size());
  }
  return fallback;
}

// Tells "port=" from no such word, which Option reports alike when the fallback is empty.
bool LineCommand::HasOption(const std::string& key) const {
  const std::string prefix = key + "=";
  for (const std::string& word : words_) {
    if (word.compare(0, prefix.size(), prefix) == 0) return true;
  }
  return false;
}

}  // namespace nerova::testing
