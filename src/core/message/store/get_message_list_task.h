// GetMessageListTask: one pending read of messages by a list of keys, read
// 50 keys per statement, one statement after the other. Owned by the task
// map of MessageStorage from its start until its last batch answers; logic
// thread only.
#ifndef NEROVA_CORE_MESSAGE_STORE_GET_MESSAGE_LIST_TASK_H_
#define NEROVA_CORE_MESSAGE_STORE_GET_MESSAGE_LIST_TASK_H_

#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "core/model/message/message.h"
#include "core/model/message/message_key.h"
#include "platform/base/callback.h"

struct GetMessageListTask {
  // How a key names its row.
  enum Kind : uint32_t {
    kByMessageKey = 0,
    kByMessageIDParts = 1,
    kByLocator = 2,
  };

  using Callback =
      base::OnceCallback<void(int code, const std::string& message, std::vector<std::shared_ptr<im::Message>>)>;

  uint32_t kind = kByMessageKey;
  std::deque<im::MessageKey> pending;
  std::vector<std::shared_ptr<im::Message>> results;
  Callback callback;
};

#endif  // NEROVA_CORE_MESSAGE_STORE_GET_MESSAGE_LIST_TASK_H_
