// The message values of the exported C++ interface: V2KEVMessage, its
// elements (V2KEVElem and one subclass per element kind; the group tips
// element, V2KEVGroupTipsElem, is in V2KEVGroup.h), the image entries of
// an image element and the offline push text, with their lists.
//
// Plain values with public fields: default construction gives the defaults
// noted below, copies are deep. A message that passed through the library
// keeps the engine's record in |obj_ptr| (read-only, shared by its copies,
// freed with the last), so data without a public field travels with it.
//
// Ownership: every pointer in V2KEVMessage::elemList belongs to the message;
// the app allocates elements with new, pushes them and never deletes them.
// Thread safety: one thread uses a value at a time.
#ifndef NEROVA_V2KEV_MESSAGE_H_
#define NEROVA_V2KEV_MESSAGE_H_

#include "nerova/V2KEVExport.h"

#include <cstdint>

#include "nerova/V2KEVBaseObject.h"
#include "nerova/V2KEVBuffer.h"
#include "nerova/V2KEVCallback.h"
#include "nerova/V2KEVContainers.h"
#include "nerova/V2KEVString.h"
#include "nerova/V2KEVUser.h"

// The same numbers as the engine's element types.
enum NEROVA_API V2KEVElemType : int32_t {
  V2KEV_ELEM_TYPE_NONE = 0,
  V2KEV_ELEM_TYPE_TEXT = 1,
  V2KEV_ELEM_TYPE_CUSTOM = 2,
  V2KEV_ELEM_TYPE_IMAGE = 3,
  V2KEV_ELEM_TYPE_SOUND = 4,
  V2KEV_ELEM_TYPE_VIDEO = 5,
  V2KEV_ELEM_TYPE_FILE = 6,
  V2KEV_ELEM_TYPE_LOCATION = 7,
  V2KEV_ELEM_TYPE_FACE = 8,
  V2KEV_ELEM_TYPE_GROUP_TIPS = 9,
  V2KEV_ELEM_TYPE_MERGER = 10,
};

enum NEROVA_API V2KEVMessageStatus : int32_t {
  V2KEV_MSG_STATUS_SENDING = 1,
  V2KEV_MSG_STATUS_SEND_SUCC = 2,
  V2KEV_MSG_STATUS_SEND_FAIL = 3,
  V2KEV_MSG_STATUS_HAS_DELETED = 4,
  V2KEV_MSG_STATUS_LOCAL_IMPORTED = 5,
  V2KEV_MSG_STATUS_LOCAL_REVOKED = 6,
};

// How the server ranks a group message when it must drop some.
enum NEROVA_API V2KEVMessagePriority : int32_t {
  V2KEV_PRIORITY_DEFAULT = 0,
  V2KEV_PRIORITY_HIGH = 1,
  V2KEV_PRIORITY_NORMAL = 2,
  V2KEV_PRIORITY_LOW = 3,
  V2KEV_PRIORITY_LOWEST = 4,
};

// The entry of groupAtUserList that mentions every member.
extern NEROVA_API const char* const kNerova_MesssageAtALL;

class V2KEVMessage;
using NQV2KEVMessageVector = NQV2KEVVector<V2KEVMessage>;

class NEROVA_API V2KEVElem : public V2KEVBaseObject {
 public:
  V2KEVElem();
  V2KEVElem(const V2KEVElem& other);
  V2KEVElem& operator=(const V2KEVElem& other);
  ~V2KEVElem() override;

  int32_t elemType;
};

using NQPV2KEVElemVector = NQV2KEVVector<V2KEVElem*>;
using NQV2KEVElemTypeVector = NQV2KEVVector<V2KEVElemType>;

class NEROVA_API V2KEVTextElem : public V2KEVElem {
 public:
  V2KEVTextElem();
  V2KEVTextElem(const V2KEVTextElem& other);
  V2KEVTextElem& operator=(const V2KEVTextElem& other);
  ~V2KEVTextElem() override;

  V2KEVString text;
};

class NEROVA_API V2KEVCustomElem : public V2KEVElem {
 public:
  V2KEVCustomElem();
  V2KEVCustomElem(const V2KEVCustomElem& other);
  V2KEVCustomElem& operator=(const V2KEVCustomElem& other);
  ~V2KEVCustomElem() override;

  V2KEVBuffer data;
  V2KEVString desc;
  V2KEVString extension;
};

class NEROVA_API V2KEVImage {
 public:
  V2KEVImage();
  V2KEVImage(const V2KEVImage& other);
  V2KEVImage& operator=(const V2KEVImage& other);
  virtual ~V2KEVImage();

  // Downloads this size of the image (by |url|) to |path|. Runs also with
  // a null callback, whose reports are then dropped. Progress in bytes
  // (OnDownloadProgress) and the result reach |callback| on the main queue.
  void DownloadImage(const V2KEVString& path, V2KEVDownloadCallback* callback);

  V2KEVString uuid;
  // 1 origin image, 2 thumbnail, 4 large image.
  int32_t type;
  uint32_t size;
  uint32_t width;
  uint32_t height;
  V2KEVString url;
};

using NQV2KEVImageVector = NQV2KEVVector<V2KEVImage>;

class NEROVA_API V2KEVImageElem : public V2KEVElem {
 public:
  V2KEVImageElem();
  V2KEVImageElem(const V2KEVImageElem& other);
  V2KEVImageElem& operator=(const V2KEVImageElem& other);
  ~V2KEVImageElem() override;

  V2KEVString path;
  NQV2KEVImageVector imageList;
};

// Sound, video, file and merger elements keep the engine's element in
// |obj_ptr| once they passed through the library (owned, cloned on copy); a
// received text element keeps its message's record there (shared with its
// copies), since its text may read the record's bytes.
//
// Their operations below do nothing with a null callback. The URL getters
// answer at once on the calling thread; every other operation answers on the
// main queue, except its own argument errors (6017, at once). None changes
// the element.
class NEROVA_API V2KEVSoundElem : public V2KEVElem {
 public:
  V2KEVSoundElem();
  V2KEVSoundElem(const V2KEVSoundElem& other);
  V2KEVSoundElem& operator=(const V2KEVSoundElem& other);
  ~V2KEVSoundElem() override;

  // The first download URL: 6017 "obj_ptr is null" for an element that never
  // passed through the library, "url size is 0" when it has no URL yet.
  void GetUrl(V2KEVValueCallback<V2KEVString>* callback);
  // Downloads the sound to |path|; progress in bytes.
  void DownloadSound(const V2KEVString& path, V2KEVDownloadCallback* callback);
  // The sound's text in |language| (may be empty); 6017 "sound url is
  // empty" when it has no URL.
  void ConvertVoiceToText(const V2KEVString& language, V2KEVValueCallback<V2KEVString>* callback);

  V2KEVString path;
  V2KEVString uuid;
  int32_t dataSize;
  uint32_t duration;
};

class NEROVA_API V2KEVVideoElem : public V2KEVElem {
 public:
  V2KEVVideoElem();
  V2KEVVideoElem(const V2KEVVideoElem& other);
  V2KEVVideoElem& operator=(const V2KEVVideoElem& other);
  ~V2KEVVideoElem() override;

  // The first video or snapshot URL: 6017 "obj_ptr is empty" for an
  // element that never passed through the library, "urls size is 0" when
  // there is none.
  void GetVideoUrl(V2KEVValueCallback<V2KEVString>* callback);
  void GetSnapshotUrl(V2KEVValueCallback<V2KEVString>* callback);
  // Download to |path|; 6017 "obj_ptr is empty" as above; progress in bytes.
  void DownloadVideo(const V2KEVString& path, V2KEVDownloadCallback* callback);
  void DownloadSnapshot(const V2KEVString& path, V2KEVDownloadCallback* callback);

  V2KEVString videoPath;
  V2KEVString snapshotPath;
  V2KEVString videoUUID;
  int32_t videoSize;
  V2KEVString videoType;
  uint32_t duration;
  V2KEVString snapshotUUID;
  int32_t snapshotSize;
  uint32_t snapshotWidth;
  uint32_t snapshotHeight;
};

class NEROVA_API V2KEVFileElem : public V2KEVElem {
 public:
  V2KEVFileElem();
  V2KEVFileElem(const V2KEVFileElem& other);
  V2KEVFileElem& operator=(const V2KEVFileElem& other);
  ~V2KEVFileElem() override;

  // The first file URL: 6017 "obj_ptr is empty" or "url size is 0".
  void GetUrl(V2KEVValueCallback<V2KEVString>* callback);
  // Download to |path|; 6017 "obj_ptr is empty"; progress in bytes.
  void DownloadFile(const V2KEVString& path, V2KEVDownloadCallback* callback);

  V2KEVString path;
  V2KEVString uuid;
  V2KEVString filename;
  int32_t fileSize;
};

class NEROVA_API V2KEVLocationElem : public V2KEVElem {
 public:
  V2KEVLocationElem();
  V2KEVLocationElem(const V2KEVLocationElem& other);
  V2KEVLocationElem& operator=(const V2KEVLocationElem& other);
  ~V2KEVLocationElem() override;

  V2KEVString desc;
  double longitude;
  double latitude;
};

class NEROVA_API V2KEVFaceElem : public V2KEVElem {
 public:
  V2KEVFaceElem();
  V2KEVFaceElem(const V2KEVFaceElem& other);
  V2KEVFaceElem& operator=(const V2KEVFaceElem& other);
  ~V2KEVFaceElem() override;

  int32_t index;
  V2KEVBuffer data;
};

class NEROVA_API V2KEVMergerElem : public V2KEVElem {
 public:
  V2KEVMergerElem();
  V2KEVMergerElem(const V2KEVMergerElem& other);
  V2KEVMergerElem& operator=(const V2KEVMergerElem& other);
  ~V2KEVMergerElem() override;

  // The merged messages, in their order: from the element itself when it
  // holds them (a message built by CreateMergerMessage), else from the
  // server. 6017 "obj_ptr is empty" for an element that never passed
  // through the library.
  void DownloadMergerMessage(V2KEVValueCallback<NQV2KEVMessageVector>* callback);

  bool layersOverLimit;
  V2KEVString title;
  NQV2KEVStringVector abstractList;
};

class NEROVA_API V2KEVOfflinePushInfo {
 public:
  V2KEVOfflinePushInfo()
      : disablePush(false), iOSPushType(0), ignoreIOSBadge(false), AndroidVIVOClassification(1) {}
  V2KEVOfflinePushInfo(const V2KEVOfflinePushInfo& other);
  V2KEVOfflinePushInfo& operator=(const V2KEVOfflinePushInfo& other);
  virtual ~V2KEVOfflinePushInfo();

  V2KEVString title;
  V2KEVString desc;
  V2KEVString ext;
  bool disablePush;
  int32_t iOSPushType;
  bool ignoreIOSBadge;
  V2KEVString iOSSound;
  V2KEVString AndroidSound;
  V2KEVString AndroidOPPOChannelID;
  V2KEVString AndroidFCMChannelID;
  V2KEVString AndroidXiaoMiChannelID;
  int32_t AndroidVIVOClassification;
  V2KEVString AndroidVIVOCategory;
  V2KEVString AndroidHuaWeiCategory;
};

// A receive option with its quiet window (all 0 or empty by default).
class NEROVA_API V2KEVReceiveMessageOptInfo {
 public:
  V2KEVReceiveMessageOptInfo();
  V2KEVReceiveMessageOptInfo(const V2KEVReceiveMessageOptInfo& other);
  V2KEVReceiveMessageOptInfo& operator=(const V2KEVReceiveMessageOptInfo& other);
  virtual ~V2KEVReceiveMessageOptInfo();

  V2KEVString userID;
  // 0 receive, 1 do not receive, 2 receive without offline push.
  int32_t receiveOpt;
  int32_t startHour;
  int32_t startMinute;
  int32_t startSecond;
  uint32_t startTimeStamp;
  uint32_t duration;
};

using NQV2KEVReceiveMessageOptInfoVector = NQV2KEVVector<V2KEVReceiveMessageOptInfo>;

class NEROVA_API V2KEVMessage : public V2KEVBaseObject {
 public:
  // status 2, priority 2, isSelf true, no elements, no engine record.
  V2KEVMessage();
  // Deep: builds a new element of the same kind for each element (a bare
  // V2KEVElem for an unknown kind); the read-only engine record is shared.
  V2KEVMessage(const V2KEVMessage& other);
  V2KEVMessage& operator=(const V2KEVMessage& other);
  // Deletes every element and lets go of the engine record.
  ~V2KEVMessage() override;

  V2KEVString msgID;
  // Seconds: the server time, else the client time.
  int64_t timestamp;
  V2KEVString sender;
  V2KEVString nickName;
  V2KEVString friendRemark;
  V2KEVString nameCard;
  V2KEVString faceURL;
  V2KEVString groupID;
  V2KEVString userID;
  uint64_t seq;
  uint64_t random;
  // V2KEVMessageStatus.
  int32_t status;
  bool supportMessageExtension;
  bool isSelf;
  bool needReadReceipt;
  bool isBroadcastMessage;
  // 1 high, 2 normal, 3 low, 4 lowest.
  int32_t priority;
  NQV2KEVStringVector groupAtUserList;
  NQPV2KEVElemVector elemList;
  V2KEVBuffer localCustomData;
  int32_t localCustomInt;
  V2KEVBuffer cloudCustomData;
  bool isExcludedFromUnreadCount;
  bool isExcludedFromLastMessage;
  bool isExcludedFromContentModeration;
  bool hasRiskContent;
  V2KEVOfflinePushInfo offlinePushInfo;
  // Who revoked it (empty unless it was revoked) and why.
  V2KEVUserFullInfo revokerInfo;
  V2KEVString revokeReason;

  // Whether the login user has read the message: true while it is being
  // sent or when it was imported locally; false for a message that never
  // passed through the library; otherwise the library's read marks, asked
  // on the calling thread and kept with the message once they say read.
  bool IsRead() const;
  // Whether the peer has read it: false while it is being sent, when its
  // send failed, when it was imported locally and for a message that never
  // passed through the library; otherwise asked and kept as IsRead is.
  bool IsPeerRead() const;

 private:
  void CopyFrom(const V2KEVMessage& other);
  void Release();
};

// A read receipt. A one-to-one receipt fills msgID (empty when it covers the
// whole conversation), userID, isPeerRead and timestamp; a group receipt
// fills msgID, groupID, readCount and unreadCount.
class NEROVA_API V2KEVMessageReceipt {
 public:
  V2KEVMessageReceipt();
  V2KEVMessageReceipt(const V2KEVMessageReceipt& other);
  V2KEVMessageReceipt& operator=(const V2KEVMessageReceipt& other);
  virtual ~V2KEVMessageReceipt();

  V2KEVString msgID;
  V2KEVString userID;
  bool isPeerRead;
  int64_t timestamp;
  V2KEVString groupID;
  int32_t readCount;
  int32_t unreadCount;
};

using NQV2KEVMessageReceiptVector = NQV2KEVVector<V2KEVMessageReceipt>;

class NEROVA_API V2KEVMessageExtension {
 public:
  V2KEVMessageExtension();
  V2KEVMessageExtension(const V2KEVMessageExtension& other);
  V2KEVMessageExtension& operator=(const V2KEVMessageExtension& other);
  virtual ~V2KEVMessageExtension();

  V2KEVString extensionKey;
  V2KEVString extensionValue;
};

using NQV2KEVMessageExtensionVector = NQV2KEVVector<V2KEVMessageExtension>;

// The outcome for one extension key: a failure of that key alone comes here,
// inside a successful answer.
class NEROVA_API V2KEVMessageExtensionResult {
 public:
  V2KEVMessageExtensionResult();
  V2KEVMessageExtensionResult(const V2KEVMessageExtensionResult& other);
  V2KEVMessageExtensionResult& operator=(const V2KEVMessageExtensionResult& other);
  virtual ~V2KEVMessageExtensionResult();

  int32_t resultCode;
  V2KEVString resultInfo;
  V2KEVMessageExtension extension;
};

using NQV2KEVMessageExtensionResultVector = NQV2KEVVector<V2KEVMessageExtensionResult>;

class NEROVA_API V2KEVMessageReaction {
 public:
  V2KEVMessageReaction();
  V2KEVMessageReaction(const V2KEVMessageReaction& other);
  V2KEVMessageReaction& operator=(const V2KEVMessageReaction& other);
  virtual ~V2KEVMessageReaction();

  V2KEVString reactionID;
  uint32_t totalUserCount;
  // Some of the users who reacted, not all of them.
  NQV2KEVUserInfoVector partialUserList;
};

using NQV2KEVMessageReactionVector = NQV2KEVVector<V2KEVMessageReaction>;

// The reactions of one message, with the outcome of fetching them.
class NEROVA_API V2KEVMessageReactionResult {
 public:
  V2KEVMessageReactionResult();
  V2KEVMessageReactionResult(const V2KEVMessageReactionResult& other);
  V2KEVMessageReactionResult& operator=(const V2KEVMessageReactionResult& other);
  virtual ~V2KEVMessageReactionResult();

  int32_t resultCode;
  V2KEVString resultInfo;
  V2KEVString msgID;
  NQV2KEVMessageReactionVector reactionList;
};

using NQV2KEVMessageReactionResultVector = NQV2KEVVector<V2KEVMessageReactionResult>;

// One page of the users who chose a reaction; pass nextSeq back until
// isFinished (true by default).
class NEROVA_API V2KEVMessageReactionUserResult {
 public:
  V2KEVMessageReactionUserResult();
  V2KEVMessageReactionUserResult(const V2KEVMessageReactionUserResult& other);
  V2KEVMessageReactionUserResult& operator=(const V2KEVMessageReactionUserResult& other);
  virtual ~V2KEVMessageReactionUserResult();

  NQV2KEVUserInfoVector userInfoList;
  uint32_t nextSeq;
  bool isFinished;
};

// The reactions of one message after a change.
class NEROVA_API V2KEVMessageReactionChangeInfo {
 public:
  V2KEVMessageReactionChangeInfo();
  V2KEVMessageReactionChangeInfo(const V2KEVMessageReactionChangeInfo& other);
  V2KEVMessageReactionChangeInfo& operator=(const V2KEVMessageReactionChangeInfo& other);
  virtual ~V2KEVMessageReactionChangeInfo();

  V2KEVString msgID;
  NQV2KEVMessageReactionVector reactionList;
};

using NQV2KEVMessageReactionChangeInfoVector = NQV2KEVVector<V2KEVMessageReactionChangeInfo>;

extern template class NQV2KEVVector<V2KEVElem*>;
extern template class NQV2KEVVector<V2KEVElemType>;
extern template class NQV2KEVVector<V2KEVImage>;
extern template class NQV2KEVVector<V2KEVMessage>;
extern template class NQV2KEVVector<V2KEVReceiveMessageOptInfo>;
extern template class NQV2KEVVector<V2KEVMessageExtensionResult>;
extern template class NQV2KEVVector<V2KEVMessageReactionResult>;
extern template class NQV2KEVVector<V2KEVMessageReceipt>;
extern template class NQV2KEVVector<V2KEVMessageExtension>;
extern template class NQV2KEVVector<V2KEVMessageReaction>;
extern template class NQV2KEVVector<V2KEVMessageReactionChangeInfo>;

#endif  // NEROVA_V2KEV_MESSAGE_H_
