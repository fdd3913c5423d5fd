// LoginModule: the engine's view of the login module: it queues logins and
// logouts, keeps the session online and reports to its LoginObserver (the
// engine). The product's is LoginModuleAdapter over Login; tests may give
// the engine another through EngineModuleFactory.
//
// Logic thread only, except GetLoginStatus, which any thread may call.
// Owned by the engine.
#ifndef NEROVA_CORE_ENGINE_MODULE_LOGIN_MODULE_H_
#define NEROVA_CORE_ENGINE_MODULE_LOGIN_MODULE_H_

#include <cstdint>
#include <string>

#include "core/engine/module/module_callbacks.h"

class LoginObserver;

class LoginModule {
 public:
  // Login status numbers.
  static constexpr uint32_t kStatusLogined = 1;
  static constexpr uint32_t kStatusLogining = 2;
  static constexpr uint32_t kStatusUnLogined = 3;
  static constexpr uint32_t kStatusLogouting = 4;

  virtual ~LoginModule() = default;

  // Not owned; null detaches.
  virtual void SetObserver(LoginObserver* observer) = 0;
  virtual void Init() = 0;
  // Every waiting or running request is answered; the status becomes 3.
  virtual void Uninit() = 0;
  // Any thread.
  virtual uint32_t GetLoginStatus() const = 0;
  // The logged-in user's ID; empty when nobody is logged in.
  virtual std::string GetLoginUserID() const = 0;
  // Each callback runs exactly once.
  virtual void AddLoginRequest(const std::string& user_id, const std::string& user_sig, ResultCallback callback) = 0;
  virtual void AddLogoutRequest(ResultCallback callback) = 0;
};

#endif  // NEROVA_CORE_ENGINE_MODULE_LOGIN_MODULE_H_
