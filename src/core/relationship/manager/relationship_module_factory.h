// RelationshipModuleFactory: the engine module factory of a process that
// links the relationship library: the engine's relationship module is the
// RelationshipManager; every other module comes from the factory it wraps
// (the engine's default stand-ins when none is given), so the factories of
// the libraries above chain.
//
//   EngineModuleFactory::SetForProcess(std::make_unique<RelationshipModuleFactory>(
//       std::make_unique<ConversationModuleFactory>()));
//
// Used once, on the thread that builds the engine.
#ifndef NEROVA_CORE_RELATIONSHIP_MANAGER_RELATIONSHIP_MODULE_FACTORY_H_
#define NEROVA_CORE_RELATIONSHIP_MANAGER_RELATIONSHIP_MODULE_FACTORY_H_

#include <memory>

#include "core/engine/module/engine_module_factory.h"

class RelationshipModuleFactory : public EngineModuleFactory {
 public:
  // |next| makes every module but the relationship module; null: the
  // defaults.
  explicit RelationshipModuleFactory(std::unique_ptr<EngineModuleFactory> next = nullptr);
  ~RelationshipModuleFactory() override;

  std::unique_ptr<LoginModule> CreateLogin() override;
  std::unique_ptr<RelationshipModule> CreateRelationship() override;
  std::unique_ptr<GroupModule> CreateGroup() override;
  std::unique_ptr<ConversationModule> CreateConversation() override;
  std::unique_ptr<MessageModule> CreateMessage() override;
  std::unique_ptr<OfflinePushModule> CreateOfflinePush() override;
  std::unique_ptr<SignalingModule> CreateSignaling() override;
  std::unique_ptr<MiscModule> CreateMisc() override;
  std::unique_ptr<SessionServices> CreateSessionServices() override;

 private:
  std::unique_ptr<EngineModuleFactory> next_;
};

#endif  // NEROVA_CORE_RELATIONSHIP_MANAGER_RELATIONSHIP_MODULE_FACTORY_H_
