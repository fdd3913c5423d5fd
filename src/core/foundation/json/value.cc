#include "core/foundation/json/value.h"

#include <cmath>
#include <limits>
#include <utility>

namespace imjson {
namespace {

// Truncation toward zero that saturates instead of being undefined for a
// value outside the target range (NaN gives 0), as the hardware
// conversions of the phones this library first ran on do.
template <typename Int>
Int TruncateSaturated(double d) {
  static_assert(std::numeric_limits<Int>::is_signed);
  if (std::isnan(d)) return 0;
  // -2^(bits-1) and 2^(bits-1) are exactly representable as doubles.
  constexpr double kMin = static_cast<double>(std::numeric_limits<Int>::min());
  constexpr double kLimit = -kMin;
  if (d <= kMin) return std::numeric_limits<Int>::min();
  if (d >= kLimit) return std::numeric_limits<Int>::max();
  return static_cast<Int>(d);
}

unsigned long long TruncateToUnsigned(double d) {
  if (std::isnan(d)) return 0;
  if (d >= 18446744073709551616.0) return std::numeric_limits<unsigned long long>::max();
  if (d >= 0) return static_cast<unsigned long long>(d);
  // A negative value gives the two's complement of its truncation.
  return static_cast<unsigned long long>(TruncateSaturated<long long>(d));
}

}  // namespace

Value::Value() = default;

Value::Value(ValueType type) : type_(type) {}

Value::Value(int value) : type_(IntValue) {
  SetNumbers(value, static_cast<float>(value), static_cast<double>(value), value,
             static_cast<unsigned long long>(static_cast<long long>(value)));
}

Value::Value(long long value) : type_(Int64Value) {
  SetNumbers(static_cast<int>(static_cast<unsigned int>(value)), static_cast<float>(value),
             static_cast<double>(value), value, static_cast<unsigned long long>(value));
}

Value::Value(unsigned long long value) : type_(UInt64Value) {
  SetNumbers(static_cast<int>(static_cast<unsigned int>(value)), static_cast<float>(value),
             static_cast<double>(value), static_cast<long long>(value), value);
}

Value::Value(long value) : Value(static_cast<long long>(value)) {}
Value::Value(unsigned long value) : Value(static_cast<unsigned long long>(value)) {}
Value::Value(unsigned int value) : Value(static_cast<unsigned long long>(value)) {}

Value::Value(float value) : type_(FloatValue) {
  double d = value;
  SetNumbers(TruncateSaturated<int>(d), value, d, TruncateSaturated<long long>(d),
             TruncateToUnsigned(d));
}

Value::Value(double value) : type_(DoubleValue) {
  SetNumbers(TruncateSaturated<int>(value), static_cast<float>(value), value,
             TruncateSaturated<long long>(value), TruncateToUnsigned(value));
}

Value::Value(const std::string& value) : type_(StringValue), string_(value) {}
Value::Value(std::string&& value) : type_(StringValue), string_(std::move(value)) {}
Value::Value(const char* value) : type_(StringValue), string_(value ? value : "") {}
Value::Value(const Object& value) : type_(ObjectValue), object_(value) {}
Value::Value(Object&& value) : type_(ObjectValue), object_(std::move(value)) {}
Value::Value(const Array& value) : type_(ArrayValue), array_(value) {}
Value::Value(Array&& value) : type_(ArrayValue), array_(std::move(value)) {}
Value::Value(bool value) : type_(BoolValue), bool_(value) {}

Value::Value(const Value& other) = default;
Value::Value(Value&& other) noexcept = default;
Value& Value::operator=(const Value& other) = default;
Value& Value::operator=(Value&& other) noexcept = default;
Value::~Value() = default;

void Value::SetNumbers(int i, float f, double d, long long i64, unsigned long long u64) {
  int_ = i;
  float_ = f;
  double_ = d;
  int64_ = i64;
  uint64_ = u64;
}

std::size_t Value::size() const {
  switch (type_) {
    case ObjectValue:
      return object_.size();
    case ArrayValue:
      return array_.size();
    default:
      return 1;
  }
}

bool Value::HasKey(const std::string& key) const {
  return type_ == ObjectValue && object_.HasKey(key);
}

int Value::HasKeys(const std::vector<std::string>& keys) const {
  if (type_ != ObjectValue) return keys.empty() ? -1 : 0;
  return object_.HasKeys(keys);
}

int Value::HasKeys(const char* keys[], int count) const {
  if (type_ != ObjectValue) return count > 0 ? 0 : -1;
  return object_.HasKeys(keys, count);
}

Value& Value::operator[](std::size_t index) { return array_[index]; }
const Value& Value::operator[](std::size_t index) const { return array_[index]; }

Value& Value::operator[](int index) {
  return array_[index < 0 ? array_.size() : static_cast<std::size_t>(index)];
}

const Value& Value::operator[](int index) const {
  return array_[index < 0 ? array_.size() : static_cast<std::size_t>(index)];
}

Value& Value::operator[](const std::string& key) { return object_[key]; }
Value& Value::operator[](const char* key) { return object_[key]; }
const Value& Value::operator[](const std::string& key) const { return object_[key]; }
const Value& Value::operator[](const char* key) const { return object_[key]; }

void Value::Clear() { *this = Value(); }

bool operator==(const Value& a, const Value& b) {
  if (a.type_ == b.type_) {
    switch (a.type_) {
      case NullValue:
        return true;
      case StringValue:
        return a.string_ == b.string_;
      case IntValue:
        return a.int_ == b.int_;
      case FloatValue:
        return a.float_ == b.float_;
      case DoubleValue:
        return a.double_ == b.double_;
      case BoolValue:
        return a.bool_ == b.bool_;
      case Int64Value:
        return a.int64_ == b.int64_;
      case UInt64Value:
        return a.uint64_ == b.uint64_;
      case ObjectValue: {
        if (a.object_.size() != b.object_.size()) return false;
        auto i = a.object_.begin();
        for (auto j = b.object_.begin(); j != b.object_.end(); ++i, ++j) {
          if (i->first != j->first || !(i->second == j->second)) return false;
        }
        return true;
      }
      case ArrayValue: {
        if (a.array_.size() != b.array_.size()) return false;
        for (std::size_t k = 0; k < a.array_.size(); ++k) {
          if (!(a.array_[k] == b.array_[k])) return false;
        }
        return true;
      }
    }
    return false;
  }
  // Across kinds only the three 32/64-bit number kinds of the original JSON
  // model compare; int64 and uint64 stay apart from them.
  auto is_number = [](ValueType t) { return t == IntValue || t == FloatValue || t == DoubleValue; };
  if (!is_number(a.type_) || !is_number(b.type_)) return false;
  if (a.type_ == DoubleValue || b.type_ == DoubleValue) return a.double_ == b.double_;
  return a.float_ == b.float_;  // int with float, in float precision
}

}  // namespace imjson
