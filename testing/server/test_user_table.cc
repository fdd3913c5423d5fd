/*
 * Keeps the test accounts by user id, and makes up random tickets, keys and tiny ids for new ones.
 * One mutex guards both the map and the random generator. Entries are immutable and replaced
 * whole, so a pointer returned by a lookup stays valid and unchanged after a later Add, Put or
 * Remove.
 */
#include "testing/server/test_user_table.h"

#include <utility>

namespace nerova::testing {

TestUserTable::TestUserTable() {
  std::random_device seed;
  random_.seed((uint64_t{seed()} << 32) | seed());
}

std::string TestUserTable::RandomBytes(size_t n) {
  std::lock_guard<std::mutex> lock(mutex_);
  std::string out(n, '\0');
  for (char& c : out) c = static_cast<char>(random_() & 0xFF);
  return out;
}

TestUser TestUserTable::Add(uint32_t sdk_app_id, const std::string& user_id, const std::string& user_sig) {
  TestUser user;
  user.sdk_app_id = sdk_app_id;
  user.user_id = user_id;
  user.user_sig = user_sig;
  // RandomBytes locks mutex_ itself, so these calls must come before the lock below; std::mutex is
  // not recursive.
  user.a2 = RandomBytes(64);
  user.d2 = RandomBytes(32);
  user.d2_key = RandomBytes(16);
  user.encrypt_type = 1;
  std::lock_guard<std::mutex> lock(mutex_);
  for (;;) {
    // Yields 10000 to 1000009999, always above 9999.
    user.tiny_id = 10000 + random_() % 1000000000;
    bool taken = false;
    // The user's own old entry doesn't count as a clash, since it is about to be replaced.
    for (const auto& [id, other] : users_) taken = taken || (other->tiny_id == user.tiny_id && id != user_id);
    if (!taken) break;
  }
  users_[user_id] = std::make_shared<const TestUser>(user);
  return user;
}

void TestUserTable::Put(TestUser user) {
  std::lock_guard<std::mutex> lock(mutex_);
  // Copied first because the move below empties user.
  std::string key = user.user_id;
  users_[key] = std::make_shared<const TestUser>(std::move(user));
}

bool TestUserTable::Remove(const std::string& user_id) {
  std::lock_guard<std::mutex> lock(mutex_);
  return users_.erase(user_id) > 0;
}

std::shared_ptr<const TestUser> TestUserTable::FindByUserId(const std::string& user_id) const {
  std::lock_guard<std::mutex> lock(mutex_);
  auto it = users_.find(user_id);
  return it == users_.end() ? nullptr : it->second;
}

std::shared_ptr<const TestUser> TestUserTable::FindByD2(const std::string& d2) const {
  // A user stored without a D2 ticket must not match a blank one.
  if (d2.empty()) return nullptr;
  std::lock_guard<std::mutex> lock(mutex_);
  for (const auto& [id, user] : users_) {
    if (user->d2 == d2) return user;
  }
  return nullptr;
}

std::shared_ptr<const TestUser> TestUserTable::FindByTinyId(uint64_t tiny_id) const {
  std::lock_guard<std::mutex> lock(mutex_);
  for (const auto& [id, user] : users_) {
    if (user->tiny_id == tiny_id) return user;
  }
  return nullptr;
}

std::vector<TestUser> TestUserTable::All() const {
  std::lock_guard<std::mutex> lock(mutex_);
  std::vector<TestUser> out;
  for (const auto& [id, user] : users_) out.push_back(*user);
  return out;
}

}  // namespace nerova::testing
