// ConversationModuleFactory: the engine module factory of a process that
// links the conversation library: the engine's conversation module is the
// ConversationManager; every other module comes from the factory it wraps
// (the message library's factory when none is given), so the layers chain.
//
//   ConversationModuleFactory::Install();  // before im::IMEngine::GetInstance()
//
// Used once, on the thread that builds the engine.
#ifndef NEROVA_CORE_CONVERSATION_MANAGER_CONVERSATION_MODULE_FACTORY_H_
#define NEROVA_CORE_CONVERSATION_MANAGER_CONVERSATION_MODULE_FACTORY_H_

#include <memory>

#include "core/engine/module/engine_module_factory.h"

class ConversationModuleFactory : public EngineModuleFactory {
 public:
  // |next| makes every module but the conversation module; null: the
  // message library's factory.
  explicit ConversationModuleFactory(std::unique_ptr<EngineModuleFactory> next = nullptr);
  ~ConversationModuleFactory() override;

  static void Install();

  std::unique_ptr<LoginModule> CreateLogin() override { return next_->CreateLogin(); }
  std::unique_ptr<RelationshipModule> CreateRelationship() override { return next_->CreateRelationship(); }
  std::unique_ptr<GroupModule> CreateGroup() override { return next_->CreateGroup(); }
  std::unique_ptr<ConversationModule> CreateConversation() override;
  std::unique_ptr<MessageModule> CreateMessage() override { return next_->CreateMessage(); }
  std::unique_ptr<OfflinePushModule> CreateOfflinePush() override { return next_->CreateOfflinePush(); }
  std::unique_ptr<SignalingModule> CreateSignaling() override { return next_->CreateSignaling(); }
  std::unique_ptr<MiscModule> CreateMisc() override { return next_->CreateMisc(); }
  std::unique_ptr<SessionServices> CreateSessionServices() override { return next_->CreateSessionServices(); }

 private:
  std::unique_ptr<EngineModuleFactory> next_;
};

#endif  // NEROVA_CORE_CONVERSATION_MANAGER_CONVERSATION_MODULE_FACTORY_H_
