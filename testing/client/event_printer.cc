#include "testing/client/event_printer.h"

namespace nerova::testing {

void EventPrinter::Print(const std::string& line) {
  std::string text;
  text.reserve(line.size() + 1);
  for (char c : line) {
    if (c == '\n') {
      text += "\\n";
    } else {
      text += c;
    }
  }
  text += '\n';
  std::lock_guard<std::mutex> lock(mutex_);
  std::fwrite(text.data(), 1, text.size(), out_);
  std::fflush(out_);
}

}  // namespace nerova::testing
