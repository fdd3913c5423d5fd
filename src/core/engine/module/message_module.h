// MessageModule: the engine's view of the message center: its wiring, its
// start at login and stop at logout, the C2C, group and revoke
// synchronisation steps after login, and what the message provider forwards
// to it.
//
// The bodies here are the stand-in the engine runs while no message center
// is installed (EngineModuleFactory): the steps answer success with nothing
// synchronised, the reads answer empty, and sending or modifying a message
// fails with 7012. Logic thread only; owned by the engine.
#ifndef NEROVA_CORE_ENGINE_MODULE_MESSAGE_MODULE_H_
#define NEROVA_CORE_ENGINE_MODULE_MESSAGE_MODULE_H_

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/engine/module/group_revoke_record.h"
#include "core/engine/observer/im_message_observer.h"
#include "core/engine/provider/message_provider.h"
#include "core/engine/record/c2c_unread_info.h"
#include "platform/base/callback.h"

class BriefGroupInfoProvider;
class BriefGroupMemberInfoProvider;
class BriefUserInfoProvider;
class ConversationProvider;

using C2CUnreadInfoCallback = base::OnceCallback<void(int32_t code, const std::string& message,
                                                      const std::vector<C2CUnreadInfo>& infos)>;

class MessageModule {
 public:
  virtual ~MessageModule() = default;

  virtual void SetMessageObserver(std::weak_ptr<im::IMMessageObserver> /*observer*/) {}
  // Not owned; null detaches.
  virtual void SetBriefUserInfoProvider(BriefUserInfoProvider* /*provider*/) {}
  virtual void SetBriefGroupInfoProvider(BriefGroupInfoProvider* /*provider*/) {}
  virtual void SetBriefGroupMemberInfoProvider(BriefGroupMemberInfoProvider* /*provider*/) {}
  virtual void SetConversationProvider(ConversationProvider* /*provider*/) {}
  virtual void Init() {}
  virtual void Uninit() {}

  // The full C2C synchronisation; its answer carries the C2C unread records.
  virtual void SynchronizeC2CMessage(C2CUnreadInfoCallback callback);
  // Fetches up to |count| missed messages of the group.
  virtual void SynchronizeGroupMessage(const std::string& /*group_id*/, uint32_t /*count*/,
                                       uint32_t /*time_period*/) {}
  virtual void SynchronizeGroupRevokeMessage(const std::vector<GroupRevokeRecord>& /*records*/) {}

  virtual void SendMessage(std::unique_ptr<im::Message> message, OwnedMessageCallback callback);
  virtual void ModifyMessage(std::unique_ptr<im::Message> message, OwnedMessageCallback callback);
  virtual void GetC2CLastMessage(const std::string& user_id, SharedMessageCallback callback);
  virtual void GetGroupLastMessage(const std::string& group_id, SharedMessageCallback callback);
  virtual void GetLocalMessageList(const std::vector<im::MessageKey>& keys, LocalMessageListCallback callback);
};

#endif  // NEROVA_CORE_ENGINE_MODULE_MESSAGE_MODULE_H_
