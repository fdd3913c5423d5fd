/*
 * Plugs ConversationManager into the engine's module chain: Install registers a factory built
 * without a next one, so the constructor falls back to the message library's factory, which then
 * makes the modules this class only forwards.
 */
#include "core/conversation/manager/conversation_module_factory.h"

#include <utility>

#include "core/conversation/manager/conversation_manager.h"
#include "core/message/road/message_module_factory.h"

ConversationModuleFactory::ConversationModuleFactory(std::unique_ptr<EngineModuleFactory> next)
    : next_(next != nullptr ? std::move(next) : std::make_unique<MessageModuleFactory>()) {}

ConversationModuleFactory::~ConversationModuleFactory() = default;

void ConversationModuleFactory::Install() {
  EngineModuleFactory::SetForProcess(std::make_unique<ConversationModuleFactory>());
}

std::unique_ptr<ConversationModule> ConversationModuleFactory::CreateConversation() {
  return std::make_unique<ConversationManager>();
}
