// V2KEVMessage owns its elements and shares the engine's message read-only
// with its copies (MessageRecord). A copy also shares the bytes its source's
// strings borrow from that record, which it then holds as well.
#include "nerova/V2KEVMessage.h"

#include <memory>
#include <utility>

#include "api/cpp/values/kev_string_borrow.h"
#include "api/cpp/values/message_record.h"
#include "core/engine/im_engine.h"
#include "core/model/message/message.h"
#include "nerova/V2KEVGroup.h"

const char* const kNerova_MesssageAtALL = "__kNerova_MesssageAtALL__";

namespace {

// A new element of the kind that |elem| names, copied from it.
V2KEVElem* CopyElement(const V2KEVElem& elem) {
  // The casts below rest on the tag alone: outside the group tips case, an elemType that does not
  // match the object's real class is undefined behaviour.
  switch (elem.elemType) {
    case V2KEV_ELEM_TYPE_TEXT: return new V2KEVTextElem(static_cast<const V2KEVTextElem&>(elem));
    case V2KEV_ELEM_TYPE_CUSTOM: return new V2KEVCustomElem(static_cast<const V2KEVCustomElem&>(elem));
    case V2KEV_ELEM_TYPE_IMAGE: return new V2KEVImageElem(static_cast<const V2KEVImageElem&>(elem));
    case V2KEV_ELEM_TYPE_SOUND: return new V2KEVSoundElem(static_cast<const V2KEVSoundElem&>(elem));
    case V2KEV_ELEM_TYPE_VIDEO: return new V2KEVVideoElem(static_cast<const V2KEVVideoElem&>(elem));
    case V2KEV_ELEM_TYPE_FILE: return new V2KEVFileElem(static_cast<const V2KEVFileElem&>(elem));
    case V2KEV_ELEM_TYPE_LOCATION: return new V2KEVLocationElem(static_cast<const V2KEVLocationElem&>(elem));
    case V2KEV_ELEM_TYPE_FACE: return new V2KEVFaceElem(static_cast<const V2KEVFaceElem&>(elem));
    case V2KEV_ELEM_TYPE_MERGER: return new V2KEVMergerElem(static_cast<const V2KEVMergerElem&>(elem));
    case V2KEV_ELEM_TYPE_GROUP_TIPS: {
      // An app may have built a bare element of this kind by hand.
      const auto* tips = dynamic_cast<const V2KEVGroupTipsElem*>(&elem);
      // The cast gives null for a bare V2KEVElem tagged as group tips; reading tips fields from it
      // would run past the object, so an empty tips element takes its place.
      return tips != nullptr ? new V2KEVGroupTipsElem(*tips) : new V2KEVGroupTipsElem();
    }
    default: {
      // Unknown kinds: only what the base knows survives. The base pointer
      // is not shared, since only the owning kinds set it.
      auto* copy = new V2KEVElem();
      copy->elemType = elem.elemType;
      return copy;
    }
  }
}

}  // namespace

// A new message counts as successfully sent and as the user's own. With no record attached, IsRead
// and IsPeerRead both get past their status tests, find no record and return false.
V2KEVMessage::V2KEVMessage()
    : timestamp(0),
      seq(0),
      random(0),
      status(V2KEV_MSG_STATUS_SEND_SUCC),
      supportMessageExtension(false),
      isSelf(true),
      needReadReceipt(false),
      isBroadcastMessage(false),
      priority(2),
      localCustomInt(0),
      isExcludedFromUnreadCount(false),
      isExcludedFromLastMessage(false),
      isExcludedFromContentModeration(false),
      hasRiskContent(false) {}

// The base is default-constructed, not copied, so obj_ptr is set by CopyFrom, which takes a
// reference for it.
V2KEVMessage::V2KEVMessage(const V2KEVMessage& other) : V2KEVBaseObject() { CopyFrom(other); }

V2KEVMessage& V2KEVMessage::operator=(const V2KEVMessage& other) {
  if (this == &other) return *this;
  // Must come before CopyFrom, which overwrites obj_ptr and appends to elemList: without it the
  // old record's reference would leak and the old elements would stay in front of the new. The
  // self test above matters because Release would destroy the source.
  Release();
  CopyFrom(other);
  return *this;
}

V2KEVMessage::~V2KEVMessage() { Release(); }

// Leaves an empty list and a null obj_ptr, so the message can be filled again or released twice.
void V2KEVMessage::Release() {
  for (size_t i = 0; i < elemList.Size(); ++i) delete elemList[i];
  elemList.Clear();
  MessageRecord::Unref(static_cast<MessageRecord*>(obj_ptr));
  obj_ptr = nullptr;
}

// The result is borrowed: no reference is taken, so it is valid only while some value holds the
// record.
MessageRecord* KeptMessageRecord(const V2KEVMessage& message) { return static_cast<MessageRecord*>(message.obj_ptr); }

const im::Message* MessageRecordOf(const V2KEVMessage& message) {
  const MessageRecord* record = KeptMessageRecord(message);
  return record ? &record->message() : nullptr;
}

MessageRecord* KeepMessageRecord(V2KEVMessage* message, std::shared_ptr<const im::Message> record) {
  // The parameter keeps its engine message alive even if the old record held the same one, so the
  // old reference can be dropped first. The returned pointer is again borrowed.
  MessageRecord::Unref(KeptMessageRecord(*message));
  message->obj_ptr = MessageRecord::Make(std::move(record));
  return KeptMessageRecord(*message);
}

void V2KEVMessage::CopyFrom(const V2KEVMessage& other) {
  // This value holds |other|'s record too, so it may read the same bytes.
  obj_ptr = other.obj_ptr ? KeptMessageRecord(other)->Ref() : nullptr;
  KEVStringBorrow::CopySharing(&msgID, other.msgID);
  timestamp = other.timestamp;
  KEVStringBorrow::CopySharing(&sender, other.sender);
  KEVStringBorrow::CopySharing(&nickName, other.nickName);
  KEVStringBorrow::CopySharing(&friendRemark, other.friendRemark);
  KEVStringBorrow::CopySharing(&nameCard, other.nameCard);
  KEVStringBorrow::CopySharing(&faceURL, other.faceURL);
  KEVStringBorrow::CopySharing(&groupID, other.groupID);
  KEVStringBorrow::CopySharing(&userID, other.userID);
  seq = other.seq;
  random = other.random;
  status = other.status;
  supportMessageExtension = other.supportMessageExtension;
  isSelf = other.isSelf;
  needReadReceipt = other.needReadReceipt;
  isBroadcastMessage = other.isBroadcastMessage;
  priority = other.priority;
  groupAtUserList = other.groupAtUserList;
  localCustomData = other.localCustomData;
  localCustomInt = other.localCustomInt;
  cloudCustomData = other.cloudCustomData;
  isExcludedFromUnreadCount = other.isExcludedFromUnreadCount;
  isExcludedFromLastMessage = other.isExcludedFromLastMessage;
  isExcludedFromContentModeration = other.isExcludedFromContentModeration;
  hasRiskContent = other.hasRiskContent;
  offlinePushInfo = other.offlinePushInfo;
  revokerInfo = other.revokerInfo;
  KEVStringBorrow::CopySharing(&revokeReason, other.revokeReason);
  // Null entries are skipped, so the copy can be shorter: a list of text, null, face becomes text,
  // face. Elements are appended, which relies on an empty elemList at entry.
  for (size_t i = 0; i < other.elemList.Size(); ++i) {
    if (other.elemList[i] != nullptr) elemList.PushBack(CopyElement(*other.elemList[i]));
  }
}

bool V2KEVMessage::IsRead() const {
  // A message still being sent or imported locally is read without asking the engine. A failed
  // send is not in this test and goes on to the record, while IsPeerRead answers false for it at
  // once.
  if (status == V2KEV_MSG_STATUS_SENDING || status == V2KEV_MSG_STATUS_LOCAL_IMPORTED) return true;
  MessageRecord* record = KeptMessageRecord(*this);
  if (record == nullptr) return false;
  if (record->self_read()) return true;
  // The engine answers from its read marks in memory, under its own lock.
  if (!im::IMEngine::GetInstance()->IsMessageSelfRead(record->message().GetMessageKey())) return false;
  // Only a true answer is remembered, so an unread message asks the engine again on the next call.
  // The mark sits in the shared record, so copies that hold it see it too.
  record->MarkSelfRead();
  return true;
}

bool V2KEVMessage::IsPeerRead() const {
  if (status == V2KEV_MSG_STATUS_SENDING || status == V2KEV_MSG_STATUS_SEND_FAIL ||
      status == V2KEV_MSG_STATUS_LOCAL_IMPORTED) {
    return false;
  }
  MessageRecord* record = KeptMessageRecord(*this);
  if (record == nullptr) return false;
  // A remembered mark skips the engine, but the status tests above come first: a message whose
  // status is one of those three reads as false even when its record is marked.
  if (record->peer_read()) return true;
  if (!im::IMEngine::GetInstance()->IsMessagePeerRead(record->message().GetMessageKey())) return false;
  record->MarkPeerRead();
  return true;
}
