// V2KEVMessageManagerImpl: the message manager of the C++ interface: the
// message factories, the send, and the advanced listener registrations
// (forwarded to the engine observer while it exists, held by weak
// reference). Stateless otherwise: the factories work on their arguments
// only, on the calling thread; a send keeps no record of itself, its two
// engine callbacks hold only the app's callback identity. Any thread.
// Owned by V2KEVManagerImpl.
#ifndef NEROVA_API_CPP_MANAGER_V2KEV_MESSAGE_MANAGER_IMPL_H_
#define NEROVA_API_CPP_MANAGER_V2KEV_MESSAGE_MANAGER_IMPL_H_

#include <memory>

#include "nerova/V2KEVMessageManager.h"

class V2KEVEngineObserver;

class V2KEVMessageManagerImpl : public V2KEVMessageManager {
 public:
  explicit V2KEVMessageManagerImpl(const std::shared_ptr<V2KEVEngineObserver>& observer);
  ~V2KEVMessageManagerImpl() override;

  void AddAdvancedMsgListener(V2KEVAdvancedMsgListener* listener) override;
  void RemoveAdvancedMsgListener(V2KEVAdvancedMsgListener* listener) override;

  V2KEVMessage CreateTextMessage(const V2KEVString& text) override;
  V2KEVMessage CreateTextAtMessage(const V2KEVString& text, const NQV2KEVStringVector& atUserList) override;
  V2KEVMessage CreateCustomMessage(const V2KEVBuffer& data) override;
  V2KEVMessage CreateCustomMessage(const V2KEVBuffer& data, const V2KEVString& description,
                                   const V2KEVString& extension) override;
  V2KEVMessage CreateImageMessage(const V2KEVString& imagePath) override;
  V2KEVMessage CreateSoundMessage(const V2KEVString& audioFilePath, uint32_t duration) override;
  V2KEVMessage CreateVideoMessage(const V2KEVString& videoFilePath, const V2KEVString& type, uint32_t duration,
                                  const V2KEVString& snapshotPath) override;
  V2KEVMessage CreateFileMessage(const V2KEVString& filePath, const V2KEVString& fileName) override;
  V2KEVMessage CreateLocationMessage(const V2KEVString& desc, double longitude, double latitude) override;
  V2KEVMessage CreateFaceMessage(uint32_t index, const V2KEVBuffer& data) override;
  V2KEVMessage CreateMergerMessage(const NQV2KEVMessageVector& messageList, const V2KEVString& title,
                                   const NQV2KEVStringVector& abstractList,
                                   const V2KEVString& compatibleText) override;
  V2KEVMessage CreateForwardMessage(const V2KEVMessage& message) override;
  V2KEVMessage CreateTargetedGroupMessage(const V2KEVMessage& message,
                                          const NQV2KEVStringVector& receiverList) override;
  V2KEVMessage CreateAtSignedGroupMessage(const V2KEVMessage& message,
                                          const NQV2KEVStringVector& atUserList) override;
  V2KEVString SendMessage(V2KEVMessage& message, const V2KEVString& receiver, const V2KEVString& groupID,
                          V2KEVMessagePriority priority, bool onlineUserOnly,
                          const V2KEVOfflinePushInfo& offlinePushInfo, V2KEVSendCallback* callback) override;

 private:
  std::weak_ptr<V2KEVEngineObserver> observer_;
};

#endif  // NEROVA_API_CPP_MANAGER_V2KEV_MESSAGE_MANAGER_IMPL_H_
