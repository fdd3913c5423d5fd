// The conversation values; a conversation owns a copy of its last message.
#include "nerova/V2KEVConversation.h"

// A new entry has sequence 0 and type V2KEV_AT_ME until the code that fills it sets both.
V2KEVGroupAtInfo::V2KEVGroupAtInfo() : seq(0), atType(V2KEV_AT_ME) {}
V2KEVGroupAtInfo::V2KEVGroupAtInfo(const V2KEVGroupAtInfo& other) = default;
V2KEVGroupAtInfo& V2KEVGroupAtInfo::operator=(const V2KEVGroupAtInfo& other) = default;
V2KEVGroupAtInfo::~V2KEVGroupAtInfo() = default;

// The null lastMessage matters: the destructor deletes that pointer, and both copy operations test
// it to see whether there is a message to copy.
V2KEVConversation::V2KEVConversation()
    : type(V2KEV_C2C),
      unreadCount(0),
      recvOpt(V2KEV_RECEIVE_MESSAGE),
      lastMessage(nullptr),
      draftTimestamp(0),
      isPinned(false),
      orderKey(0),
      c2cReadTimestamp(0),
      groupReadSequence(0) {}

// Written out because a default copy would share the lastMessage pointer, and both destructors
// would then delete the same message. A member added to the class must also be added here and in
// operator=, or copies will silently lack its value.
V2KEVConversation::V2KEVConversation(const V2KEVConversation& other)
    : type(other.type),
      conversationID(other.conversationID),
      userID(other.userID),
      groupID(other.groupID),
      groupType(other.groupType),
      showName(other.showName),
      faceUrl(other.faceUrl),
      unreadCount(other.unreadCount),
      recvOpt(other.recvOpt),
      lastMessage(other.lastMessage ? new V2KEVMessage(*other.lastMessage) : nullptr),
      groupAtInfolist(other.groupAtInfolist),
      draftText(other.draftText),
      draftTimestamp(other.draftTimestamp),
      isPinned(other.isPinned),
      orderKey(other.orderKey),
      markList(other.markList),
      customData(other.customData),
      conversationGroupList(other.conversationGroupList),
      c2cReadTimestamp(other.c2cReadTimestamp),
      groupReadSequence(other.groupReadSequence) {}

V2KEVConversation& V2KEVConversation::operator=(const V2KEVConversation& other) {
  // Self-assignment would change nothing, so it skips the message copy and the rest.
  if (this == &other) return *this;
  // The new message is built before the old one is freed.
  V2KEVMessage* message = other.lastMessage ? new V2KEVMessage(*other.lastMessage) : nullptr;
  // Should copying the message throw, this line is not reached and the conversation keeps all its
  // old values. When the source has no message, the old one is still freed and the pointer becomes
  // null.
  delete lastMessage;
  lastMessage = message;
  // From here on lastMessage belongs to this object, so the destructor frees it even if one of the
  // assignments below throws.
  type = other.type;
  conversationID = other.conversationID;
  userID = other.userID;
  groupID = other.groupID;
  groupType = other.groupType;
  showName = other.showName;
  faceUrl = other.faceUrl;
  unreadCount = other.unreadCount;
  recvOpt = other.recvOpt;
  groupAtInfolist = other.groupAtInfolist;
  draftText = other.draftText;
  draftTimestamp = other.draftTimestamp;
  isPinned = other.isPinned;
  orderKey = other.orderKey;
  markList = other.markList;
  customData = other.customData;
  conversationGroupList = other.conversationGroupList;
  c2cReadTimestamp = other.c2cReadTimestamp;
  groupReadSequence = other.groupReadSequence;
  return *this;
}

// The pointer must be null or come from new, since the conversation deletes it here; code that
// stores a message in the field hands over its ownership.
V2KEVConversation::~V2KEVConversation() { delete lastMessage; }

// A new filter starts as V2KEV_UNKNOWN, whereas a new conversation starts as V2KEV_C2C, so code
// that wants one type must set it.
V2KEVConversationListFilter::V2KEVConversationListFilter()
    : type(V2KEV_UNKNOWN), markType(0), hasUnreadCount(false), hasGroupAtInfo(false) {}
V2KEVConversationListFilter::V2KEVConversationListFilter(const V2KEVConversationListFilter& other) = default;
V2KEVConversationListFilter& V2KEVConversationListFilter::operator=(const V2KEVConversationListFilter& other) =
    default;
V2KEVConversationListFilter::~V2KEVConversationListFilter() = default;

// A new result counts as unfinished, so the code that fills in the last page must set isFinished
// itself.
V2KEVConversationResult::V2KEVConversationResult() : nextSeq(0), isFinished(false) {}
V2KEVConversationResult::V2KEVConversationResult(const V2KEVConversationResult& other) = default;
V2KEVConversationResult& V2KEVConversationResult::operator=(const V2KEVConversationResult& other) = default;
V2KEVConversationResult::~V2KEVConversationResult() = default;

// The code starts at 0, so an untouched result looks the same as one whose code was set to 0.
V2KEVConversationOperationResult::V2KEVConversationOperationResult() : resultCode(0) {}
V2KEVConversationOperationResult::V2KEVConversationOperationResult(const V2KEVConversationOperationResult& other) =
    default;
V2KEVConversationOperationResult& V2KEVConversationOperationResult::operator=(
    const V2KEVConversationOperationResult& other) = default;
V2KEVConversationOperationResult::~V2KEVConversationOperationResult() = default;
