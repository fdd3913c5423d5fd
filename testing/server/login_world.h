// LoginWorld: the servers a client logs in to, in one object: the test
// service (SSO and HTTP sides), its login side (LoginService, with a key
// pair of its own whose public half the client is given), the
// ID-conversion directory (IDService), and what a session reaches for
// around its login: the data reports (ReportHandler) and the
// sensitive-word list (SensitiveWordService, empty until SetList). AddUser
// makes an account that can log in and whose IDs convert.
// nerova-testserver runs one; a test may run one in its own process.
//
//   LoginWorld world;
//   ASSERT_TRUE(world.Start());
//   world.AddUser("alice", "alice-sig");
//   ... point a client at 127.0.0.1:world.sso_port() with the server public
//   key world.public_key_hex() and the app ID world.sdk_app_id() ...
//
// Every method may be called from any thread; the handlers run on the
// service's thread. Stop (also run by the destructor) closes every
// connection before the login side and the directory go away.
#ifndef NEROVA_TESTING_SERVER_LOGIN_WORLD_H_
#define NEROVA_TESTING_SERVER_LOGIN_WORLD_H_

#include <cstdint>
#include <string>

#include "testing/server/id_service.h"
#include "testing/server/login_service.h"
#include "testing/server/report_handler.h"
#include "testing/server/sensitive_word_service.h"
#include "testing/server/test_service.h"
#include "testing/server/test_user.h"

namespace nerova::testing {

class LoginWorld {
 public:
  LoginWorld();
  LoginWorld(const LoginWorld&) = delete;
  LoginWorld& operator=(const LoginWorld&) = delete;
  ~LoginWorld();

  // False when a port cannot be bound.
  bool Start();
  void Stop();

  // An account of the service's app that the ticket exchange accepts with
  // |user_sig| and the ID commands know; replaces one of the same user ID.
  TestUser AddUser(const std::string& user_id, const std::string& user_sig);

  uint16_t sso_port() const { return service_.sso_port(); }
  uint32_t sdk_app_id() const { return service_.user().sdk_app_id; }
  std::string public_key_hex() const { return login_.public_key_hex(); }

  TestService& service() { return service_; }
  LoginService& login() { return login_; }
  IDService& ids() { return ids_; }
  ReportHandler& reports() { return reports_; }
  SensitiveWordService& words() { return words_; }

 private:
  TestService service_;
  LoginService login_;
  IDService ids_;
  ReportHandler reports_;
  SensitiveWordService words_;
};

}  // namespace nerova::testing

#endif  // NEROVA_TESTING_SERVER_LOGIN_WORLD_H_
