// MessageSource: how a message reached the client. It travels with every
// dispatched message and is the second value of events 10003 and 10004.
// Plain values; any thread.
#ifndef NEROVA_CORE_MESSAGE_ROAD_MESSAGE_SOURCE_H_
#define NEROVA_CORE_MESSAGE_ROAD_MESSAGE_SOURCE_H_

#include <cstdint>

enum MessageSource : uint32_t {
  kMessageSourceConversationSync = 1,
  kMessageSourceSend = 2,
  kMessageSourceInsertLocal = 3,
  kMessageSourcePush = 4,
  kMessageSourceC2CSync = 5,
  kMessageSourceGroupSync = 6,
  kMessageSourceC2CCloud = 7,
  kMessageSourceGroupCloud = 8,
  kMessageSourceLongPolling = 9,
  // On event 10004 only: the conversation takes the message as its last
  // message outright.
  kMessageSourceReplaceLastMessage = 10,
  kMessageSourceJoinGroup = 11,
  kMessageSourceLongPollingBroadcast = 13,
};

// The text form for logs; "unknown" for any value without one (10 and 12
// included).
const char* MessageSourceText(uint32_t source);

#endif  // NEROVA_CORE_MESSAGE_ROAD_MESSAGE_SOURCE_H_
