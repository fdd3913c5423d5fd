// ConversationModule: the engine's view of the conversation module: its
// wiring, its start at login and stop at logout, the conversation-list,
// unread and mark steps of the synchronisation after login, and what the
// conversation provider forwards to it.
//
// The bodies here are the stand-in the engine runs while no conversation
// module is installed (EngineModuleFactory): the steps answer success with
// nothing synchronised, the queries answer empty. Logic thread only; owned by
// the engine.
#ifndef NEROVA_CORE_ENGINE_MODULE_CONVERSATION_MODULE_H_
#define NEROVA_CORE_ENGINE_MODULE_CONVERSATION_MODULE_H_

#include <cstdint>
#include <memory>
#include <vector>

#include "core/engine/module/module_callbacks.h"
#include "core/engine/observer/im_conversation_observer.h"
#include "core/engine/provider/conversation_provider.h"
#include "core/engine/record/c2c_unread_info.h"
#include "core/engine/record/group_unread_info.h"

class BriefGroupInfoProvider;
class BriefUserInfoProvider;
class MessageProvider;

class ConversationModule {
 public:
  virtual ~ConversationModule() = default;

  virtual void SetConversationObserver(std::weak_ptr<im::IMConversationObserver> /*observer*/) {}
  // Not owned; null detaches.
  virtual void SetBriefUserInfoProvider(BriefUserInfoProvider* /*provider*/) {}
  virtual void SetBriefGroupInfoProvider(BriefGroupInfoProvider* /*provider*/) {}
  virtual void SetMessageProvider(MessageProvider* /*provider*/) {}
  virtual void Init() {}
  virtual void Uninit() {}

  virtual void SynchronizeConversationList(ResultCallback callback);
  virtual void GetConversationInfo(const im::ConversationKey& key, uint32_t flags, ConversationCallback callback);
  virtual void GetConversationInfoList(const std::vector<im::ConversationKey>& keys, uint32_t flags,
                                       ConversationListCallback callback);
  virtual void ProcessGroupUnreadInfo(bool is_login_synchronization, const std::vector<GroupUnreadInfo>& infos,
                                      ResultCallback callback);
  virtual void ProcessC2CUnreadInfo(const std::vector<C2CUnreadInfo>& infos, ResultCallback callback);
  virtual void SynchronizeConversationMarkList() {}
};

#endif  // NEROVA_CORE_ENGINE_MODULE_CONVERSATION_MODULE_H_
