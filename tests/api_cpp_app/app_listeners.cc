/*
 * Stores what the listeners heard. Record changes the lists inside Update, and the readers return
 * copies made under Mutex(), so a test never holds a reference into a growing list.
 */
#include "tests/api_cpp_app/app_listeners.h"

namespace app_test {
namespace {

std::vector<std::string>& Log() {
  static std::vector<std::string>* log = new std::vector<std::string>();
  return *log;
}

}  // namespace

std::vector<std::string> SharedLog() {
  std::lock_guard<std::recursive_mutex> lock(Mutex());
  return Log();
}

void ClearSharedLog() {
  Update([] { Log().clear(); });
}

std::vector<std::string> EventLog::events() const {
  std::lock_guard<std::recursive_mutex> lock(Mutex());
  return events_;
}

std::vector<std::string> EventLog::ids() const {
  std::lock_guard<std::recursive_mutex> lock(Mutex());
  return ids_;
}

bool EventLog::Saw(const std::string& event) const {
  const std::vector<std::string> all = events();
  return std::find(all.begin(), all.end(), event) != all.end();
}

void EventLog::Record(const std::string& event, const std::string& id) {
  Update([&] {
    events_.push_back(OnMainQueue() ? event : event + " (off the main queue)");
    ids_.push_back(id);
    // The shared log gets the plain event; the off-queue mark is only in this listener's own list.
    Log().push_back(name_ + "|" + event);
  });
  // Runs after Update has returned, so the hook already finds the event in the lists.
  if (on_event) on_event(event);
}

}  // namespace app_test
