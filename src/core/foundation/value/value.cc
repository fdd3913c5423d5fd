/*
 * Holds one tagged value, from a scalar to a nested dictionary or list, in a union whose live
 * member is named by type_. Constructors start that member, MoveFrom takes over another value's,
 * and Release ends it; move assignment and destruction are built on these. Typed getters stop the
 * process on a wrong tag, while the keyed Find methods answer null or nullopt for a missing key.
 * Dictionary entries stay sorted by key, which lookup, cloning and equality rely on.
 */
#include "core/foundation/value/value.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <new>

namespace base {

namespace {

// Ends the process, so callers need no return after it and the wrong union member is not read.
[[noreturn]] void TrapWrongType(Value::Type actual, const char* wanted) {
  std::fprintf(stderr, "base::Value: %s used on a value of type %s\n", wanted,
               Value::GetTypeName(actual));
  // The trap runs no exit handlers, so the message is flushed first.
  std::fflush(stderr);
  __builtin_trap();
}

// NaN and both infinities become 0.0, so a DOUBLE built from a number is finite and equal to its
// own clone.
double SanitizeDouble(double value) {
  return std::isfinite(value) ? value : 0.0;
}

}  // namespace

// ---- DictStorage ----------------------------------------------------------

Value::DictStorage::DictStorage() = default;
Value::DictStorage::DictStorage(DictStorage&&) noexcept = default;
Value::DictStorage& Value::DictStorage::operator=(DictStorage&&) noexcept = default;
Value::DictStorage::~DictStorage() = default;

// Binary search for the first entry whose key is not less than |key|; it is valid only while
// entries_ is sorted.
std::vector<Value::DictStorage::Entry>::iterator Value::DictStorage::LowerBound(StringPiece key) {
  return std::lower_bound(entries_.begin(), entries_.end(), key,
                          [](const Entry& e, StringPiece k) { return StringPiece(e.first) < k; });
}

std::vector<Value::DictStorage::Entry>::const_iterator Value::DictStorage::LowerBound(
    StringPiece key) const {
  return std::lower_bound(entries_.begin(), entries_.end(), key,
                          [](const Entry& e, StringPiece k) { return StringPiece(e.first) < k; });
}

Value* Value::DictStorage::Find(StringPiece key) const {
  auto it = LowerBound(key);
  // LowerBound may stop at the next larger key: with "a" and "c" stored, a search for "b" stops at
  // "c", so the key itself is compared as well.
  if (it == entries_.end() || StringPiece(it->first) != key) return nullptr;
  return it->second.get();
}

Value* Value::DictStorage::InsertOrAssign(StringPiece key, Value&& value) {
  // One search serves both cases: an equal key is overwritten, otherwise this is the insertion
  // place. With "a" and "c" stored, "b" goes before "c".
  auto it = LowerBound(key);
  if (it != entries_.end() && StringPiece(it->first) == key) {
    *it->second = std::move(value);
    // The Value object was reused, so pointers got earlier for this key still point to it, with
    // the new content.
    return it->second.get();
  }
  // The new value is taken over before any entry shifts. Shifting moves only the owning pointers,
  // so pointers to other values stay valid.
  it = entries_.emplace(it, std::string(key), std::make_unique<Value>(std::move(value)));
  return it->second.get();
}

// Removing an entry destroys its value, so pointers from Find for that key dangle afterwards. An
// absent key changes nothing.
bool Value::DictStorage::Erase(StringPiece key) {
  auto it = LowerBound(key);
  if (it == entries_.end() || StringPiece(it->first) != key) return false;
  entries_.erase(it);
  return true;
}

Value::DictStorage Value::DictStorage::Clone() const {
  DictStorage copy;
  copy.entries_.reserve(entries_.size());
  // Walking in stored order keeps the copy sorted without a search per key.
  for (const Entry& e : entries_) {
    copy.entries_.emplace_back(e.first, std::make_unique<Value>(e.second->Clone()));
  }
  return copy;
}

// ---- Construction ---------------------------------------------------------

Value::Value() noexcept : type_(Type::NONE), int64_value_(0) {}

Value::Value(Type type) : type_(Type::NONE), int64_value_(0) {
  if (static_cast<uint8_t>(type) >= static_cast<uint8_t>(Type::DEAD)) {
    std::fprintf(stderr, "base::Value: cannot construct a value of tag %u\n",
                 static_cast<unsigned>(type));
    std::fflush(stderr);
    __builtin_trap();
  }
  InitEmpty(type);
}

// The whole slot is zeroed before a narrower member is written, because MoveFrom later copies all
// 64 bits.
Value::Value(bool value) : type_(Type::BOOLEAN), int64_value_(0) { bool_value_ = value; }
Value::Value(int32_t value) : type_(Type::INT32), int64_value_(0) { int32_value_ = value; }
Value::Value(uint32_t value) : type_(Type::UINT32), int64_value_(0) {
  // UINT32 shares the signed member with INT32: 4294967295 is kept as -1, and GetUint32 casts it
  // back.
  int32_value_ = static_cast<int32_t>(value);
}
Value::Value(uint64_t value) : type_(Type::UINT64), int64_value_(static_cast<int64_t>(value)) {}
Value::Value(double value) : type_(Type::DOUBLE), double_value_(SanitizeDouble(value)) {}
Value::Value(StringPiece value) : type_(Type::STRING), string_value_(value) {}
// Null becomes an empty string. Without this overload a string literal would turn into a BOOLEAN,
// since pointer to bool is a built-in conversion and wins over one to StringPiece.
Value::Value(const char* value) : type_(Type::STRING), string_value_(value ? value : "") {}
Value::Value(std::string&& value) noexcept : type_(Type::STRING), string_value_(std::move(value)) {}
Value::Value(std::span<const uint8_t> value)
    : type_(Type::BINARY), binary_value_(value.begin(), value.end()) {}
Value::Value(BlobStorage&& value) noexcept : type_(Type::BINARY), binary_value_(std::move(value)) {}
Value::Value(const DictStorage& value) : type_(Type::DICTIONARY), dict_(value.Clone()) {}
Value::Value(DictStorage&& value) noexcept : type_(Type::DICTIONARY), dict_(std::move(value)) {}
Value::Value(std::span<const Value> value) : type_(Type::LIST), list_() {
  list_.reserve(value.size());
  for (const Value& item : value) list_.push_back(item.Clone());
}
Value::Value(ListStorage&& value) noexcept : type_(Type::LIST), list_(std::move(value)) {}

void Value::InitEmpty(Type type) {
  // The union currently holds the zeroed 64-bit slot; no destructor needed.
  type_ = type;
  switch (type) {
    case Type::NONE:
    case Type::INT32:
    case Type::UINT32:
    case Type::INT64:
    case Type::UINT64:
      int64_value_ = 0;
      break;
    case Type::BOOLEAN:
      bool_value_ = false;
      break;
    case Type::FLOAT:
      float_value_ = 0.0f;
      break;
    case Type::DOUBLE:
      double_value_ = 0.0;
      break;
    case Type::STRING:
      // Placement new starts the member's lifetime; an assignment here would act on a string that
      // was never constructed.
      new (&string_value_) std::string();
      break;
    case Type::BINARY:
      new (&binary_value_) BlobStorage();
      break;
    case Type::DICTIONARY:
      new (&dict_) DictStorage();
      break;
    case Type::LIST:
      new (&list_) ListStorage();
      break;
    case Type::DEAD:
      break;
  }
}

// Requires that this union holds no live string or container, since it constructs over the slot
// without destroying anything. Callers start as NONE or call Release first.
void Value::MoveFrom(Value&& other) noexcept {
  type_ = other.type_;
  switch (other.type_) {
    case Type::STRING:
      new (&string_value_) std::string(std::move(other.string_value_));
      // The source keeps its tag and a live, empty member, which its own destructor still ends. A
      // moved-from string's content is otherwise unspecified, hence the clear.
      other.string_value_.clear();
      break;
    case Type::BINARY:
      new (&binary_value_) BlobStorage(std::move(other.binary_value_));
      other.binary_value_.clear();
      break;
    case Type::DICTIONARY:
      new (&dict_) DictStorage(std::move(other.dict_));
      other.dict_ = DictStorage();
      break;
    case Type::LIST:
      new (&list_) ListStorage(std::move(other.list_));
      other.list_.clear();
      break;
    default:
      // Scalars: the whole 64-bit slot carries every scalar kind.
      int64_value_ = other.int64_value_;
      break;
  }
}

// Ends the live member but leaves type_ as it was. A caller must set a new tag straight
// afterwards, or a second Release would destroy the same member again.
void Value::Release() noexcept {
  switch (type_) {
    case Type::STRING:
      string_value_.~basic_string();
      break;
    case Type::BINARY:
      binary_value_.~BlobStorage();
      break;
    case Type::DICTIONARY:
      dict_.~DictStorage();
      break;
    case Type::LIST:
      list_.~ListStorage();
      break;
    default:
      break;
  }
  int64_value_ = 0;
}

// NONE with a zero slot meets MoveFrom's precondition. A moved-from string or container is left
// empty, while a moved-from scalar keeps its number.
Value::Value(Value&& other) noexcept : type_(Type::NONE), int64_value_(0) {
  MoveFrom(std::move(other));
}

Value& Value::operator=(Value&& other) noexcept {
  if (this == &other) return *this;
  // Moving a value that lives inside this one (an entry or item) must not
  // destroy it before it is taken over.
  Value taken(std::move(other));
  // For v = std::move(*v.FindKey("a")), this destroys the whole dictionary, including the emptied
  // entry that |other| refers to, so only |taken| may be used from here on.
  Release();
  MoveFrom(std::move(taken));
  return *this;
}

Value::~Value() {
  Release();
  type_ = Type::DEAD;
}

Value Value::Clone() const {
  switch (type_) {
    case Type::NONE:
      return Value();
    case Type::BOOLEAN:
      return Value(bool_value_);
    case Type::STRING:
      return Value(StringPiece(string_value_));
    case Type::BINARY:
      return Value(std::span<const uint8_t>(binary_value_));
    case Type::DICTIONARY:
      return Value(dict_);
    case Type::LIST:
      return Value(std::span<const Value>(list_));
    case Type::DOUBLE:
      return Value(double_value_);
    case Type::DEAD:
      TrapWrongType(type_, "Clone");
    default: {
      // The remaining tags are the integers and FLOAT. The constructor sets the tag, then the raw
      // 64-bit slot brings the value bits across unchanged.
      Value copy(type_);
      copy.int64_value_ = int64_value_;
      return copy;
    }
  }
}

const char* Value::GetTypeName(Type type) {
  switch (type) {
    case Type::NONE: return "null";
    case Type::BOOLEAN: return "boolean";
    case Type::INT32: return "int32";
    case Type::UINT32: return "uint32";
    case Type::INT64: return "int64";
    case Type::UINT64: return "uint64";
    case Type::FLOAT: return "float";
    case Type::DOUBLE: return "double";
    case Type::STRING: return "string";
    case Type::BINARY: return "binary";
    case Type::DICTIONARY: return "dictionary";
    case Type::LIST: return "list";
    case Type::DEAD: return "dead";
  }
  return "unknown";
}

bool Value::is_integer() const {
  return type_ == Type::INT32 || type_ == Type::UINT32 || type_ == Type::INT64 ||
         type_ == Type::UINT64;
}

void Value::CheckType(Type expected) const {
  if (type_ != expected) TrapWrongType(type_, GetTypeName(expected));
}

// ---- Typed access ---------------------------------------------------------

bool Value::GetBool() const {
  CheckType(Type::BOOLEAN);
  return bool_value_;
}

int32_t Value::GetInt() const {
  CheckType(Type::INT32);
  return int32_value_;
}

uint32_t Value::GetUint32() const {
  // INT32 is accepted too and its bits are reinterpreted: -1 reads as 4294967295.
  if (type_ != Type::INT32 && type_ != Type::UINT32) TrapWrongType(type_, "GetUint32");
  return static_cast<uint32_t>(int32_value_);
}

int64_t Value::GetInt64() const {
  switch (type_) {
    case Type::INT32:
    case Type::UINT32:
      // Sign-extended for UINT32 too; stored data is read this way.
      return static_cast<int64_t>(int32_value_);
    case Type::INT64:
    case Type::UINT64:
      return int64_value_;
    default:
      TrapWrongType(type_, "GetInt64");
  }
}

uint64_t Value::GetUint64() const {
  if (!is_integer()) TrapWrongType(type_, "GetUint64");
  // The 32-bit tags are widened with their sign first: an INT32 of -1 gives 18446744073709551615,
  // not 4294967295.
  return static_cast<uint64_t>(GetInt64());
}

float Value::GetFloat() const {
  CheckType(Type::FLOAT);
  return float_value_;
}

double Value::GetDouble() const {
  if (type_ == Type::DOUBLE) return double_value_;
  if (type_ == Type::INT32) return static_cast<double>(int32_value_);
  TrapWrongType(type_, "GetDouble");
}

const std::string& Value::GetString() const {
  CheckType(Type::STRING);
  return string_value_;
}

std::string& Value::GetString() {
  CheckType(Type::STRING);
  return string_value_;
}

const Value::BlobStorage& Value::GetBlob() const {
  CheckType(Type::BINARY);
  return binary_value_;
}

Value::BlobStorage& Value::GetBlob() {
  CheckType(Type::BINARY);
  return binary_value_;
}

const Value::DictStorage& Value::GetDict() const {
  CheckType(Type::DICTIONARY);
  return dict_;
}

Value::DictStorage& Value::GetDict() {
  CheckType(Type::DICTIONARY);
  return dict_;
}

const Value::ListStorage& Value::GetList() const {
  CheckType(Type::LIST);
  return list_;
}

Value::ListStorage& Value::GetList() {
  CheckType(Type::LIST);
  return list_;
}

// ---- Dictionary -----------------------------------------------------------

Value* Value::FindKey(StringPiece key) {
  CheckType(Type::DICTIONARY);
  return dict_.Find(key);
}

const Value* Value::FindKey(StringPiece key) const {
  CheckType(Type::DICTIONARY);
  return dict_.Find(key);
}

Value* Value::FindKeyOfType(StringPiece key, Type type) {
  Value* v = FindKey(key);
  // A missing key and a key with another tag both give null; a caller that must tell them apart
  // uses FindKey.
  return v && v->type_ == type ? v : nullptr;
}

const Value* Value::FindKeyOfType(StringPiece key, Type type) const {
  const Value* v = FindKey(key);
  return v && v->type_ == type ? v : nullptr;
}

std::optional<bool> Value::FindBoolKey(StringPiece key) const {
  const Value* v = FindKeyOfType(key, Type::BOOLEAN);
  if (!v) return std::nullopt;
  return v->bool_value_;
}

std::optional<int32_t> Value::FindIntKey(StringPiece key) const {
  const Value* v = FindKeyOfType(key, Type::INT32);
  if (!v) return std::nullopt;
  return v->int32_value_;
}

std::optional<uint32_t> Value::FindUint32Key(StringPiece key) const {
  const Value* v = FindKeyOfType(key, Type::UINT32);
  if (!v) return std::nullopt;
  return static_cast<uint32_t>(v->int32_value_);
}

std::optional<int64_t> Value::FindInt64Key(StringPiece key) const {
  const Value* v = FindKey(key);
  if (!v || !v->is_integer()) return std::nullopt;
  return v->GetInt64();
}

std::optional<uint64_t> Value::FindUint64Key(StringPiece key) const {
  const Value* v = FindKey(key);
  if (!v || !v->is_integer()) return std::nullopt;
  return v->GetUint64();
}

const std::string* Value::FindStringKey(StringPiece key) const {
  const Value* v = FindKeyOfType(key, Type::STRING);
  return v ? &v->string_value_ : nullptr;
}

std::string* Value::FindStringKey(StringPiece key) {
  Value* v = FindKeyOfType(key, Type::STRING);
  return v ? &v->string_value_ : nullptr;
}

const Value::BlobStorage* Value::FindBlobKey(StringPiece key) const {
  const Value* v = FindKeyOfType(key, Type::BINARY);
  return v ? &v->binary_value_ : nullptr;
}

const Value* Value::FindDictKey(StringPiece key) const {
  return FindKeyOfType(key, Type::DICTIONARY);
}

Value* Value::FindDictKey(StringPiece key) { return FindKeyOfType(key, Type::DICTIONARY); }

const Value* Value::FindListKey(StringPiece key) const { return FindKeyOfType(key, Type::LIST); }

Value* Value::FindListKey(StringPiece key) { return FindKeyOfType(key, Type::LIST); }

const Value* Value::FindPath(StringPiece path) const {
  CheckType(Type::DICTIONARY);
  const Value* current = this;
  size_t pos = 0;
  // For "a.b", the first round takes "a" and moves pos to 2; the second finds no dot, takes "b"
  // and ends the loop. An empty path returns this value itself; a trailing dot is ignored, but a
  // leading or doubled dot looks up an empty key.
  while (pos < path.size()) {
    // Checked on each round because an inner value may have any tag; a list or scalar in the
    // middle of the path gives null, not a trap.
    if (current->type_ != Type::DICTIONARY) return nullptr;
    size_t dot = path.find('.', pos);
    if (dot == StringPiece::npos) dot = path.size();
    StringPiece component = path.substr(pos, dot - pos);
    pos = dot + 1;
    current = current->dict_.Find(component);
    if (!current) return nullptr;
  }
  return current;
}

Value* Value::FindPath(StringPiece path) {
  return const_cast<Value*>(static_cast<const Value*>(this)->FindPath(path));
}

const std::string* Value::FindStringPath(StringPiece path) const {
  const Value* v = FindPath(path);
  return v && v->type_ == Type::STRING ? &v->string_value_ : nullptr;
}

Value* Value::SetKey(StringPiece key, Value&& value) {
  CheckType(Type::DICTIONARY);
  // The returned pointer refers to the stored value and lasts until the key is removed or the
  // dictionary is destroyed.
  return dict_.InsertOrAssign(key, std::move(value));
}

// The parameter type picks the constructor and so the tag: SetUint32Key stores UINT32 even for 5,
// which FindIntKey does not find.
Value* Value::SetBoolKey(StringPiece key, bool value) { return SetKey(key, Value(value)); }
Value* Value::SetIntKey(StringPiece key, int32_t value) { return SetKey(key, Value(value)); }
Value* Value::SetUint32Key(StringPiece key, uint32_t value) { return SetKey(key, Value(value)); }
Value* Value::SetUint64Key(StringPiece key, uint64_t value) { return SetKey(key, Value(value)); }
Value* Value::SetDoubleKey(StringPiece key, double value) { return SetKey(key, Value(value)); }
Value* Value::SetStringKey(StringPiece key, StringPiece value) { return SetKey(key, Value(value)); }
// A null |value| is stored as an empty string by the constructor it reaches.
Value* Value::SetStringKey(StringPiece key, const char* value) { return SetKey(key, Value(value)); }
Value* Value::SetStringKey(StringPiece key, std::string&& value) {
  return SetKey(key, Value(std::move(value)));
}

bool Value::RemoveKey(StringPiece key) {
  CheckType(Type::DICTIONARY);
  return dict_.Erase(key);
}

bool Value::DictEmpty() const {
  CheckType(Type::DICTIONARY);
  return dict_.empty();
}

size_t Value::DictSize() const {
  CheckType(Type::DICTIONARY);
  return dict_.size();
}

// ---- List -----------------------------------------------------------------

void Value::Append(Value&& value) {
  CheckType(Type::LIST);
  // Items sit directly in the list, so growth may move them; unlike pointers to dictionary values,
  // pointers to items must not be kept across an append.
  list_.push_back(std::move(value));
}

void Value::Append(bool value) { Append(Value(value)); }
void Value::Append(int32_t value) { Append(Value(value)); }
void Value::Append(uint32_t value) { Append(Value(value)); }
void Value::Append(uint64_t value) { Append(Value(value)); }
void Value::Append(StringPiece value) { Append(Value(value)); }
void Value::Append(const char* value) { Append(Value(value)); }
void Value::Append(std::string&& value) { Append(Value(std::move(value))); }

// ---- Equality -------------------------------------------------------------

bool operator==(const Value& lhs, const Value& rhs) {
  // Tags must match before numbers are compared: INT32 5 and INT64 5 are unequal.
  if (lhs.type_ != rhs.type_) return false;
  switch (lhs.type_) {
    case Value::Type::NONE:
    case Value::Type::DEAD:
      return true;
    case Value::Type::BOOLEAN:
      return lhs.bool_value_ == rhs.bool_value_;
    case Value::Type::INT32:
    case Value::Type::UINT32:
      return lhs.int32_value_ == rhs.int32_value_;
    case Value::Type::INT64:
    case Value::Type::UINT64:
      return lhs.int64_value_ == rhs.int64_value_;
    case Value::Type::FLOAT:
      return lhs.float_value_ == rhs.float_value_;
    case Value::Type::DOUBLE:
      return lhs.double_value_ == rhs.double_value_;
    case Value::Type::STRING:
      return lhs.string_value_ == rhs.string_value_;
    case Value::Type::BINARY:
      return lhs.binary_value_ == rhs.binary_value_;
    case Value::Type::DICTIONARY: {
      // Equal sizes keep r from running past the end; since both sides are sorted with unique
      // keys, entries can be compared pairwise.
      if (lhs.dict_.size() != rhs.dict_.size()) return false;
      auto r = rhs.dict_.begin();
      for (const auto& entry : lhs.dict_) {
        if (entry.first != r->first || !(*entry.second == *r->second)) return false;
        ++r;
      }
      return true;
    }
    case Value::Type::LIST:
      // Compares the lengths, then the items in order, coming back to this operator for nested
      // values.
      return lhs.list_ == rhs.list_;
  }
  return false;
}

}  // namespace base
