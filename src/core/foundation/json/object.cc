/*
 * Keeps the members of a JSON object by key and answers lookups on them. Mutable indexing creates
 * a missing member, while const indexing leaves the object alone and yields a shared null. Code
 * that must tell an absent key from a stored null needs find or HasKey.
 */
#include "core/foundation/json/object.h"

#include <utility>

#include "core/foundation/json/value.h"

namespace imjson {
namespace {

const Value& NullMember() {
  static const Value* const kNull = new Value();
  return *kNull;
}

}  // namespace

Object::Object() = default;
Object::Object(const Object& other) = default;
Object::Object(Object&& other) noexcept = default;
Object& Object::operator=(const Object& other) = default;
Object& Object::operator=(Object&& other) noexcept = default;
Object::~Object() = default;

// A missing key is inserted, so even a plain read through this form can grow the object.
Value& Object::operator[](const std::string& key) { return members_[key]; }

Value& Object::operator[](std::string&& key) { return members_[std::move(key)]; }

Value& Object::operator[](const char* key) { return members_[key ? key : ""]; }

const Value& Object::operator[](const std::string& key) const {
  auto it = members_.find(key);
  return it == members_.end() ? NullMember() : it->second;
}

// The explicit std::string selects the overload above; passing the pointer on would make this call
// itself forever.
const Value& Object::operator[](const char* key) const { return (*this)[std::string(key ? key : "")]; }

Object::iterator Object::find(const std::string& key) { return members_.find(key); }
Object::const_iterator Object::find(const std::string& key) const { return members_.find(key); }
Object::iterator Object::begin() { return members_.begin(); }
Object::iterator Object::end() { return members_.end(); }
Object::const_iterator Object::begin() const { return members_.begin(); }
Object::const_iterator Object::end() const { return members_.end(); }

bool Object::HasKey(const std::string& key) const { return members_.find(key) != members_.end(); }

// Gives the index of the first missing key, or -1 when none is missing: with only "a" stored,
// {"a", "b"} gives 1.
int Object::HasKeys(const std::vector<std::string>& keys) const {
  for (std::size_t i = 0; i < keys.size(); ++i) {
    if (!HasKey(keys[i])) return static_cast<int>(i);
  }
  return -1;
}

int Object::HasKeys(const char* keys[], int count) const {
  for (int i = 0; i < count; ++i) {
    // A null entry counts as missing, and testing it first keeps a std::string from being built
    // from null.
    if (keys[i] == nullptr || !HasKey(keys[i])) return i;
  }
  return -1;
}

std::size_t Object::size() const { return members_.size(); }
bool Object::empty() const { return members_.empty(); }
void Object::Clear() { members_.clear(); }

}  // namespace imjson
