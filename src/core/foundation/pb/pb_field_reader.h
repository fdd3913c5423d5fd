// PbFieldReader: one received protocol-buffer message, read field by field
// without generated classes. ParseFromArray records every field of the top
// level (numbers as 64 bits, length-delimited values as byte strings);
// embedded messages are parsed only when asked for, and then cached.
//
// Getters take the field number first and give the first value of a field,
// or false / 0 / the empty text when it is absent. No zigzag or packed
// decoding: a packed field is one byte string.
//
// ParseFromArray copies the input once; byte strings and embedded messages
// are then read in place (a byte string becomes a std::string the first time
// a getter returns it), and sub-message readers live in a store shared with
// the reader that parsed the input, so reading sub-messages allocates little.
// Each reader notes where the first value of each field below 64 lies, so
// reading those fields costs no search.
//
// Built, used and dropped on one thread within one codec call; not shared
// between threads. Owned through unique_ptr (IPbCodec::Decode) or shared_ptr
// (sub-messages, which keep the store they read from alive).
#ifndef NEROVA_CORE_FOUNDATION_PB_PB_FIELD_READER_H_
#define NEROVA_CORE_FOUNDATION_PB_PB_FIELD_READER_H_

#include <bit>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class PbFieldReader {
 public:
  // Inputs larger than this do not parse (the coded streams' default
  // total-bytes limit).
  static constexpr std::size_t kMaxMessageSize = 64u << 20;

  PbFieldReader();
  PbFieldReader(const PbFieldReader&) = delete;
  PbFieldReader& operator=(const PbFieldReader&) = delete;
  virtual ~PbFieldReader();

  // Reads the fields of one message, replacing what the reader held. False
  // for a null pointer, a size of 0 or above kMaxMessageSize, a start-group
  // or unknown wire type, and any value that runs past the input (a
  // truncated varint, a length past the end); the fields read before the
  // fault stay. A zero tag or an end-group tag ends the message early with
  // success.
  bool ParseFromArray(const void* data, std::size_t size);

  bool HasField(uint32_t field) const;

  // The number getters are inline: a field below 64 is found with a bit
  // test and one index.
  bool GetBool(uint32_t field) const { return GetUint64(field) != 0; }
  // The low 32 bits of the first number.
  int32_t GetInt32(uint32_t field) const { return static_cast<int32_t>(GetUint64(field)); }
  uint32_t GetUint32(uint32_t field) const { return static_cast<uint32_t>(GetUint64(field)); }
  int64_t GetInt64(uint32_t field) const { return static_cast<int64_t>(GetUint64(field)); }
  inline uint64_t GetUint64(uint32_t field) const;
  double GetDouble(uint32_t field) const { return std::bit_cast<double>(GetUint64(field)); }  // its 64 bits
  // The first byte string, or a shared empty string.
  const std::string& GetString(uint32_t field) const;

  // Repeated numbers (in order of appearance) and byte strings; 0 or the
  // shared empty string for an index out of range.
  uint32_t GetRepeatedUint32Size(uint32_t field) const;
  uint32_t GetRepeatedUint64Size(uint32_t field) const;
  uint32_t GetRepeatedUint32(uint32_t field, uint32_t index) const;
  uint64_t GetRepeatedUint64(uint32_t field, uint32_t index) const;
  uint32_t GetRepeatedStringSize(uint32_t field) const;
  const std::string& GetRepeatedString(uint32_t field, uint32_t index) const;

  // The first byte string parsed as a message; null when the field is
  // absent or the bytes do not parse (an empty value never parses). A
  // successful parse is cached; a failed one is tried again next time.
  std::shared_ptr<PbFieldReader> GetMessage(uint32_t field);
  // Parses every byte string of the field once and returns how many parse.
  int GetRepeatedMessageSize(uint32_t field);
  // The index-th sub-message among those that parse; null out of range.
  std::shared_ptr<PbFieldReader> GetRepeatedMessage(uint32_t field, uint32_t index);

 private:
  struct Shared;
  // Lets only the store construct sub-message readers.
  struct PassKey {
    explicit PassKey() = default;
  };

 public:
  PbFieldReader(PassKey, Shared* shared);

 private:
  // One value: key = field << 1 | (1 for a byte string); a number's value,
  // or a byte string's bytes in the store, its length and, once made, the
  // index + 1 of its text. A reader's records are kept sorted by key, values
  // of one key in order of appearance, so a field's numbers and strings are
  // each one run.
  struct Record {
    uint32_t key;  // wire field numbers are below 2^29
    uint32_t length;
    union {
      uint64_t value;
      const char* data;
    };
    uint32_t text;
  };
  // Indexes into the store's records.
  struct Run {
    std::size_t begin;
    std::size_t end;
    std::size_t size() const { return end - begin; }
  };
  struct MessageCache {
    uint32_t field;
    PbFieldReader* single;
    bool repeated_filled;
    std::vector<PbFieldReader*> repeated;
  };

  // Fields below this have a presence bit and a slot in first_.
  static constexpr uint32_t kDenseFields = 64;
  // A first_ slot for a field whose first record lies too far for 16 bits.
  static constexpr uint16_t kFar = 0xFFFF;

  void Reset();
  // Appends the fields of [data, data + size) to the store's records;
  // adds the bytes of the byte strings short enough to share the store's
  // input to |*small_bytes| and clears |*sorted| when a field comes after a
  // higher one.
  bool ParseFields(const uint8_t* data, std::size_t size, std::size_t* small_bytes, bool* sorted);
  void SortRecords();
  // Copies the byte strings (|small_bytes| of them into the shared input)
  // into the store, so nothing points at the caller's input any more.
  void OwnByteStrings(std::size_t small_bytes);
  // A sub-message reader parsed from |record|'s bytes, or null.
  PbFieldReader* ParseSubMessage(std::size_t record);
  std::shared_ptr<PbFieldReader> Share(PbFieldReader* reader) const;
  static std::shared_ptr<Shared> AcquireShared();
  const std::string& Text(std::size_t record) const;
  const Record& At(std::size_t record) const;
  // The first record of |key|, or null; Find gives the whole run.
  const Record* First(uint64_t key) const;
  uint64_t FirstNumber(uint32_t field) const;
  Run Find(uint64_t key) const;
  // Where the run of |key| starts, by binary search (or the hint next_).
  std::size_t Search(uint64_t key) const;
  MessageCache& CacheFor(uint32_t field);

  std::shared_ptr<Shared> owned_;  // set on a reader that parsed its own input
  Shared* shared_ = nullptr;       // where the records live; null before a parse
  Record* const* records_ = nullptr;  // the store's records (they may move)
  std::size_t begin_ = 0;          // this reader's records in the store
  std::size_t end_ = 0;
  mutable std::size_t next_ = 0;   // the record after the last run found
  std::vector<MessageCache> messages_;
  uint64_t presence_ = 0;  // bit n: field n (< kDenseFields) was read
  // first_[n]: where field n's first record lies, counted from begin_, or
  // kFar. Only the slots of fields with their presence bit set are written
  // and read, so a reader never clears the others.
  uint16_t first_[kDenseFields];
};

inline uint64_t PbFieldReader::GetUint64(uint32_t field) const {
  if (field < kDenseFields) {
    if (!((presence_ >> field) & 1)) return 0;
    if (first_[field] != kFar) {
      // Numbers sort before byte strings: the first record holds the first
      // number, if the field has any.
      const Record& r = (*records_)[begin_ + first_[field]];
      return r.key == field << 1 ? r.value : 0;
    }
  }
  return FirstNumber(field);
}

#endif  // NEROVA_CORE_FOUNDATION_PB_PB_FIELD_READER_H_
