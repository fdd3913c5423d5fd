/*
 * Maps the number that says how a message arrived to a fixed English phrase for logs, with one
 * switch and no shared state; the phrases are string literals, so the pointer stays valid and is
 * not to be freed.
 */
#include "core/message/road/message_source.h"

const char* MessageSourceText(uint32_t source) {
  switch (source) {
    case kMessageSourceConversationSync:
      return "conversation synchronize";
    case kMessageSourceSend:
      return "send message";
    case kMessageSourceInsertLocal:
      return "insert local message";
    case kMessageSourcePush:
      return "receive message";
    case kMessageSourceC2CSync:
      return "c2c synchronize";
    case kMessageSourceGroupSync:
      return "group synchronize";
    case kMessageSourceC2CCloud:
      return "c2c history message from cloud";
    case kMessageSourceGroupCloud:
      return "group history message from cloud";
    case kMessageSourceLongPolling:
      return "longpolling";
    case kMessageSourceJoinGroup:
      return "message received when join group";
    case kMessageSourceLongPollingBroadcast:
      return "longpolling broadcast";
    // Numbers outside the enum, 0 for instance, land here too.
    default:
      return "unknown";
  }
}
