// base::Value: the one dynamic value of the library, a tagged union holding
// nothing, a boolean, one of four integer kinds, a float or a double, a text,
// a byte string, a dictionary of named values or a list of values.
//
// Dictionaries of values are the records that cross component boundaries
// without a dedicated structure: database rows, the system configuration,
// decoded server answers. Keys of decoded records carry their wire type as a
// prefix ("uint32_", "uint64_", "bool_", "string_", "bytes_", "rpt_").
//
// A value type with move semantics and an explicit deep copy (Clone); no
// copy constructor. Not thread-safe: one thread uses a value at a time and
// values cross threads by being moved into a posted task.
//
// Accessing a value as the wrong type is a programming error and stops the
// process (a trap); the Find* lookups never trap on a missing key.
#ifndef NEROVA_CORE_FOUNDATION_VALUE_VALUE_H_
#define NEROVA_CORE_FOUNDATION_VALUE_VALUE_H_

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace base {

using StringPiece = std::string_view;

class Value {
 public:
  // The numeric values are fixed: the database binder and several decoders
  // switch on them.
  enum class Type : uint8_t {
    NONE = 0,
    BOOLEAN = 1,
    INT32 = 2,
    UINT32 = 3,
    INT64 = 4,
    UINT64 = 5,
    FLOAT = 6,
    DOUBLE = 7,
    STRING = 8,
    BINARY = 9,
    DICTIONARY = 10,
    LIST = 11,
    // Left behind by the destructor; never constructed.
    DEAD = 12,
  };

  using BlobStorage = std::vector<uint8_t>;
  using ListStorage = std::vector<Value>;

  // A flat map: entries sorted by key (byte-wise std::string order), each
  // value individually owned so that pointers into it survive insertions.
  class DictStorage {
   public:
    using Entry = std::pair<std::string, std::unique_ptr<Value>>;
    using const_iterator = std::vector<Entry>::const_iterator;

    DictStorage();
    DictStorage(DictStorage&&) noexcept;
    DictStorage& operator=(DictStorage&&) noexcept;
    DictStorage(const DictStorage&) = delete;
    DictStorage& operator=(const DictStorage&) = delete;
    ~DictStorage();

    // Iteration visits the entries in key order. The key of an entry cannot
    // be changed; its value can (the owning pointer is const, the value not).
    const_iterator begin() const { return entries_.begin(); }
    const_iterator end() const { return entries_.end(); }
    size_t size() const { return entries_.size(); }
    bool empty() const { return entries_.empty(); }

    // Null when absent.
    Value* Find(StringPiece key) const;
    // Inserts at the sorted position or replaces the value of an existing
    // key (the old value is destroyed). Returns the stored value.
    Value* InsertOrAssign(StringPiece key, Value&& value);
    // True when an entry was removed.
    bool Erase(StringPiece key);
    DictStorage Clone() const;

   private:
    std::vector<Entry>::iterator LowerBound(StringPiece key);
    std::vector<Entry>::const_iterator LowerBound(StringPiece key) const;

    std::vector<Entry> entries_;
  };

  Value() noexcept;
  // An empty value of the tag: false, 0, 0.0, empty text, bytes, dictionary
  // or list. DEAD (or anything above) traps.
  explicit Value(Type type);
  explicit Value(bool value);
  explicit Value(int32_t value);
  explicit Value(uint32_t value);
  explicit Value(uint64_t value);
  // NaN and infinities are stored as 0.0.
  explicit Value(double value);
  explicit Value(StringPiece value);
  explicit Value(const char* value);
  explicit Value(std::string&& value) noexcept;
  explicit Value(std::span<const uint8_t> value);
  explicit Value(BlobStorage&& value) noexcept;
  // Clones every entry / item.
  explicit Value(const DictStorage& value);
  explicit Value(std::span<const Value> value);
  // Takes the storage over.
  explicit Value(DictStorage&& value) noexcept;
  explicit Value(ListStorage&& value) noexcept;
  // INT64 and FLOAT values are only made empty through Value(Type); these
  // keep an int64_t or a float from silently picking another constructor.
  Value(int64_t) = delete;
  Value(float) = delete;

  // Takes the payload over; the source keeps its tag with an empty payload.
  Value(Value&& other) noexcept;
  Value& operator=(Value&& other) noexcept;
  Value(const Value&) = delete;
  Value& operator=(const Value&) = delete;
  ~Value();

  // Deep copy: dictionary entries and list items are cloned recursively.
  Value Clone() const;

  Type type() const { return type_; }
  static const char* GetTypeName(Type type);
  bool is_none() const { return type_ == Type::NONE; }
  bool is_bool() const { return type_ == Type::BOOLEAN; }
  bool is_int() const { return type_ == Type::INT32; }
  bool is_double() const { return type_ == Type::DOUBLE; }
  bool is_string() const { return type_ == Type::STRING; }
  bool is_blob() const { return type_ == Type::BINARY; }
  bool is_dict() const { return type_ == Type::DICTIONARY; }
  bool is_list() const { return type_ == Type::LIST; }
  // Any of INT32, UINT32, INT64, UINT64.
  bool is_integer() const;

  // Typed access; each traps on a tag it does not accept.
  bool GetBool() const;                 // BOOLEAN
  int32_t GetInt() const;               // INT32
  uint32_t GetUint32() const;           // INT32, UINT32
  // INT32, UINT32, INT64, UINT64. A 32-bit payload is sign-extended, for
  // UINT32 too: stored integers are read this way throughout the system.
  int64_t GetInt64() const;
  uint64_t GetUint64() const;           // the same 64 bits as GetInt64
  float GetFloat() const;               // FLOAT
  double GetDouble() const;             // DOUBLE, INT32 (converted)
  const std::string& GetString() const; // STRING
  std::string& GetString();
  const BlobStorage& GetBlob() const;   // BINARY
  BlobStorage& GetBlob();
  const DictStorage& GetDict() const;   // DICTIONARY
  DictStorage& GetDict();
  const ListStorage& GetList() const;   // LIST
  ListStorage& GetList();

  // Dictionary operations: each traps unless this is a DICTIONARY.
  // Lookups return null (or nothing) when the key is absent.
  Value* FindKey(StringPiece key);
  const Value* FindKey(StringPiece key) const;
  // Null unless the entry has exactly |type|.
  Value* FindKeyOfType(StringPiece key, Type type);
  const Value* FindKeyOfType(StringPiece key, Type type) const;
  // Present only for exactly BOOLEAN / INT32 / UINT32.
  std::optional<bool> FindBoolKey(StringPiece key) const;
  std::optional<int32_t> FindIntKey(StringPiece key) const;
  std::optional<uint32_t> FindUint32Key(StringPiece key) const;
  // Present for any integer tag, read as GetInt64 / GetUint64.
  std::optional<int64_t> FindInt64Key(StringPiece key) const;
  std::optional<uint64_t> FindUint64Key(StringPiece key) const;
  const std::string* FindStringKey(StringPiece key) const;
  std::string* FindStringKey(StringPiece key);
  const BlobStorage* FindBlobKey(StringPiece key) const;
  const Value* FindDictKey(StringPiece key) const;
  Value* FindDictKey(StringPiece key);
  const Value* FindListKey(StringPiece key) const;
  Value* FindListKey(StringPiece key);
  // Follows keys separated by "." through nested dictionaries. An empty path
  // is this dictionary; an empty component looks up the empty key; one
  // trailing dot is ignored. Null when a step is missing or an intermediate
  // value is not a dictionary.
  const Value* FindPath(StringPiece path) const;
  Value* FindPath(StringPiece path);
  const std::string* FindStringPath(StringPiece path) const;

  // Inserts or replaces (the old value is destroyed); returns the stored
  // value, which stays valid while other keys are inserted.
  Value* SetKey(StringPiece key, Value&& value);
  Value* SetBoolKey(StringPiece key, bool value);
  Value* SetIntKey(StringPiece key, int32_t value);
  Value* SetUint32Key(StringPiece key, uint32_t value);
  Value* SetUint64Key(StringPiece key, uint64_t value);
  Value* SetDoubleKey(StringPiece key, double value);
  Value* SetStringKey(StringPiece key, StringPiece value);
  Value* SetStringKey(StringPiece key, const char* value);
  Value* SetStringKey(StringPiece key, std::string&& value);
  // True when the key existed.
  bool RemoveKey(StringPiece key);
  bool DictEmpty() const;
  size_t DictSize() const;

  // List operations: each traps unless this is a LIST.
  void Append(Value&& value);
  void Append(bool value);
  void Append(int32_t value);
  void Append(uint32_t value);
  void Append(uint64_t value);
  void Append(StringPiece value);
  void Append(const char* value);
  void Append(std::string&& value);

  // Deep equality: same tag and equal payloads (dictionaries entry by entry).
  friend bool operator==(const Value& lhs, const Value& rhs);

 protected:
  // Type check used by every typed operation; traps on a mismatch.
  void CheckType(Type expected) const;

 private:
  void InitEmpty(Type type);
  void MoveFrom(Value&& other) noexcept;
  void Release() noexcept;

  Type type_;
  union {
    bool bool_value_;
    int32_t int32_value_;  // INT32 and UINT32 share this slot
    int64_t int64_value_;  // INT64 and UINT64 share this slot
    float float_value_;
    double double_value_;
    std::string string_value_;
    BlobStorage binary_value_;
    DictStorage dict_;
    ListStorage list_;
  };
};

}  // namespace base

#endif  // NEROVA_CORE_FOUNDATION_VALUE_VALUE_H_
