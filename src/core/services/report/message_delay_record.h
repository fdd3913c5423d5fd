// MessageDelayRecord: the largest end-to-end message delay seen since the
// last quality report, with the facts of that moment. Kept by DataReport on
// the logic thread. A plain value type.
#ifndef NEROVA_CORE_SERVICES_REPORT_MESSAGE_DELAY_RECORD_H_
#define NEROVA_CORE_SERVICES_REPORT_MESSAGE_DELAY_RECORD_H_

#include <cstdint>

#include "core/model/message/message_key.h"

struct MessageDelayRecord {
  uint64_t receive_time = 0;   // as the caller gave it
  uint64_t dispatch_time = 0;  // server time in ms when the delay was seen
  uint64_t largest_delay = 0;  // seconds
  im::MessageKey key;
  float memory_usage = 0;
  float app_cpu = 0;
  float system_cpu = 0;
};

#endif  // NEROVA_CORE_SERVICES_REPORT_MESSAGE_DELAY_RECORD_H_
