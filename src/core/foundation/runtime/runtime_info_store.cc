/*
 * Two maps, one of numbers and one of strings, sit behind a single mutex that each accessor holds
 * for its whole body.
 */
#include "core/foundation/runtime/runtime_info_store.h"

std::shared_ptr<RuntimeInfoStore> RuntimeInfoStore::GetInstance() {
  // Held forever: never destroyed, so late readers at exit stay valid.
  static const auto* const instance = new std::shared_ptr<RuntimeInfoStore>(std::make_shared<RuntimeInfoStore>());
  return *instance;
}

RuntimeInfoStore::RuntimeInfoStore() = default;

RuntimeInfoStore::~RuntimeInfoStore() { Clear(); }

uint64_t RuntimeInfoStore::GetNumber(uint32_t id) const {
  std::lock_guard<std::mutex> lock(mutex_);
  // Looks up with find because operator[] would insert a zero entry for an unknown id.
  auto it = numbers_.find(id);
  return it == numbers_.end() ? 0 : it->second;
}

void RuntimeInfoStore::SetNumber(uint32_t id, uint64_t value) {
  std::lock_guard<std::mutex> lock(mutex_);
  numbers_[id] = value;
}

std::string RuntimeInfoStore::GetString(uint32_t id) const {
  std::lock_guard<std::mutex> lock(mutex_);
  auto it = strings_.find(id);
  // The copy is made under the lock, so a later SetString cannot change it.
  return it == strings_.end() ? std::string() : it->second;
}

void RuntimeInfoStore::SetString(uint32_t id, const std::string& value) {
  std::lock_guard<std::mutex> lock(mutex_);
  strings_[id] = value;
}

void RuntimeInfoStore::Clear() {
  // The mutex is not recursive: a method already holding it must not call Clear.
  std::lock_guard<std::mutex> lock(mutex_);
  numbers_.clear();
  strings_.clear();
}
