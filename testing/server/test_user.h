// TestUser: one account of the test service's world: the tiny id the server
// assigned and the tickets and key that the ticket exchange would hand out.
// A plain value; the service holds a copy.
#ifndef NEROVA_TESTING_SERVER_TEST_USER_H_
#define NEROVA_TESTING_SERVER_TEST_USER_H_

#include <cstdint>
#include <string>

namespace nerova::testing {

struct TestUser {
  uint32_t sdk_app_id = 0;
  std::string user_id;
  // The signature the ticket exchange checks (the app's credential).
  std::string user_sig;
  // Server-assigned numeric id; test users have ids above 9999.
  uint64_t tiny_id = 0;
  std::string a2;
  std::string d2;
  // 16 bytes: the key of encrypt types 1, 4, 5 and 6.
  std::string d2_key;
  // The encrypt type the ticket carries (requests other than the fixed
  // commands use it, and the service enciphers its pushes with it).
  uint32_t encrypt_type = 1;
};

}  // namespace nerova::testing

#endif  // NEROVA_TESTING_SERVER_TEST_USER_H_
