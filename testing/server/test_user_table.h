// TestUserTable: the accounts of the test service's world, keyed by user ID
// and found by D2 ticket (how the service knows who sent a packet) or by
// tiny ID. Add makes an account with fresh tickets and a tiny ID of its own;
// Put stores a given one.
//
// Entries are immutable values behind shared pointers, replaced whole, so a
// request keeps the account it was decoded with. Thread-safe: every method
// may be called from any thread.
#ifndef NEROVA_TESTING_SERVER_TEST_USER_TABLE_H_
#define NEROVA_TESTING_SERVER_TEST_USER_TABLE_H_

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <random>
#include <string>
#include <vector>

#include "testing/server/test_user.h"

namespace nerova::testing {

class TestUserTable {
 public:
  TestUserTable();
  TestUserTable(const TestUserTable&) = delete;
  TestUserTable& operator=(const TestUserTable&) = delete;

  // A new account of |sdk_app_id| with random A2, D2 and D2 key, a tiny ID
  // above 9999 that no other account holds, and encrypt type 1; it replaces
  // an account of the same user ID.
  TestUser Add(uint32_t sdk_app_id, const std::string& user_id, const std::string& user_sig);
  // Stores |user| as it is, replacing an account of the same user ID.
  void Put(TestUser user);
  // Removes the account; false when there was none.
  bool Remove(const std::string& user_id);

  // Null when no account matches (an empty D2 matches none).
  std::shared_ptr<const TestUser> FindByUserId(const std::string& user_id) const;
  std::shared_ptr<const TestUser> FindByD2(const std::string& d2) const;
  std::shared_ptr<const TestUser> FindByTinyId(uint64_t tiny_id) const;
  std::vector<TestUser> All() const;

  // Random bytes from the table's generator (tickets, keys, back-signatures).
  std::string RandomBytes(size_t n);

 private:
  mutable std::mutex mutex_;
  std::map<std::string, std::shared_ptr<const TestUser>> users_;  // guarded by mutex_
  std::mt19937_64 random_;                                         // guarded by mutex_
};

}  // namespace nerova::testing

#endif  // NEROVA_TESTING_SERVER_TEST_USER_TABLE_H_
