/*
 * Keeps one process-wide reporter behind a mutex: Install swaps it, and Current hands out a shared
 * reference to it or to a do-nothing fallback.
 */
#include "core/storage/report/event_reporter.h"

#include <mutex>
#include <utility>

namespace {

// Stands in while no reporter is installed.
class DroppingReporter final : public EventReporter {
 public:
  void ReportIMEvent(uint32_t, int32_t, const std::string&, const std::string&, uint64_t, const std::string&,
                     uint32_t, uint32_t) override {}
  void ReportLogEvent(uint32_t, const std::string&) override {}
  void ReportQualityEvent(uint32_t, int32_t, uint64_t) override {}
};

struct Slot {
  std::mutex mutex;
  std::shared_ptr<EventReporter> installed;  // guarded by mutex
};

// Never destroyed: reports may be filed from threads that outlive static
// destruction.
Slot& GetSlot() {
  static Slot* const slot = new Slot();
  return *slot;
}

}  // namespace

std::shared_ptr<EventReporter> EventReporter::Current() {
  static const std::shared_ptr<EventReporter>* const dropping =
      new std::shared_ptr<EventReporter>(std::make_shared<DroppingReporter>());
  Slot& slot = GetSlot();
  std::lock_guard<std::mutex> lock(slot.mutex);
  // The copy is made under the lock, so the caller already holds its own reference before an
  // Install on another thread can take the reporter out.
  return slot.installed ? slot.installed : *dropping;
}

std::shared_ptr<EventReporter> EventReporter::Install(std::shared_ptr<EventReporter> reporter) {
  Slot& slot = GetSlot();
  std::lock_guard<std::mutex> lock(slot.mutex);
  // The old reporter leaves through the return value, so it is not destroyed under the lock, where
  // a destructor calling Current would deadlock.
  std::swap(slot.installed, reporter);
  return reporter;
}
