// The values through which an app asks V2KEVMessageManager about stored
// messages and gets its answers: the history query option, the search
// parameter and its result, and a page of the members who have or have not
// read a group message.
//
// Plain values with public fields: default construction gives the defaults
// noted below, copies are deep (V2KEVMessageListGetOption::lastMsg is the
// app's pointer and is copied as a pointer).
// Thread safety: one thread uses a value at a time.
#ifndef NEROVA_V2KEV_MESSAGE_QUERY_H_
#define NEROVA_V2KEV_MESSAGE_QUERY_H_

#include "nerova/V2KEVExport.h"

#include <cstdint>

#include "nerova/V2KEVContainers.h"
#include "nerova/V2KEVGroup.h"
#include "nerova/V2KEVMessage.h"
#include "nerova/V2KEVString.h"

// V2KEVMessageListGetOption::getType.
enum NEROVA_API V2KEVMessageGetType : int32_t {
  V2KEV_GET_CLOUD_OLDER_MSG = 1,
  V2KEV_GET_CLOUD_NEWER_MSG = 2,
  V2KEV_GET_LOCAL_OLDER_MSG = 3,
  V2KEV_GET_LOCAL_NEWER_MSG = 4,
};

// A page of one conversation's history (V2KEVMessageManager::
// GetHistoryMessageList). Exactly one of userID and groupID is set.
class NEROVA_API V2KEVMessageListGetOption {
 public:
  // getType 1, no conversation, no starting point, everything else 0.
  V2KEVMessageListGetOption();
  V2KEVMessageListGetOption(const V2KEVMessageListGetOption& other);
  V2KEVMessageListGetOption& operator=(const V2KEVMessageListGetOption& other);
  virtual ~V2KEVMessageListGetOption();

  // V2KEVMessageGetType: from the cloud or the local store, older or newer
  // than the starting point.
  int32_t getType;
  V2KEVString userID;
  V2KEVString groupID;
  uint32_t count;
  // Element kinds to keep; local queries only.
  NQV2KEVElemTypeVector messageTypeList;
  // The starting point: a message the app holds (not owned), else for a
  // group lastMsgSeq when it is not 0, else the newest end.
  V2KEVMessage* lastMsg;
  uint64_t lastMsgSeq;
  // A time window: its start (seconds) and its length.
  uint64_t getTimeBegin;
  uint64_t getTimePeriod;
  // Particular sequences asked for.
  NQV2KEVUInt64Vector messageSeqList;
};

// V2KEVMessageSearchParam::keywordListMatchType.
enum NEROVA_API V2KEVKeywordListMatchType : int32_t {
  V2KEV_KEYWORD_LIST_MATCH_TYPE_OR = 0,
  V2KEV_KEYWORD_LIST_MATCH_TYPE_AND = 1,
};

// A search of stored messages (SearchLocalMessages) or of the server's
// (SearchCloudMessages). All empty or 0 by default.
class NEROVA_API V2KEVMessageSearchParam {
 public:
  V2KEVMessageSearchParam();
  V2KEVMessageSearchParam(const V2KEVMessageSearchParam& other);
  V2KEVMessageSearchParam& operator=(const V2KEVMessageSearchParam& other);
  virtual ~V2KEVMessageSearchParam();

  NQV2KEVStringVector keywordList;
  // V2KEVKeywordListMatchType: 1 every keyword must match, else any.
  int32_t keywordListMatchType;
  // Empty entries are ignored.
  NQV2KEVStringVector senderUserIDList;
  NQV2KEVElemTypeVector messageTypeList;
  // "c2c_<userID>" or "group_<groupID>"; empty: every conversation.
  V2KEVString conversationID;
  // A time window: its start (seconds) and its length.
  uint32_t searchTimePosition;
  uint32_t searchTimePeriod;
  // Local search pages.
  uint32_t pageIndex;
  uint32_t pageSize;
  // Cloud search: messages per answer and the cursor of the previous answer.
  uint32_t searchCount;
  V2KEVString searchCursor;
};

// The matches of one conversation.
class NEROVA_API V2KEVMessageSearchResultItem {
 public:
  V2KEVMessageSearchResultItem();
  V2KEVMessageSearchResultItem(const V2KEVMessageSearchResultItem& other);
  V2KEVMessageSearchResultItem& operator=(const V2KEVMessageSearchResultItem& other);
  virtual ~V2KEVMessageSearchResultItem();

  V2KEVString conversationID;
  // All matches in the conversation, which may be more than messageList.
  uint32_t messageCount;
  NQV2KEVMessageVector messageList;
};

using NQV2KEVMessageSearchResultItemVector = NQV2KEVVector<V2KEVMessageSearchResultItem>;

class NEROVA_API V2KEVMessageSearchResult {
 public:
  V2KEVMessageSearchResult();
  V2KEVMessageSearchResult(const V2KEVMessageSearchResult& other);
  V2KEVMessageSearchResult& operator=(const V2KEVMessageSearchResult& other);
  virtual ~V2KEVMessageSearchResult();

  uint32_t totalCount;
  NQV2KEVMessageSearchResultItemVector messageSearchResultItems;
  // Cloud search: pass it back for the next answer (empty after a local
  // search).
  V2KEVString searchCursor;
};

// Which members GetGroupMessageReadMemberList lists.
enum NEROVA_API V2KEVGroupMessageReadMembersFilter : int32_t {
  V2KEV_GROUP_MESSAGE_READ_MEMBERS_FILTER_READ = 0,
  V2KEV_GROUP_MESSAGE_READ_MEMBERS_FILTER_UNREAD = 1,
};

// One page of the members who have (or have not) read a group message; pass
// nextSeq back until isFinished.
class NEROVA_API V2KEVGroupMessageReadMemberList {
 public:
  V2KEVGroupMessageReadMemberList();
  V2KEVGroupMessageReadMemberList(const V2KEVGroupMessageReadMemberList& other);
  V2KEVGroupMessageReadMemberList& operator=(const V2KEVGroupMessageReadMemberList& other);
  virtual ~V2KEVGroupMessageReadMemberList();

  uint64_t nextSeq;
  bool isFinished;
  NQV2KEVGroupMemberInfoVector members;
};

extern template class NQV2KEVVector<V2KEVMessageSearchResultItem>;

#endif  // NEROVA_V2KEV_MESSAGE_QUERY_H_
