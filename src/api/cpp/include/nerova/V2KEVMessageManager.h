// V2KEVMessageManager: builds messages for the app (from V2KEVManager::
// GetMessageManager). The factories run on the calling thread, call no engine
// operation and return the message by value; a rejected argument gives a
// default V2KEVMessage (no elements) and a log line at error level.
//
// Thread safety: the factories touch no shared state and may be called from
// any thread, also before V2KEVManager::InitSDK.
// Ownership: the manager belongs to the library; never delete it.
#ifndef NEROVA_V2KEV_MESSAGE_MANAGER_H_
#define NEROVA_V2KEV_MESSAGE_MANAGER_H_

#include <cstdint>

#include "nerova/V2KEVBuffer.h"
#include "nerova/V2KEVContainers.h"
#include "nerova/V2KEVMessage.h"
#include "nerova/V2KEVString.h"

class V2KEVMessageManager {
 public:
  virtual ~V2KEVMessageManager() = default;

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
};

#endif  // NEROVA_V2KEV_MESSAGE_MANAGER_H_
