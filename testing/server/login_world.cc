/*
 * Runs the test servers as one unit: the handlers all register on one service, and a new account
 * enters the login table first, because the ID directory needs its tiny ID.
 */
#include "testing/server/login_world.h"

namespace nerova::testing {

LoginWorld::LoginWorld() : login_(&service_), ids_(&service_), reports_(&service_), words_(&service_) {}

LoginWorld::~LoginWorld() { Stop(); }

bool LoginWorld::Start() { return service_.Start(); }

void LoginWorld::Stop() { service_.Stop(); }

TestUser LoginWorld::AddUser(const std::string& user_id, const std::string& user_sig) {
  TestUser user = login_.AddUser(user_id, user_sig);
  ids_.AddUser(user.user_id, user.tiny_id);
  return user;
}

}  // namespace nerova::testing
