// Helpers shared by the storage tests: the list of storage setups that one
// test runs under (plain and every cipher type), a commit timer fired by
// hand, and a byte search in a file.
#ifndef NEROVA_TESTS_STORAGE_STORE_TEST_UTIL_H_
#define NEROVA_TESTS_STORAGE_STORE_TEST_UTIL_H_

#include <functional>
#include <string>
#include <vector>

#include "core/storage/sqlite/commit_timer.h"
#include "core/storage/sqlite/sqlite_store.h"
#include "platform/base/file_util.h"

// Walk with: StoreSetup s; do { ... s.encryption() ... } while (s.Next());
class StoreSetup {
 public:
  StoreSetup() {
    setups_.push_back({0, ""});
    for (uint32_t type : {1u, 2u, 3u, 4u}) {
      setups_.push_back({type, ""});  // the derived key
    }
    setups_.push_back({1, "app-given xor key"});
    setups_.push_back({4, std::string("\x00\x01\x02\x03\x04\x05\x06\x07\x08\x09\x0a\x0b\x0c\x0d\x0e\x0f\x10", 17)});
  }
  const DatabaseEncryption& encryption() const { return setups_[index_]; }
  bool enciphered() const { return encryption().type != 0; }
  bool Next() { return ++index_ < setups_.size(); }
  std::string Describe() const {
    return "type " + std::to_string(encryption().type) + (encryption().key.empty() ? " derived key" : " app key");
  }

 private:
  std::vector<DatabaseEncryption> setups_;
  size_t index_ = 0;
};

class ManualCommitTimer : public CommitTimer {
 public:
  void Start(int64_t delay, std::function<void()> task) override {
    delay_ms = delay;
    task_ = std::move(task);
    stopped = false;
  }
  void Stop() override {
    task_ = nullptr;
    stopped = true;
  }
  bool Fire() {
    if (!task_) return false;
    auto task = std::move(task_);
    task_ = nullptr;
    task();
    return true;
  }
  int64_t delay_ms = 0;
  bool stopped = false;

 private:
  std::function<void()> task_;
};

inline bool FileContains(const std::string& path, const std::string& needle) {
  std::string bytes;
  base::ReadFileToString(path, &bytes);
  return bytes.find(needle) != std::string::npos;
}

#endif  // NEROVA_TESTS_STORAGE_STORE_TEST_UTIL_H_
