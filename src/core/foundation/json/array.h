// imjson::Array: a JSON array, the elements in order. A plain value type:
// copying copies every element deeply. Not thread-safe; owned by whoever
// holds it (usually an imjson::Value).
#ifndef NEROVA_CORE_FOUNDATION_JSON_ARRAY_H_
#define NEROVA_CORE_FOUNDATION_JSON_ARRAY_H_

#include <cstddef>
#include <vector>

#include "core/foundation/export/core_api.h"

namespace imjson {

class Value;

class NEROVA_CORE_API Array {
 public:
  using Vector = std::vector<Value>;
  using iterator = Vector::iterator;
  using const_iterator = Vector::const_iterator;

  Array();
  Array(const Array& other);
  Array(Array&& other) noexcept;
  Array& operator=(const Array& other);
  Array& operator=(Array&& other) noexcept;
  ~Array();

  void push_back(const Value& value);
  void push_back(Value&& value);
  // Inserts a copy before the element at |index|; an index past the end
  // appends.
  void insert(std::size_t index, const Value& value);

  // The element at |index|. An index at or past size() (which callers must
  // not pass) yields a null value: a shared one for the const form, a
  // per-thread scratch value for the other.
  Value& operator[](std::size_t index);
  const Value& operator[](std::size_t index) const;

  // Makes room for |count| elements without changing the content.
  void reserve(std::size_t count);
  std::size_t size() const;
  bool empty() const;
  iterator begin();
  iterator end();
  const_iterator begin() const;
  const_iterator end() const;
  void Clear();

  // The first element equal to |value| (numbers of the int, float and
  // double kinds compare by number across those kinds), or end().
  iterator find(const Value& value);
  const_iterator find(const Value& value) const;
  bool HasValue(const Value& value) const;

 private:
  Vector elements_;
};

}  // namespace imjson

#endif  // NEROVA_CORE_FOUNDATION_JSON_ARRAY_H_
