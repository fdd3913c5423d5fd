// im::EnterForegroundParam: the report that the app came to the foreground.
// A plain value type.
#ifndef NEROVA_CORE_MODEL_OFFLINE_PUSH_ENTER_FOREGROUND_PARAM_H_
#define NEROVA_CORE_MODEL_OFFLINE_PUSH_ENTER_FOREGROUND_PARAM_H_

#include <cstdint>

#include "core/foundation/export/core_api.h"

namespace im {

class NEROVA_CORE_API EnterForegroundParam {
 public:
  EnterForegroundParam();
  EnterForegroundParam(const EnterForegroundParam&);
  EnterForegroundParam(EnterForegroundParam&&) noexcept;
  EnterForegroundParam& operator=(const EnterForegroundParam&);
  EnterForegroundParam& operator=(EnterForegroundParam&&) noexcept;
  virtual ~EnterForegroundParam();

  // Push vendor code.
  uint32_t device_brand = 0;
};

}  // namespace im

#endif  // NEROVA_CORE_MODEL_OFFLINE_PUSH_ENTER_FOREGROUND_PARAM_H_
