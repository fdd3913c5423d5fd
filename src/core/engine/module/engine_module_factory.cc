/*
 * Keeps one process-wide factory behind a mutex and builds the engine's modules from it.
 * ForProcess creates the default factory on first use unless SetForProcess has installed another,
 * and the Create methods then return a new object on each call, owned by the caller. Installation
 * has to come before the engine is built, since modules already made are not replaced.
 */
#include "core/engine/module/engine_module_factory.h"

#include <mutex>
#include <utility>

#include "core/engine/misc/misc_logic.h"
#include "core/engine/module/login_module_adapter.h"
#include "core/engine/push/offline_push_manager.h"
#include "core/engine/signaling/signaling_manager.h"

namespace {

std::mutex& FactoryMutex() {
  static std::mutex mutex;
  return mutex;
}

// To be touched only with FactoryMutex held. Null means nothing is installed yet.
std::unique_ptr<EngineModuleFactory>& InstalledFactory() {
  static std::unique_ptr<EngineModuleFactory> factory;
  return factory;
}

}  // namespace

EngineModuleFactory* EngineModuleFactory::ForProcess() {
  std::lock_guard<std::mutex> lock(FactoryMutex());
  std::unique_ptr<EngineModuleFactory>& factory = InstalledFactory();
  if (!factory) factory = std::make_unique<EngineModuleFactory>();
  // The lock ends here, so the returned pointer is valid only until the next SetForProcess.
  return factory.get();
}

void EngineModuleFactory::SetForProcess(std::unique_ptr<EngineModuleFactory> factory) {
  std::lock_guard<std::mutex> lock(FactoryMutex());
  // The old factory is destroyed under the lock, so its destructor must not call ForProcess or
  // SetForProcess. Null brings the default back at the next ForProcess.
  InstalledFactory() = std::move(factory);
}

std::unique_ptr<LoginModule> EngineModuleFactory::CreateLogin() { return std::make_unique<LoginModuleAdapter>(); }

std::unique_ptr<RelationshipModule> EngineModuleFactory::CreateRelationship() {
  return std::make_unique<RelationshipModule>();
}

std::unique_ptr<GroupModule> EngineModuleFactory::CreateGroup() { return std::make_unique<GroupModule>(); }

std::unique_ptr<ConversationModule> EngineModuleFactory::CreateConversation() {
  return std::make_unique<ConversationModule>();
}

std::unique_ptr<MessageModule> EngineModuleFactory::CreateMessage() { return std::make_unique<MessageModule>(); }

std::unique_ptr<OfflinePushModule> EngineModuleFactory::CreateOfflinePush() {
  return std::make_unique<OfflinePushManager>();
}

std::unique_ptr<SignalingModule> EngineModuleFactory::CreateSignaling() {
  return std::make_unique<SignalingManager>();
}

std::unique_ptr<MiscModule> EngineModuleFactory::CreateMisc() { return std::make_unique<MiscLogic>(); }

std::unique_ptr<SessionServices> EngineModuleFactory::CreateSessionServices() {
  return std::make_unique<SessionServices>();
}
