// SignalingModule: the engine's view of the signaling module: its wiring
// (the signaling and message parts of the observer proxy, the message
// provider it sends invitations through), its login step and its stop at
// logout and shutdown.
//
// The bodies here are the stand-in the engine runs while no signaling
// module is installed (EngineModuleFactory). Logic thread only; owned by the
// engine.
#ifndef NEROVA_CORE_ENGINE_MODULE_SIGNALING_MODULE_H_
#define NEROVA_CORE_ENGINE_MODULE_SIGNALING_MODULE_H_

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/engine/module/module_callbacks.h"
#include "core/engine/observer/im_message_observer.h"
#include "core/engine/observer/im_signaling_observer.h"
#include "core/model/message/message.h"
#include "core/model/message_push/message_offline_push_info.h"
#include "core/model/signaling/signaling_info.h"

class MessageProvider;

class SignalingModule {
 public:
  virtual ~SignalingModule() = default;

  virtual void SetSignalingObserver(std::weak_ptr<im::IMSignalingObserver> /*observer*/) {}
  virtual void SetMessageObserver(std::weak_ptr<im::IMMessageObserver> /*observer*/) {}
  // Not owned; null detaches.
  virtual void SetMessageProvider(MessageProvider* /*provider*/) {}
  virtual void OnLogin() {}
  virtual void Uninit() {}

  // ---- App operations (the facade's; the stand-ins answer 7012) ----
  // The invite ID is made by the engine and comes first.
  virtual void Invite(const std::string& invite_id, const std::string& invitee, const std::string& data,
                      int32_t timeout, bool online_user_only, const im::MessageOfflinePushInfo& push_info,
                      ModuleCallback<> callback);
  virtual void InviteInGroup(const std::string& invite_id, const std::string& group_id,
                             const std::vector<std::string>& invitee_list, const std::string& data,
                             bool online_user_only, int32_t timeout, ModuleCallback<> callback);
  virtual void Cancel(const std::string& invite_id, const std::string& data, ModuleCallback<> callback);
  virtual void Accept(const std::string& invite_id, const std::string& data, ModuleCallback<> callback);
  virtual void Reject(const std::string& invite_id, const std::string& data, ModuleCallback<> callback);
  virtual void AddInvitedSignaling(const im::SignalingInfo& info, ModuleCallback<> callback);
  virtual void ModifyInvitation(const std::string& invite_id, const std::string& data, ModuleCallback<> callback);
  // The signaling record |message| carries; an empty record for any other
  // message. Reads nothing but the message: safe on any thread.
  virtual im::SignalingInfo GetSignalingInfo(const im::Message* message) const;
};

#endif  // NEROVA_CORE_ENGINE_MODULE_SIGNALING_MODULE_H_
