// LoginModule: the engine's view of the login module: it queues logins and
// logouts, keeps the session online and reports to its LoginObserver (the
// engine). The product's is LoginModuleAdapter over Login; tests may give
// the engine another through EngineModuleFactory. The bodies here are a
// stand-in without a login: nobody is ever logged in and every request fails
// with 7012.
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
  virtual void SetObserver(LoginObserver* /*observer*/) {}
  virtual void Init() {}
  // Every waiting or running request is answered; the status becomes 3.
  virtual void Uninit() {}
  // Any thread.
  virtual uint32_t GetLoginStatus() const { return kStatusUnLogined; }
  // The logged-in user's ID; empty when nobody is logged in.
  virtual std::string GetLoginUserID() const { return std::string(); }
  // Each callback runs exactly once.
  virtual void AddLoginRequest(const std::string& user_id, const std::string& user_sig, ResultCallback callback);
  virtual void AddLogoutRequest(ResultCallback callback);
};

#endif  // NEROVA_CORE_ENGINE_MODULE_LOGIN_MODULE_H_
