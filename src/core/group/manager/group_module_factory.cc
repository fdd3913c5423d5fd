/*
 * Passes each Create call on to the wrapped factory, except the one for the group module, which it
 * answers with a new GroupManager.
 */
#include "core/group/manager/group_module_factory.h"

#include <utility>

#include "core/group/manager/group_manager.h"

// next is tested before it is moved from, and the fallback is built only when it is null. next_ is
// thus set for the object's whole life, and the Create methods use it without a check.
GroupModuleFactory::GroupModuleFactory(std::unique_ptr<EngineModuleFactory> next)
    : next_(next ? std::move(next) : std::make_unique<EngineModuleFactory>()) {}

GroupModuleFactory::~GroupModuleFactory() = default;

std::unique_ptr<LoginModule> GroupModuleFactory::CreateLogin() { return next_->CreateLogin(); }
std::unique_ptr<RelationshipModule> GroupModuleFactory::CreateRelationship() { return next_->CreateRelationship(); }
// The wrapped factory is not asked, so in a chain of factories the outermost one of this class
// supplies the group module.
std::unique_ptr<GroupModule> GroupModuleFactory::CreateGroup() { return std::make_unique<GroupManager>(); }
std::unique_ptr<ConversationModule> GroupModuleFactory::CreateConversation() { return next_->CreateConversation(); }
std::unique_ptr<MessageModule> GroupModuleFactory::CreateMessage() { return next_->CreateMessage(); }
std::unique_ptr<OfflinePushModule> GroupModuleFactory::CreateOfflinePush() { return next_->CreateOfflinePush(); }
std::unique_ptr<SignalingModule> GroupModuleFactory::CreateSignaling() { return next_->CreateSignaling(); }
std::unique_ptr<MiscModule> GroupModuleFactory::CreateMisc() { return next_->CreateMisc(); }
std::unique_ptr<SessionServices> GroupModuleFactory::CreateSessionServices() { return next_->CreateSessionServices(); }
