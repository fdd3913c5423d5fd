/*
 * Maps a request number to fixed text in one switch, so unlisted numbers such as 0 are accepted.
 */
#include "core/engine/login/login_request_type.h"

std::string LoginRequestTypeToString(uint32_t type) {
  switch (type) {
    case kLoginRequestLogin:
      return "Login";
    case kLoginRequestLogout:
      return "Logout";
    case kLoginRequestReOnline:
      return "ReOnline";
    default:
      return "Unknown";
  }
}
