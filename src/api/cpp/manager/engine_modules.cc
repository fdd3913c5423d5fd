#include "api/cpp/manager/engine_modules.h"

#include <memory>
#include <mutex>

#include "core/conversation/manager/conversation_module_factory.h"
#include "core/engine/module/engine_module_factory.h"
#include "core/group/manager/group_module_factory.h"
#include "core/relationship/manager/relationship_module_factory.h"

namespace v2kev {

void InstallEngineModules() {
  static std::once_flag once;
  std::call_once(once, [] {
    // The group factory wraps the relationship one, which wraps the
    // conversation one (which chains the message library's).
    EngineModuleFactory::SetForProcess(std::make_unique<GroupModuleFactory>(
        std::make_unique<RelationshipModuleFactory>(std::make_unique<ConversationModuleFactory>())));
  });
}

namespace {

// Runs while the library is loaded, before the app's own code can reach the
// engine. Nothing in the library reaches the engine from a static
// initialiser, so the order among the library's initialisers does not
// matter.
[[maybe_unused]] const bool kInstalledAtLoad = (InstallEngineModules(), true);

}  // namespace

}  // namespace v2kev
