// LoginObserver: how the login module (Login) tells its owner, the engine,
// what became of the account's session. The engine implements it and hands
// itself to Login at construction; Login holds a plain pointer and never
// owns it.
//
// Every call comes on the logic thread ("im_logic_thread"), after the
// request's own callback has run (for a login) or before it (for a logout),
// never from inside a network callback of another request.
#ifndef NEROVA_CORE_ENGINE_LOGIN_LOGIN_OBSERVER_H_
#define NEROVA_CORE_ENGINE_LOGIN_LOGIN_OBSERVER_H_

#include <cstdint>
#include <string>

class LoginObserver {
 public:
  virtual ~LoginObserver() = default;

  // The server forced the user offline (its kick-out push, or a session the
  // server no longer keeps); OnLogout has been called just before.
  // |kick_offline_type| and |platform| are the push's fields (0 when the
  // push did not carry them, or when the session was lost without a push).
  virtual void OnKickout(uint32_t kick_offline_type, uint32_t platform) = 0;
  // A login has finished: both its server part and the opening of the
  // user's databases. |code| 0 is success. |same_user| is true when the user
  // who logged in was the one already logged in.
  virtual void OnLoginComplete(int32_t code, const std::string& message, bool same_user) = 0;
  // The user is logged out: a logout finished, the old user of a user switch
  // is gone, or a failed login ended the session that was running.
  virtual void OnLogout() = 0;
  // The session went online again after the network came back.
  virtual void OnReconnect() = 0;
};

#endif  // NEROVA_CORE_ENGINE_LOGIN_LOGIN_OBSERVER_H_
