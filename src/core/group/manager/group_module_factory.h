// GroupModuleFactory: the engine module factory of a process that links the
// group library: the engine's group module is the GroupManager; every other
// module comes from the factory it wraps (the engine's defaults when none is
// given), so the feature libraries chain their factories.
//
//   EngineModuleFactory::SetForProcess(
//       std::make_unique<GroupModuleFactory>(std::make_unique<ConversationModuleFactory>()));
//
// Used once, on the thread that builds the engine.
#ifndef NEROVA_CORE_GROUP_MANAGER_GROUP_MODULE_FACTORY_H_
#define NEROVA_CORE_GROUP_MANAGER_GROUP_MODULE_FACTORY_H_

#include <memory>

#include "core/engine/module/engine_module_factory.h"

class GroupModuleFactory : public EngineModuleFactory {
 public:
  // |next| makes every module but the group module; null: the defaults.
  explicit GroupModuleFactory(std::unique_ptr<EngineModuleFactory> next = nullptr);
  ~GroupModuleFactory() override;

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

#endif  // NEROVA_CORE_GROUP_MANAGER_GROUP_MODULE_FACTORY_H_
