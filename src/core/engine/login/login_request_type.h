// LoginRequestType: what a LoginRequest asks of the login module, and its
// text in the request log lines.
#ifndef NEROVA_CORE_ENGINE_LOGIN_LOGIN_REQUEST_TYPE_H_
#define NEROVA_CORE_ENGINE_LOGIN_LOGIN_REQUEST_TYPE_H_

#include <cstdint>
#include <string>

enum LoginRequestType : uint32_t {
  kLoginRequestLogin = 1,
  kLoginRequestLogout = 2,
  kLoginRequestReOnline = 3,
};

// "Login", "Logout", "ReOnline"; "Unknown" for any other value.
std::string LoginRequestTypeToString(uint32_t type);

#endif  // NEROVA_CORE_ENGINE_LOGIN_LOGIN_REQUEST_TYPE_H_
