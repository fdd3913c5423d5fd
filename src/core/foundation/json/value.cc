/*
 * Builds, copies, converts and compares JSON values stored as a kind plus one slot. The kind says
 * which slot member is live, so copying, Release, the conversions and equality all switch on it;
 * text, objects and arrays are heap allocations the value owns. Mutable object or array access on
 * a value of another kind creates a side Extra, while const access reads that Extra or a shared
 * empty container. Assignment builds a temporary and swaps with it, so the temporary's destructor
 * frees the old content.
 */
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
  // NaN fails both range comparisons below and would reach the cast, which is undefined for it.
  if (std::isnan(d)) return 0;
  // -2^(bits-1) and 2^(bits-1) are exactly representable as doubles.
  constexpr double kMin = static_cast<double>(std::numeric_limits<Int>::min());
  // One above the largest Int, 2147483648.0 for a 32-bit int. The 64-bit maximum itself has no
  // exact double, so the upper test uses this limit with >=.
  constexpr double kLimit = -kMin;
  if (d <= kMin) return std::numeric_limits<Int>::min();
  if (d >= kLimit) return std::numeric_limits<Int>::max();
  // Only values strictly between the limits get here: 2147483647.9 becomes 2147483647 and -1.9
  // becomes -1.
  return static_cast<Int>(d);
}

// -1.5 truncates to -1 and gives 18446744073709551615. Values at or below -2^63 saturate first and
// give 2^63.
unsigned long long TruncateToUnsigned(double d) {
  if (std::isnan(d)) return 0;
  // The literal is 2^64, the first double past the unsigned range.
  if (d >= 18446744073709551616.0) return std::numeric_limits<unsigned long long>::max();
  if (d >= 0) return static_cast<unsigned long long>(d);
  // A negative value gives the two's complement of its truncation.
  return static_cast<unsigned long long>(TruncateSaturated<long long>(d));
}

}  // namespace

// With 8-byte pointers, a 4-byte kind, its padding, the slot and the extra pointer use all 24
// bytes, so one more pointer-sized field stops the build.
static_assert(sizeof(Value) <= 24, "values are stored by the thousand in arrays and objects");

// Both containers are made together on first mutable use. An ObjectValue can own one too, for its
// array side, and an ArrayValue for its object side.
struct Value::Extra {
  Object object;
  Array array;
};

namespace {

// Allocated once and never deleted, so the reference stays valid even while other statics are
// destroyed at exit. The two functions below work the same way.
const std::string& EmptyString() {
  static const std::string* const kEmpty = new std::string();
  return *kEmpty;
}

const Object& EmptyObject() {
  static const Object* const kEmpty = new Object();
  return *kEmpty;
}

const Array& EmptyArray() {
  static const Array* const kEmpty = new Array();
  return *kEmpty;
}

}  // namespace

Value::Value() = default;

// The three pointer kinds must get an allocation here, because other methods dereference the slot
// without a null check. The remaining kinds keep the zeroed slot.
Value::Value(ValueType type) : type_(type) {
  switch (type) {
    case StringValue:
      payload_.text = new std::string();
      break;
    case ObjectValue:
      payload_.object = new Object();
      break;
    case ArrayValue:
      payload_.array = new Array();
      break;
    default:
      break;
  }
}

Value::Value(int value) : type_(IntValue) { payload_.i = value; }
Value::Value(long long value) : type_(Int64Value) { payload_.i64 = value; }
Value::Value(unsigned long long value) : type_(UInt64Value) { payload_.u64 = value; }
Value::Value(long value) : Value(static_cast<long long>(value)) {}
Value::Value(unsigned long value) : Value(static_cast<unsigned long long>(value)) {}
// Value(5u) is therefore a UInt64Value and compares unequal to Value(5), an IntValue.
Value::Value(unsigned int value) : Value(static_cast<unsigned long long>(value)) {}
Value::Value(float value) : type_(FloatValue) { payload_.f = value; }
Value::Value(double value) : type_(DoubleValue) { payload_.d = value; }
Value::Value(const std::string& value) : type_(StringValue) { payload_.text = new std::string(value); }
Value::Value(std::string&& value) : type_(StringValue) { payload_.text = new std::string(std::move(value)); }
// A null pointer gives an empty text, not a NullValue; std::string must not be built from null.
Value::Value(const char* value) : type_(StringValue) { payload_.text = new std::string(value ? value : ""); }
Value::Value(const Object& value) : type_(ObjectValue) { payload_.object = new Object(value); }
Value::Value(Object&& value) : type_(ObjectValue) { payload_.object = new Object(std::move(value)); }
Value::Value(const Array& value) : type_(ArrayValue) { payload_.array = new Array(value); }
Value::Value(Array&& value) : type_(ArrayValue) { payload_.array = new Array(std::move(value)); }
Value::Value(bool value) : type_(BoolValue) { payload_.flag = value; }

// The slot is copied bit for bit first, which completes the plain kinds. For the pointer kinds the
// switch then replaces the shared pointer, or both values would delete the same allocation.
Value::Value(const Value& other) : type_(other.type_), payload_(other.payload_) {
  switch (type_) {
    case StringValue:
      payload_.text = new std::string(*other.payload_.text);
      break;
    case ObjectValue:
      payload_.object = new Object(*other.payload_.object);
      break;
    case ArrayValue:
      payload_.array = new Array(*other.payload_.array);
      break;
    default:
      break;
  }
  if (other.extra_ != nullptr) extra_ = new Extra(*other.extra_);
}

// The source becomes null, so its destructor does not free what now belongs to this value.
Value::Value(Value&& other) noexcept : type_(other.type_), payload_(other.payload_), extra_(other.extra_) {
  other.type_ = NullValue;
  other.payload_.u64 = 0;
  other.extra_ = nullptr;
}

// Both assignments build the new content before the old is released, so
// assigning a value its own member (v = v["k"]) is safe.
Value& Value::operator=(const Value& other) {
  // If the copy throws, this value is still unchanged.
  Value copy(other);
  Swap(copy);
  return *this;
}

// Self-move keeps the content: it goes into the temporary and the swap brings it back.
Value& Value::operator=(Value&& other) noexcept {
  Value taken(std::move(other));
  Swap(taken);
  return *this;
}

Value::~Value() { Release(); }

void Value::Swap(Value& other) noexcept {
  std::swap(type_, other.type_);
  std::swap(payload_, other.payload_);
  std::swap(extra_, other.extra_);
}

// Resets the fields after freeing, so the value stays usable as null and a second call frees
// nothing. The destructor and Clear both rely on this.
void Value::Release() noexcept {
  switch (type_) {
    case StringValue:
      delete payload_.text;
      break;
    case ObjectValue:
      delete payload_.object;
      break;
    case ArrayValue:
      delete payload_.array;
      break;
    default:
      break;
  }
  delete extra_;
  type_ = NullValue;
  payload_.u64 = 0;
  extra_ = nullptr;
}

Value::Extra& Value::MutableExtra() {
  if (extra_ == nullptr) extra_ = new Extra();
  return *extra_;
}

// Wide integers wrap while floating values saturate: Int64Value 4294967297 gives 1, DoubleValue
// 4294967297.0 gives 2147483647. A BoolValue gives 0 even when true.
int Value::ToInt() const {
  switch (type_) {
    case IntValue:
      return payload_.i;
    case Int64Value:  // the low 32 bits
      return static_cast<int>(static_cast<unsigned int>(payload_.i64));
    case UInt64Value:
      return static_cast<int>(static_cast<unsigned int>(payload_.u64));
    case FloatValue:
      return TruncateSaturated<int>(payload_.f);
    case DoubleValue:
      return TruncateSaturated<int>(payload_.d);
    default:
      return 0;
  }
}

// Large integers lose precision here: 16777217 becomes 16777216.
float Value::ToFloat() const {
  switch (type_) {
    case IntValue:
      return static_cast<float>(payload_.i);
    case Int64Value:
      return static_cast<float>(payload_.i64);
    case UInt64Value:
      return static_cast<float>(payload_.u64);
    case FloatValue:
      return payload_.f;
    case DoubleValue:
      return static_cast<float>(payload_.d);
    default:
      return 0.0f;
  }
}

double Value::ToDouble() const {
  switch (type_) {
    case IntValue:
      return payload_.i;
    case Int64Value:
      return static_cast<double>(payload_.i64);
    case UInt64Value:
      return static_cast<double>(payload_.u64);
    case FloatValue:
      return payload_.f;
    case DoubleValue:
      return payload_.d;
    default:
      return 0.0;
  }
}

long long Value::ToInt64() const {
  switch (type_) {
    case IntValue:
      return payload_.i;
    case Int64Value:
      return payload_.i64;
    case UInt64Value:
      return static_cast<long long>(payload_.u64);  // the same 64 bits
    case FloatValue:
      return TruncateSaturated<long long>(payload_.f);
    case DoubleValue:
      return TruncateSaturated<long long>(payload_.d);
    default:
      return 0;
  }
}

unsigned long long Value::ToUInt64() const {
  switch (type_) {
    case IntValue:
      return static_cast<unsigned long long>(static_cast<long long>(payload_.i));
    case Int64Value:
      return static_cast<unsigned long long>(payload_.i64);  // the same 64 bits
    case UInt64Value:
      return payload_.u64;
    case FloatValue:
      return TruncateToUnsigned(payload_.f);
    case DoubleValue:
      return TruncateToUnsigned(payload_.d);
    default:
      return 0;
  }
}

// Both branches are lvalues, so the result refers to the stored or shared string and never to a
// temporary.
const std::string& Value::string_ref() const {
  return type_ == StringValue ? *payload_.text : EmptyString();
}

// Never allocates. After v["a"] = 1 on an IntValue, a const lookup finds the member through
// extra_, yet HasKey("a") is false and size() is 1, since those look at the kind.
const Object& Value::object_ref() const {
  if (type_ == ObjectValue) return *payload_.object;
  return extra_ != nullptr ? extra_->object : EmptyObject();
}

const Array& Value::array_ref() const {
  if (type_ == ArrayValue) return *payload_.array;
  return extra_ != nullptr ? extra_->array : EmptyArray();
}

Object& Value::object_ref() { return type_ == ObjectValue ? *payload_.object : MutableExtra().object; }

Array& Value::array_ref() { return type_ == ArrayValue ? *payload_.array : MutableExtra().array; }

std::size_t Value::size() const {
  switch (type_) {
    case ObjectValue:
      return payload_.object->size();
    case ArrayValue:
      return payload_.array->size();
    default:
      return 1;
  }
}

bool Value::HasKey(const std::string& key) const {
  return type_ == ObjectValue && payload_.object->HasKey(key);
}

int Value::HasKeys(const std::vector<std::string>& keys) const {
  // Index 0 is the first missing key, as none can be present.
  if (type_ != ObjectValue) return keys.empty() ? -1 : 0;
  return payload_.object->HasKeys(keys);
}

int Value::HasKeys(const char* keys[], int count) const {
  if (type_ != ObjectValue) return count > 0 ? 0 : -1;
  return payload_.object->HasKeys(keys, count);
}

Value& Value::operator[](std::size_t index) { return array_ref()[index]; }
const Value& Value::operator[](std::size_t index) const { return array_ref()[index]; }

Value& Value::operator[](int index) {
  Array& array = array_ref();
  // A negative index becomes one past the last element, so -1 on three elements asks for 3 and
  // Array's out-of-range handling decides.
  return array[index < 0 ? array.size() : static_cast<std::size_t>(index)];
}

const Value& Value::operator[](int index) const {
  const Array& array = array_ref();
  return array[index < 0 ? array.size() : static_cast<std::size_t>(index)];
}

Value& Value::operator[](const std::string& key) { return object_ref()[key]; }
Value& Value::operator[](const char* key) { return object_ref()[key]; }
const Value& Value::operator[](const std::string& key) const { return object_ref()[key]; }
const Value& Value::operator[](const char* key) const { return object_ref()[key]; }

void Value::Clear() { Release(); }

// Compares kind and slot only; an object or array held in extra_ does not count.
bool operator==(const Value& a, const Value& b) {
  if (a.type_ == b.type_) {
    switch (a.type_) {
      case NullValue:
        return true;
      case StringValue:
        return *a.payload_.text == *b.payload_.text;
      case IntValue:
        return a.payload_.i == b.payload_.i;
      case FloatValue:
        // NaN differs from itself, so an array holding one is unequal to its own copy.
        return a.payload_.f == b.payload_.f;
      case DoubleValue:
        return a.payload_.d == b.payload_.d;
      case BoolValue:
        return a.payload_.flag == b.payload_.flag;
      case Int64Value:
        return a.payload_.i64 == b.payload_.i64;
      case UInt64Value:
        return a.payload_.u64 == b.payload_.u64;
      case ObjectValue: {
        const Object& x = *a.payload_.object;
        const Object& y = *b.payload_.object;
        if (x.size() != y.size()) return false;
        auto i = x.begin();
        // Sizes are equal, so i cannot run past its end, and both maps are in key order, so equal
        // objects match pair by pair.
        for (auto j = y.begin(); j != y.end(); ++i, ++j) {
          if (i->first != j->first || !(i->second == j->second)) return false;
        }
        return true;
      }
      case ArrayValue: {
        const Array& x = *a.payload_.array;
        const Array& y = *b.payload_.array;
        if (x.size() != y.size()) return false;
        for (std::size_t k = 0; k < x.size(); ++k) {
          if (!(x[k] == y[k])) return false;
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
  // IntValue 16777217 equals FloatValue 16777216 but not DoubleValue 16777216, so equality is not
  // transitive across kinds.
  if (a.type_ == DoubleValue || b.type_ == DoubleValue) return a.ToDouble() == b.ToDouble();
  return a.ToFloat() == b.ToFloat();  // int with float, in float precision
}

}  // namespace imjson
