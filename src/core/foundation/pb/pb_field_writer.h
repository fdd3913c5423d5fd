// PbFieldWriter: one protocol-buffer message under construction, written
// field by field without generated classes. Values are appended per field
// number; adding to a field again makes it repeated. SerializeToArray writes
// the fields in ascending field number (each field's values in the order they
// were added, never packed) and leaves out embedded messages that encode to
// nothing.
//
// A writer and all the embedded messages under it keep their values in one
// shared store (a list of entries, one byte buffer, the child writers), so
// adding a sub-message or a value allocates nothing beyond the store's
// occasional growth. Each thread keeps the store of its last writer for the
// next one, once nothing holds it any more.
//
// Built, used and dropped on one thread within one codec call. Children
// returned by AddMessage are owned by their parent's store (and shared with
// the caller that fills them: a child handed out keeps the store alive).
#ifndef NEROVA_CORE_FOUNDATION_PB_PB_FIELD_WRITER_H_
#define NEROVA_CORE_FOUNDATION_PB_PB_FIELD_WRITER_H_

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class PbFieldWriter {
 public:
  PbFieldWriter();
  PbFieldWriter(const PbFieldWriter&) = delete;
  PbFieldWriter& operator=(const PbFieldWriter&) = delete;
  virtual ~PbFieldWriter();

  // Each appends one value (written even when 0 or empty) and makes its kind
  // the field's kind. Only the values of the field's last kind are written:
  // numbers for the number kinds (each encoded as the last kind says),
  // byte strings for bytes, children for messages.
  void AddBool(uint32_t field, bool value);
  void AddInt32(uint32_t field, int32_t value);  // sign-extended: 10 bytes when negative
  void AddUint32(uint32_t field, uint32_t value);
  void AddInt64(uint32_t field, int64_t value);
  void AddUint64(uint32_t field, uint64_t value);
  void AddDouble(uint32_t field, double value);  // fixed 64 bits
  void AddBytes(uint32_t field, const void* data, uint32_t length);
  void AddString(uint32_t field, const std::string& value);
  // Appends an empty embedded message and returns it for filling; its
  // content is encoded when this writer is serialised.
  std::shared_ptr<PbFieldWriter> AddMessage(uint32_t field);

  // True when a value of any kind was added under |field|.
  bool HasField(uint32_t field) const;

  // The exact number of bytes SerializeToArray writes. Messages of 2 GiB or
  // more are not supported: their size reads as 0.
  uint32_t ByteSize() const;

  // Writes the message into |buffer| (at least ByteSize() bytes). False when
  // the writer holds no field, or when its fields encode to nothing.
  bool SerializeToArray(uint8_t* buffer) const;

 private:
  enum class Kind : uint8_t { kBool, kInt32, kUint32, kInt64, kUint64, kDouble, kBytes, kMessage };
  struct Tree;
  // Lets only the store construct child writers.
  struct PassKey {
    explicit PassKey() = default;
  };

 public:
  PbFieldWriter(PassKey, Tree* tree);

 private:
  // One added value: a number (as 64 bits), the offset of a byte string in
  // the store's bytes (with its length), or the address of a child. A
  // writer's entries are chained through |next| in order of addition (the
  // store never moves them).
  struct Entry {
    uint32_t field;
    Kind kind;
    uint32_t length;
    Entry* next;
    uint64_t value;
  };

  static bool SameList(Kind a, Kind b);
  void MakeTree();
  void Add(uint32_t field, Kind kind, uint64_t value, uint32_t length = 0);
  // Calls |visit| (kind of the field, entry) for every entry that is
  // written, in output order.
  template <typename Visit>
  void ForEachWritten(Visit&& visit) const;
  // True when every value is written with its own kind in order of
  // addition: fields added in ascending order, each with one kind.
  bool Simple() const { return sorted_ && !mixed_; }
  static uint64_t ScalarSize(Kind kind, const Entry& e);
  static const PbFieldWriter& ChildOf(const Entry& e);
  uint64_t MessageSize(const Entry& e) const;
  // Sizes, caching each child's size for the write that follows.
  uint64_t ComputeSize() const;
  uint8_t* WriteEntry(Kind kind, const Entry& e, uint8_t* out) const;
  uint8_t* WriteTo(uint8_t* out) const;

  std::shared_ptr<Tree> owned_tree_;  // set on the writer that made the store
  Tree* tree_ = nullptr;              // null until the first value
  Entry* first_ = nullptr;
  Entry* last_ = nullptr;
  bool sorted_ = true;         // entries already in ascending field order
  bool mixed_ = false;         // a field got values of more than one kind
  bool has_messages_ = false;  // a child was added
  bool oversized_ = false;     // a value too large to encode was added
  uint64_t scalar_size_ = 0;   // encoded size of the values that are not children
  mutable uint64_t cached_size_ = 0;
};

#endif  // NEROVA_CORE_FOUNDATION_PB_PB_FIELD_WRITER_H_
