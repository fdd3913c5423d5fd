/*
 * Forwards every Create call to the wrapped factory except CreateRelationship, which builds a
 * RelationshipManager itself without asking that factory. In a chain, a call passes from one
 * factory to the next until one of them makes the module itself.
 */
#include "core/relationship/manager/relationship_module_factory.h"

#include <utility>

#include "core/relationship/manager/relationship_manager.h"

// The pointer is tested before it is moved from, and a null one is replaced, so next_ is never
// null after construction. The Create methods rely on that and dereference it unchecked.
RelationshipModuleFactory::RelationshipModuleFactory(std::unique_ptr<EngineModuleFactory> next)
    : next_(next ? std::move(next) : std::make_unique<EngineModuleFactory>()) {}

RelationshipModuleFactory::~RelationshipModuleFactory() = default;

std::unique_ptr<LoginModule> RelationshipModuleFactory::CreateLogin() { return next_->CreateLogin(); }
std::unique_ptr<RelationshipModule> RelationshipModuleFactory::CreateRelationship() {
  return std::make_unique<RelationshipManager>();
}
std::unique_ptr<GroupModule> RelationshipModuleFactory::CreateGroup() { return next_->CreateGroup(); }
std::unique_ptr<ConversationModule> RelationshipModuleFactory::CreateConversation() {
  return next_->CreateConversation();
}
std::unique_ptr<MessageModule> RelationshipModuleFactory::CreateMessage() { return next_->CreateMessage(); }
std::unique_ptr<OfflinePushModule> RelationshipModuleFactory::CreateOfflinePush() {
  return next_->CreateOfflinePush();
}
std::unique_ptr<SignalingModule> RelationshipModuleFactory::CreateSignaling() { return next_->CreateSignaling(); }
std::unique_ptr<MiscModule> RelationshipModuleFactory::CreateMisc() { return next_->CreateMisc(); }
std::unique_ptr<SessionServices> RelationshipModuleFactory::CreateSessionServices() {
  return next_->CreateSessionServices();
}
