// EngineModuleFactory: where the engine gets its modules. The engine library
// sits below the feature libraries (messages, conversations, relationships,
// groups), so it knows them only through the narrow module interfaces of this
// folder; a higher layer that links them installs a factory that makes the
// real ones (SetForProcess), before the first im::IMEngine::GetInstance.
// Every module it does not make is the interface's own stand-in; the
// signaling, offline-push and misc modules are the engine's own and made
// here (SignalingManager, OfflinePushManager, MiscLogic).
//
// Tests derive from it to hand the engine recording modules.
//
// Called once, on the thread that builds the engine; the modules it returns
// are then owned by the engine and used on the logic thread.
#ifndef NEROVA_CORE_ENGINE_MODULE_ENGINE_MODULE_FACTORY_H_
#define NEROVA_CORE_ENGINE_MODULE_ENGINE_MODULE_FACTORY_H_

#include <memory>

#include "core/engine/module/conversation_module.h"
#include "core/engine/module/group_module.h"
#include "core/engine/module/login_module.h"
#include "core/engine/module/message_module.h"
#include "core/engine/module/misc_module.h"
#include "core/engine/module/offline_push_module.h"
#include "core/engine/module/relationship_module.h"
#include "core/engine/module/session_services.h"
#include "core/engine/module/signaling_module.h"

class EngineModuleFactory {
 public:
  EngineModuleFactory() = default;
  EngineModuleFactory(const EngineModuleFactory&) = delete;
  EngineModuleFactory& operator=(const EngineModuleFactory&) = delete;
  virtual ~EngineModuleFactory() = default;

  // The factory of the process-wide engine: the installed one, else the
  // default (this class). Never null.
  static EngineModuleFactory* ForProcess();
  // Takes effect for an engine built afterwards; engines use their factory
  // only while they are built. Not while ForProcess's pointer is in use.
  static void SetForProcess(std::unique_ptr<EngineModuleFactory> factory);

  // The login module over the ticket exchange.
  virtual std::unique_ptr<LoginModule> CreateLogin();
  virtual std::unique_ptr<RelationshipModule> CreateRelationship();
  virtual std::unique_ptr<GroupModule> CreateGroup();
  virtual std::unique_ptr<ConversationModule> CreateConversation();
  virtual std::unique_ptr<MessageModule> CreateMessage();
  virtual std::unique_ptr<OfflinePushModule> CreateOfflinePush();
  virtual std::unique_ptr<SignalingModule> CreateSignaling();
  virtual std::unique_ptr<MiscModule> CreateMisc();
  virtual std::unique_ptr<SessionServices> CreateSessionServices();
};

#endif  // NEROVA_CORE_ENGINE_MODULE_ENGINE_MODULE_FACTORY_H_
