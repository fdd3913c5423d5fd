// EventPrinter: writes the scriptable client's output, one whole line at a
// time, flushed at once, so a parent reading the pipe sees each event as it
// happens and never half a line. Lines come from the command thread and from
// the engine's logic thread alike.
//
// Thread-safe. Owned by the client for the life of the process.
#ifndef NEROVA_TESTING_CLIENT_EVENT_PRINTER_H_
#define NEROVA_TESTING_CLIENT_EVENT_PRINTER_H_

#include <cstdio>
#include <mutex>
#include <string>

namespace nerova::testing {

class EventPrinter {
 public:
  explicit EventPrinter(FILE* out) : out_(out) {}
  EventPrinter(const EventPrinter&) = delete;
  EventPrinter& operator=(const EventPrinter&) = delete;

  // Writes |line| and a line break. A line break inside |line| is written
  // as "\n" so one call stays one line.
  void Print(const std::string& line);

 private:
  std::mutex mutex_;
  FILE* const out_;  // guarded by mutex_
};

}  // namespace nerova::testing

#endif  // NEROVA_TESTING_CLIENT_EVENT_PRINTER_H_
