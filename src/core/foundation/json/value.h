// imjson::Value: one JSON value of the system's exported JSON library. It
// keeps every representation side by side: a number fills all five numeric
// representations when it is made, so the conversions only read a field and
// never parse or format. A text value has zero numbers, a number has an empty
// text, only a BoolValue made from true converts to true.
//
// A plain value type (deep copies), not thread-safe; owned by its holder.
#ifndef NEROVA_CORE_FOUNDATION_JSON_VALUE_H_
#define NEROVA_CORE_FOUNDATION_JSON_VALUE_H_

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "core/foundation/json/array.h"
#include "core/foundation/json/object.h"
#include "core/foundation/json/value_type.h"

namespace imjson {

class Value {
 public:
  Value();
  // A value of |type| with every representation empty or zero, so
  // Value(ObjectValue) is an empty object.
  Value(ValueType type);
  Value(int value);
  Value(long long value);
  Value(unsigned long long value);
  // long and unsigned int are distinct types on LP64 platforms; without
  // these, int64_t or uint32_t arguments would be ambiguous.
  Value(long value);
  Value(unsigned long value);
  Value(unsigned int value);
  Value(float value);
  Value(double value);
  Value(const std::string& value);
  Value(std::string&& value);
  Value(const char* value);
  Value(const Object& value);
  Value(Object&& value);
  Value(const Array& value);
  Value(Array&& value);
  Value(bool value);

  Value(const Value& other);
  Value(Value&& other) noexcept;
  Value& operator=(const Value& other);
  Value& operator=(Value&& other) noexcept;
  ~Value();

  ValueType GetType() const { return type_; }

  // The stored representations, whatever the kind.
  int ToInt() const { return int_; }
  float ToFloat() const { return float_; }
  double ToDouble() const { return double_; }
  long long ToInt64() const { return int64_; }
  unsigned long long ToUInt64() const { return uint64_; }
  bool ToBool() const { return bool_; }
  std::string ToString() const { return string_; }
  Object ToObject() const { return object_; }
  Array ToArray() const { return array_; }

  operator int() const { return int_; }
  operator float() const { return float_; }
  operator double() const { return double_; }
  operator long long() const { return int64_; }
  operator unsigned long long() const { return uint64_; }
  operator bool() const { return bool_; }
  operator std::string() const { return string_; }
  operator Object() const { return object_; }
  operator Array() const { return array_; }

  // Members of an object, elements of an array, 1 for every other kind.
  std::size_t size() const;

  // As the same operations of the object; a value that is not an object
  // has no keys (HasKeys gives 0 for a non-empty list, -1 for an empty one).
  bool HasKey(const std::string& key) const;
  int HasKeys(const std::vector<std::string>& keys) const;
  int HasKeys(const char* keys[], int count) const;

  // Array element; see Array::operator[] for an index out of range. The int
  // overload keeps v[0] from being ambiguous with the C-string key form.
  Value& operator[](std::size_t index);
  const Value& operator[](std::size_t index) const;
  Value& operator[](int index);
  const Value& operator[](int index) const;

  // Object member. The non-const forms insert a null member when absent;
  // on a value that is not an object they work on the value's own object
  // representation and leave its kind unchanged. The const forms return the
  // existing member, or a shared null value for a missing key.
  Value& operator[](const std::string& key);
  Value& operator[](const char* key);
  const Value& operator[](const std::string& key) const;
  const Value& operator[](const char* key) const;

  // Makes the value null, clearing every representation.
  void Clear();

  // Equality as Array::find uses it: same kind and equal payload; across
  // kinds only int, float and double compare, by number (int with float in
  // float precision, otherwise in double precision).
  friend bool operator==(const Value& a, const Value& b);
  friend bool operator!=(const Value& a, const Value& b) { return !(a == b); }

  // Direct access for the writer and reader, without copies.
  const std::string& string_ref() const { return string_; }
  const Object& object_ref() const { return object_; }
  const Array& array_ref() const { return array_; }
  Object& object_ref() { return object_; }
  Array& array_ref() { return array_; }

 private:
  void SetNumbers(int i, float f, double d, long long i64, unsigned long long u64);

  ValueType type_ = NullValue;
  bool bool_ = false;
  int int_ = 0;
  float float_ = 0.0f;
  double double_ = 0.0;
  long long int64_ = 0;
  unsigned long long uint64_ = 0;
  std::string string_;
  Object object_;
  Array array_;
};

}  // namespace imjson

#endif  // NEROVA_CORE_FOUNDATION_JSON_VALUE_H_
