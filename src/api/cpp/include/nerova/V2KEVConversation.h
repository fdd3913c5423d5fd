// The conversation values of the exported C++ interface: one conversation as
// the list shows it (V2KEVConversation), the unread mentions in a group
// conversation (V2KEVGroupAtInfo), the list filter, one page of a list and the
// per-conversation outcome of a batch operation, with their lists.
//
// Plain values: the default constructor sets the defaults noted below, copies
// are deep. Ownership: a conversation owns its lastMessage (copied with it,
// deleted with it). Thread safety: one thread uses a value at a time.
#ifndef NEROVA_V2KEV_CONVERSATION_H_
#define NEROVA_V2KEV_CONVERSATION_H_

#include "nerova/V2KEVExport.h"

#include <cstdint>

#include "nerova/V2KEVBuffer.h"
#include "nerova/V2KEVContainers.h"
#include "nerova/V2KEVMessage.h"
#include "nerova/V2KEVString.h"

enum NEROVA_API V2KEVConversationType : int32_t {
  V2KEV_UNKNOWN = 0,
  V2KEV_C2C = 1,
  V2KEV_GROUP = 2,
};

enum NEROVA_API V2KEVReceiveMessageOpt : int32_t {
  V2KEV_RECEIVE_MESSAGE = 0,
  V2KEV_NOT_RECEIVE_MESSAGE = 1,
  V2KEV_RECEIVE_NOT_NOTIFY_MESSAGE = 2,
};

enum NEROVA_API V2KEVGroupAtType : int32_t {
  V2KEV_AT_ME = 1,
  V2KEV_AT_ALL = 2,
  V2KEV_AT_ALL_AT_ME = 3,
};

class NEROVA_API V2KEVGroupAtInfo {
 public:
  V2KEVGroupAtInfo();
  V2KEVGroupAtInfo(const V2KEVGroupAtInfo& other);
  V2KEVGroupAtInfo& operator=(const V2KEVGroupAtInfo& other);
  ~V2KEVGroupAtInfo();

  // Sequence of the group message that carries the mention.
  uint64_t seq;
  // Default V2KEV_AT_ME.
  V2KEVGroupAtType atType;
};

using NQV2KEVGroupAtInfoVector = NQV2KEVVector<V2KEVGroupAtInfo>;
using NQuint64_tVector = NQV2KEVVector<uint64_t>;

class NEROVA_API V2KEVConversation {
 public:
  // type C2C, empty texts and lists, no lastMessage, zero numbers.
  V2KEVConversation();
  V2KEVConversation(const V2KEVConversation& other);
  V2KEVConversation& operator=(const V2KEVConversation& other);
  ~V2KEVConversation();

  V2KEVConversationType type;
  // "c2c_" + the peer's user ID or "group_" + the group ID; empty for type 0.
  V2KEVString conversationID;
  V2KEVString userID;
  V2KEVString groupID;
  V2KEVString groupType;
  V2KEVString showName;
  V2KEVString faceUrl;
  int32_t unreadCount;
  V2KEVReceiveMessageOpt recvOpt;
  // Owned; null when the conversation has no message.
  V2KEVMessage* lastMessage;
  NQV2KEVGroupAtInfoVector groupAtInfolist;
  V2KEVString draftText;
  uint64_t draftTimestamp;
  // True exactly when bit 62 of orderKey is set.
  bool isPinned;
  uint64_t orderKey;
  // One entry per set bit of the mark word (1, 2, 4, ...), lowest first.
  NQuint64_tVector markList;
  V2KEVBuffer customData;
  NQV2KEVStringVector conversationGroupList;
  uint64_t c2cReadTimestamp;
  uint64_t groupReadSequence;
};

using NQV2KEVConversationVector = NQV2KEVVector<V2KEVConversation>;

class NEROVA_API V2KEVConversationListFilter {
 public:
  V2KEVConversationListFilter();
  V2KEVConversationListFilter(const V2KEVConversationListFilter& other);
  V2KEVConversationListFilter& operator=(const V2KEVConversationListFilter& other);
  ~V2KEVConversationListFilter();

  // 0 any type, 1 C2C only, 2 groups only; other values count as 0.
  V2KEVConversationType type;
  V2KEVString conversationGroup;
  uint64_t markType;
  bool hasUnreadCount;
  bool hasGroupAtInfo;
};

class NEROVA_API V2KEVConversationResult {
 public:
  V2KEVConversationResult();
  V2KEVConversationResult(const V2KEVConversationResult& other);
  V2KEVConversationResult& operator=(const V2KEVConversationResult& other);
  ~V2KEVConversationResult();

  uint64_t nextSeq;
  bool isFinished;
  NQV2KEVConversationVector conversationList;
};

class NEROVA_API V2KEVConversationOperationResult {
 public:
  V2KEVConversationOperationResult();
  V2KEVConversationOperationResult(const V2KEVConversationOperationResult& other);
  V2KEVConversationOperationResult& operator=(const V2KEVConversationOperationResult& other);
  ~V2KEVConversationOperationResult();

  V2KEVString conversationID;
  int32_t resultCode;
  V2KEVString resultInfo;
};

using NQV2KEVConversationOperationResultVector = NQV2KEVVector<V2KEVConversationOperationResult>;

extern template class NQV2KEVVector<V2KEVGroupAtInfo>;
extern template class NQV2KEVVector<V2KEVConversation>;
extern template class NQV2KEVVector<V2KEVConversationOperationResult>;

#endif  // NEROVA_V2KEV_CONVERSATION_H_
