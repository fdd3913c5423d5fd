// imjson::Value: one JSON value of the system's exported JSON library. A
// number converts to all five numeric representations (int, float, double,
// int64, uint64) the same way whatever is asked; a text value has zero
// numbers, a number has an empty text, only a BoolValue made from true
// converts to true.
//
// The value is small: the kind, one slot holding the number, the flag, or a
// pointer to the text, object or array, and a pointer to the object and array
// a value of another kind may also hold (see operator[]), made only when
// used. So arrays of values and object members stay compact and moving a
// value never allocates.
//
// A plain value type (deep copies), not thread-safe; owned by its holder.
#ifndef NEROVA_CORE_FOUNDATION_JSON_VALUE_H_
#define NEROVA_CORE_FOUNDATION_JSON_VALUE_H_

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "core/foundation/export/core_api.h"
#include "core/foundation/json/array.h"
#include "core/foundation/json/object.h"
#include "core/foundation/json/value_type.h"

namespace imjson {

class NEROVA_CORE_API Value {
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

  // The representations, whatever the kind.
  int ToInt() const;
  float ToFloat() const;
  double ToDouble() const;
  long long ToInt64() const;
  unsigned long long ToUInt64() const;
  bool ToBool() const { return type_ == BoolValue && payload_.flag; }
  std::string ToString() const { return string_ref(); }
  Object ToObject() const { return object_ref(); }
  Array ToArray() const { return array_ref(); }

  operator int() const { return ToInt(); }
  operator float() const { return ToFloat(); }
  operator double() const { return ToDouble(); }
  operator long long() const { return ToInt64(); }
  operator unsigned long long() const { return ToUInt64(); }
  operator bool() const { return ToBool(); }
  operator std::string() const { return ToString(); }
  operator Object() const { return ToObject(); }
  operator Array() const { return ToArray(); }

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
  friend NEROVA_CORE_API bool operator==(const Value& a, const Value& b);
  friend bool operator!=(const Value& a, const Value& b) { return !(a == b); }

  // Direct access without copies. The text of a value of another kind is
  // empty; the const forms give a shared empty object or array when the
  // value holds none, the others make one.
  const std::string& string_ref() const;
  const Object& object_ref() const;
  const Array& array_ref() const;
  Object& object_ref();
  Array& array_ref();

 private:
  // The object and array held beside a value of another kind.
  struct Extra;

  // Which member is live follows from the kind: |flag| for BoolValue, the
  // number of the kind for the five number kinds, |text|, |object| or
  // |array| (never null) for those kinds, nothing for null. |u64| comes
  // first, so that {0} clears all 64 bits (in C++17 too, which apps of the
  // exported library may use).
  union Payload {
    unsigned long long u64;
    bool flag;
    int i;
    float f;
    double d;
    long long i64;
    std::string* text;
    Object* object;
    Array* array;
  };

  void Swap(Value& other) noexcept;
  void Release() noexcept;
  Extra& MutableExtra();

  ValueType type_ = NullValue;
  Payload payload_{0};
  Extra* extra_ = nullptr;
};

}  // namespace imjson

#endif  // NEROVA_CORE_FOUNDATION_JSON_VALUE_H_
