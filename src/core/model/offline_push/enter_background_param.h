// im::EnterBackgroundParam: the report that the app went to the background,
// with the badge count. A plain value type.
#ifndef NEROVA_CORE_MODEL_OFFLINE_PUSH_ENTER_BACKGROUND_PARAM_H_
#define NEROVA_CORE_MODEL_OFFLINE_PUSH_ENTER_BACKGROUND_PARAM_H_

#include <cstdint>
#include <string>

#include "core/foundation/export/core_api.h"

namespace im {

class NEROVA_CORE_API EnterBackgroundParam {
 public:
  EnterBackgroundParam();
  EnterBackgroundParam(const EnterBackgroundParam&);
  EnterBackgroundParam(EnterBackgroundParam&&) noexcept;
  EnterBackgroundParam& operator=(const EnterBackgroundParam&);
  EnterBackgroundParam& operator=(EnterBackgroundParam&&) noexcept;
  virtual ~EnterBackgroundParam();

  // "device_brand:%u|unread_message_count:%u" with the sum of both counts.
  std::string ToString() const;

  uint32_t device_brand = 0;
  uint32_t unread_message_count = 0;
  // A second count, added to the first in the text form.
  uint32_t other_unread_message_count = 0;
};

}  // namespace im

#endif  // NEROVA_CORE_MODEL_OFFLINE_PUSH_ENTER_BACKGROUND_PARAM_H_
