// LongPollingTask: the loop state of one polled group: the key and the
// sequence the next request carries, the interval the server asked for, the
// timer that fires the next request and the count of answers without
// messages. Owned by MessageLongPolling's task map; logic thread.
#ifndef NEROVA_CORE_MESSAGE_LONGPOLL_LONG_POLLING_TASK_H_
#define NEROVA_CORE_MESSAGE_LONGPOLL_LONG_POLLING_TASK_H_

#include <cstdint>
#include <string>

#include "platform/base/one_shot_timer.h"

struct LongPollingTask {
  static constexpr uint32_t kInitialRequestInterval = 5000;  // milliseconds

  std::string group_id;
  std::string long_polling_key;
  uint32_t sequence = 0;
  uint32_t request_interval = kInitialRequestInterval;
  base::OneShotTimer timer;
  uint64_t last_message_time = 0;  // server seconds
  uint64_t empty_response_count = 0;
  // Tells this task's answers from those of an earlier task of the group.
  uint64_t generation = 0;
};

#endif  // NEROVA_CORE_MESSAGE_LONGPOLL_LONG_POLLING_TASK_H_
