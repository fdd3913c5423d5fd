// MessageModuleFactory: the engine module factory of a process that links
// the messaging library: the engine's message module is the MessageCenter;
// every other module comes from the factory it wraps (the engine's default
// stand-ins when none is given), so libraries above can chain theirs.
//
//   MessageModuleFactory::Install();  // before im::IMEngine::GetInstance()
//
// Used once, on the thread that builds the engine.
#ifndef NEROVA_CORE_MESSAGE_ROAD_MESSAGE_MODULE_FACTORY_H_
#define NEROVA_CORE_MESSAGE_ROAD_MESSAGE_MODULE_FACTORY_H_

#include <memory>

#include "core/engine/module/engine_module_factory.h"

class MessageModuleFactory : public EngineModuleFactory {
 public:
  // |next| makes every module but the message module; null: the defaults.
  explicit MessageModuleFactory(std::unique_ptr<EngineModuleFactory> next = nullptr);
  ~MessageModuleFactory() override;

  // Installs a MessageModuleFactory for the process's engine.
  static void Install();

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

#endif  // NEROVA_CORE_MESSAGE_ROAD_MESSAGE_MODULE_FACTORY_H_
