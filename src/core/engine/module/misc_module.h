// MiscModule: the engine's view of the module of the remaining message
// features (relay, translation, speech to text): its login step and its stop
// at logout and shutdown.
//
// The bodies here are the stand-in the engine runs while no such module is
// installed (EngineModuleFactory). Logic thread only; owned by the engine.
#ifndef NEROVA_CORE_ENGINE_MODULE_MISC_MODULE_H_
#define NEROVA_CORE_ENGINE_MODULE_MISC_MODULE_H_

#include <cstdint>
#include <string>

#include "core/engine/module/module_callbacks.h"

class MiscModule {
 public:
  virtual ~MiscModule() = default;

  virtual void OnLogin() {}
  virtual void Uninit() {}

  // ---- App operations (the facade's; the stand-ins answer 7012) ----
  virtual void SendHalvoCustomData(const std::string& data, ModuleCallback<const std::string&> callback);
};

#endif  // NEROVA_CORE_ENGINE_MODULE_MISC_MODULE_H_
