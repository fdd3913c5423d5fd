// imjson::Object: a JSON object, an ordered map from key to value. Members
// are kept in byte order of their keys, keys are unique. A plain value type:
// copying copies every member deeply. Not thread-safe; owned by whoever holds
// it (usually an imjson::Value).
#ifndef NEROVA_CORE_FOUNDATION_JSON_OBJECT_H_
#define NEROVA_CORE_FOUNDATION_JSON_OBJECT_H_

#include <cstddef>
#include <map>
#include <string>
#include <vector>

#include "core/foundation/export/core_api.h"

namespace imjson {

class Value;

class NEROVA_CORE_API Object {
 public:
  using Map = std::map<std::string, Value>;
  using iterator = Map::iterator;
  using const_iterator = Map::const_iterator;

  Object();
  Object(const Object& other);
  Object(Object&& other) noexcept;
  Object& operator=(const Object& other);
  Object& operator=(Object&& other) noexcept;
  ~Object();

  // Returns the member, inserting a null member first when it is absent.
  Value& operator[](const std::string& key);
  Value& operator[](std::string&& key);
  Value& operator[](const char* key);
  // Returns the existing member; a missing key (which callers are expected
  // to test with HasKey first) yields a shared null value.
  const Value& operator[](const std::string& key) const;
  const Value& operator[](const char* key) const;

  iterator find(const std::string& key);
  const_iterator find(const std::string& key) const;
  iterator begin();
  iterator end();
  const_iterator begin() const;
  const_iterator end() const;

  bool HasKey(const std::string& key) const;
  // -1 when every key is present, otherwise the index of the first missing
  // key. A negative |count| counts as 0.
  int HasKeys(const std::vector<std::string>& keys) const;
  int HasKeys(const char* keys[], int count) const;

  std::size_t size() const;
  bool empty() const;
  void Clear();

 private:
  Map members_;
};

}  // namespace imjson

#endif  // NEROVA_CORE_FOUNDATION_JSON_OBJECT_H_
