// OfflinePushModule: the engine's view of the offline-push module: started
// at engine initialisation and stopped at shutdown (not at logout), and the
// app's token, configuration and background/foreground operations.
//
// The bodies here are the stand-in the engine runs while no offline-push
// module is installed (EngineModuleFactory): Init and Uninit do nothing and
// every operation fails with 7012, so no app hears success for work that
// was not done. Logic thread only; owned by the engine.
#ifndef NEROVA_CORE_ENGINE_MODULE_OFFLINE_PUSH_MODULE_H_
#define NEROVA_CORE_ENGINE_MODULE_OFFLINE_PUSH_MODULE_H_

#include <cstdint>
#include <string>

#include "core/engine/module/module_callbacks.h"
#include "core/model/offline_push/enter_background_param.h"
#include "core/model/offline_push/enter_foreground_param.h"
#include "core/model/offline_push/offline_push_config.h"
#include "core/model/offline_push/offline_push_token.h"
#include "platform/base/callback.h"

using OfflinePushConfigCallback =
    base::OnceCallback<void(int32_t code, const std::string& message, const im::OfflinePushConfig& config)>;

class OfflinePushModule {
 public:
  virtual ~OfflinePushModule() = default;

  virtual void Init() {}
  virtual void Uninit() {}
  virtual void SetToken(const im::OfflinePushToken& token, ResultCallback callback);
  virtual void SetConfig(const im::OfflinePushConfig& config, ResultCallback callback);
  virtual void GetConfig(OfflinePushConfigCallback callback);
  virtual void EnterBackground(const im::EnterBackgroundParam& param, ResultCallback callback);
  virtual void EnterForeground(const im::EnterForegroundParam& param, ResultCallback callback);
};

#endif  // NEROVA_CORE_ENGINE_MODULE_OFFLINE_PUSH_MODULE_H_
