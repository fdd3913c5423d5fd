/*
 * Wraps the stock module factory so that the message module it makes is also remembered in a
 * process-wide pointer; the engine owns the module, so Current is good while the engine keeps it.
 */
#include "tests/message_send/message_center_access.h"

#include <memory>

#include "core/message/road/message_module_factory.h"

namespace {

MessageCenter* g_center = nullptr;

class RecordingFactory : public MessageModuleFactory {
 public:
  std::unique_ptr<MessageModule> CreateMessage() override {
    std::unique_ptr<MessageModule> module = MessageModuleFactory::CreateMessage();
    g_center = static_cast<MessageCenter*>(module.get());
    return module;
  }
};

}  // namespace

void MessageCenterAccess::Install() { EngineModuleFactory::SetForProcess(std::make_unique<RecordingFactory>()); }

MessageCenter* MessageCenterAccess::Current() { return g_center; }
