/*
 * Builds a new MessageCenter for the engine's message module and forwards each other creation call
 * to the wrapped factory, whose overrides thus take effect through a chain.
 */
#include "core/message/road/message_module_factory.h"

#include <utility>

#include "core/message/road/message_center.h"

// A null argument is replaced by a plain EngineModuleFactory, so next_ is set from construction on
// and the Create methods use it without a check.
MessageModuleFactory::MessageModuleFactory(std::unique_ptr<EngineModuleFactory> next)
    : next_(next ? std::move(next) : std::make_unique<EngineModuleFactory>()) {}

MessageModuleFactory::~MessageModuleFactory() = default;

// Wraps no other factory; a chain has to be built through the constructor instead.
void MessageModuleFactory::Install() { EngineModuleFactory::SetForProcess(std::make_unique<MessageModuleFactory>()); }

std::unique_ptr<LoginModule> MessageModuleFactory::CreateLogin() { return next_->CreateLogin(); }
std::unique_ptr<RelationshipModule> MessageModuleFactory::CreateRelationship() { return next_->CreateRelationship(); }
std::unique_ptr<GroupModule> MessageModuleFactory::CreateGroup() { return next_->CreateGroup(); }
std::unique_ptr<ConversationModule> MessageModuleFactory::CreateConversation() { return next_->CreateConversation(); }
// Does not ask next_: a wrapped factory's own CreateMessage is not called from here.
std::unique_ptr<MessageModule> MessageModuleFactory::CreateMessage() { return std::make_unique<MessageCenter>(); }
std::unique_ptr<OfflinePushModule> MessageModuleFactory::CreateOfflinePush() { return next_->CreateOfflinePush(); }
std::unique_ptr<SignalingModule> MessageModuleFactory::CreateSignaling() { return next_->CreateSignaling(); }
std::unique_ptr<MiscModule> MessageModuleFactory::CreateMisc() { return next_->CreateMisc(); }
std::unique_ptr<SessionServices> MessageModuleFactory::CreateSessionServices() {
  return next_->CreateSessionServices();
}
