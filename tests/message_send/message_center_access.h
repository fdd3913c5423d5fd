// MessageCenterAccess: installs the messaging library's module factory for
// the process-wide engine (the engine's message module is the
// MessageCenter) and remembers the center it makes, so that tests and
// benchmarks reach its storage and sender from tasks on the logic thread.
#ifndef NEROVA_TESTS_MESSAGE_SEND_MESSAGE_CENTER_ACCESS_H_
#define NEROVA_TESTS_MESSAGE_SEND_MESSAGE_CENTER_ACCESS_H_

#include "core/message/road/message_center.h"

class MessageCenterAccess {
 public:
  // Before the first im::IMEngine::GetInstance.
  static void Install();
  // The engine's center; null before the engine is built.
  static MessageCenter* Current();
};

#endif  // NEROVA_TESTS_MESSAGE_SEND_MESSAGE_CENTER_ACCESS_H_
