// V2KEVMessageManager: builds and sends messages for the app and keeps its
// advanced message listeners (from V2KEVManager::GetMessageManager).
//
// The factories run on the calling thread, call no engine operation and
// return the message by value; a rejected argument gives a default
// V2KEVMessage (no elements) and a log line at error level. SendMessage
// returns the new message's ID at once and reports progress and the result
// on the main queue, never inside the call.
//
// Thread safety: every method may be called from any thread; the factories
// also before V2KEVManager::InitSDK.
// Ownership: the manager belongs to the library; never delete it. Listeners
// and callbacks stay the app's.
#ifndef NEROVA_V2KEV_MESSAGE_MANAGER_H_
#define NEROVA_V2KEV_MESSAGE_MANAGER_H_

#include "nerova/V2KEVExport.h"

#include <cstdint>

#include "nerova/V2KEVBuffer.h"
#include "nerova/V2KEVCallback.h"
#include "nerova/V2KEVContainers.h"
#include "nerova/V2KEVListener.h"
#include "nerova/V2KEVMessage.h"
#include "nerova/V2KEVString.h"

class NEROVA_API V2KEVMessageManager {
 public:
  virtual ~V2KEVMessageManager() = default;

  // Adding a listener twice keeps one registration; removing one that was
  // never added does nothing. V2KEVManager::UnInitSDK removes every listener.
  virtual void AddAdvancedMsgListener(V2KEVAdvancedMsgListener* listener) = 0;
  virtual void RemoveAdvancedMsgListener(V2KEVAdvancedMsgListener* listener) = 0;

  // Texts stop at their first NUL; buffers keep all their bytes. Paths are
  // only tested for being empty; no file is opened here.
  virtual V2KEVMessage CreateTextMessage(const V2KEVString& text) = 0;
  // atUserList entries: user IDs, or kNerova_MesssageAtALL for everyone;
  // empty entries are skipped.
  virtual V2KEVMessage CreateTextAtMessage(const V2KEVString& text, const NQV2KEVStringVector& atUserList) = 0;
  virtual V2KEVMessage CreateCustomMessage(const V2KEVBuffer& data) = 0;
  virtual V2KEVMessage CreateCustomMessage(const V2KEVBuffer& data, const V2KEVString& description,
                                           const V2KEVString& extension) = 0;
  virtual V2KEVMessage CreateImageMessage(const V2KEVString& imagePath) = 0;
  // |duration| in seconds.
  virtual V2KEVMessage CreateSoundMessage(const V2KEVString& audioFilePath, uint32_t duration) = 0;
  virtual V2KEVMessage CreateVideoMessage(const V2KEVString& videoFilePath, const V2KEVString& type,
                                          uint32_t duration, const V2KEVString& snapshotPath) = 0;
  virtual V2KEVMessage CreateFileMessage(const V2KEVString& filePath, const V2KEVString& fileName) = 0;
  virtual V2KEVMessage CreateLocationMessage(const V2KEVString& desc, double longitude, double latitude) = 0;
  virtual V2KEVMessage CreateFaceMessage(uint32_t index, const V2KEVBuffer& data) = 0;
  // 1 to 300 sent messages (status 2), none a group tips message; at most 5
  // abstracts of at most 100 bytes each are kept; compatibleText is required.
  virtual V2KEVMessage CreateMergerMessage(const NQV2KEVMessageVector& messageList, const V2KEVString& title,
                                           const NQV2KEVStringVector& abstractList,
                                           const V2KEVString& compatibleText) = 0;
  // A copy of a sent message (status 2) that can be sent again.
  virtual V2KEVMessage CreateForwardMessage(const V2KEVMessage& message) = 0;
  // Restricts a group message without mentions to |receiverList|.
  virtual V2KEVMessage CreateTargetedGroupMessage(const V2KEVMessage& message,
                                                  const NQV2KEVStringVector& receiverList) = 0;
  // Replaces the message's mentions by |atUserList|.
  virtual V2KEVMessage CreateAtSignedGroupMessage(const V2KEVMessage& message,
                                                  const NQV2KEVStringVector& atUserList) = 0;

  // Sends |message| to |receiver| (one-to-one) or to the group |groupID|;
  // with both set, a group message reaches only |receiver| (unless the
  // message already names its receivers). |priority| counts for group
  // messages only; |onlineUserOnly| messages are not stored by anyone.
  //
  // Returns the new message's ID at once and writes the stamps into
  // |message| (sender, timestamp, random, nickName, faceURL, status
  // sending, msgID, and |offlinePushInfo|). Upload progress (percent)
  // and the result reach |callback| on the main queue; the sent message
  // arrives in OnSuccess, |message| itself keeps status sending.
  // At once, on the calling thread, with an empty ID: 6017 "receiver and
  // groupID must set one"; 6017 "targeted group message does not support
  // group @ message" for a group message with mentions aimed at |receiver|.
  virtual V2KEVString SendMessage(V2KEVMessage& message, const V2KEVString& receiver, const V2KEVString& groupID,
                                  V2KEVMessagePriority priority, bool onlineUserOnly,
                                  const V2KEVOfflinePushInfo& offlinePushInfo, V2KEVSendCallback* callback) = 0;
};

#endif  // NEROVA_V2KEV_MESSAGE_MANAGER_H_
