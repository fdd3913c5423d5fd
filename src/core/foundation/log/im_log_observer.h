// im::IMLogObserver: the app-facing log observer. The engine hands its
// implementation to the Logger, which keeps a plain pointer (not owned) and
// calls OnLog on the thread that logged, for every line whose level passes
// the app's log level. The observer must outlive its registration;
// Logger::SetLogObserver returns only when no call into the observer it
// replaces is under way (except a call on the calling thread itself, when
// the observer unregisters from inside OnLog), so it may be freed then.
#ifndef NEROVA_CORE_FOUNDATION_LOG_IM_LOG_OBSERVER_H_
#define NEROVA_CORE_FOUNDATION_LOG_IM_LOG_OBSERVER_H_

#include <string>

#include "core/foundation/export/core_api.h"

namespace im {

class NEROVA_CORE_API IMLogObserver {
 public:
  virtual ~IMLogObserver() = default;
  // |line| is the laid-out line, ending in "\n".
  virtual void OnLog(int level, const std::string& line) = 0;
};

}  // namespace im

#endif  // NEROVA_CORE_FOUNDATION_LOG_IM_LOG_OBSERVER_H_
