// LoginModuleAdapter: the product's login module: Login (ticket exchange,
// online, heartbeat, re-online, logout, kick-out) seen through the engine's
// LoginModule interface. It owns the Login and forwards every call.
//
// Logic thread only, except GetLoginStatus. Owned by the engine.
#ifndef NEROVA_CORE_ENGINE_MODULE_LOGIN_MODULE_ADAPTER_H_
#define NEROVA_CORE_ENGINE_MODULE_LOGIN_MODULE_ADAPTER_H_

#include <memory>
#include <string>

#include "core/engine/login/login.h"
#include "core/engine/module/login_module.h"

class LoginModuleAdapter : public LoginModule {
 public:
  // |login| null: a Login over the process-wide long connection and database.
  explicit LoginModuleAdapter(std::unique_ptr<Login> login = nullptr);
  ~LoginModuleAdapter() override;

  void SetObserver(LoginObserver* observer) override { login_->SetObserver(observer); }
  void Init() override { login_->Init(); }
  void Uninit() override { login_->Uninit(); }
  uint32_t GetLoginStatus() const override { return login_->GetLoginStatus(); }
  std::string GetLoginUserID() const override { return login_->GetLoginUserID(); }
  void AddLoginRequest(const std::string& user_id, const std::string& user_sig, ResultCallback callback) override {
    login_->AddLoginRequest(user_id, user_sig, std::move(callback));
  }
  void AddLogoutRequest(ResultCallback callback) override { login_->AddLogoutRequest(std::move(callback)); }

 private:
  const std::unique_ptr<Login> login_;
};

#endif  // NEROVA_CORE_ENGINE_MODULE_LOGIN_MODULE_ADAPTER_H_
