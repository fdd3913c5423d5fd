#include "core/foundation/pb/pb_field_reader.h"

#include <algorithm>
#include <cstring>

#include <google/protobuf/io/coded_stream.h>
#include <google/protobuf/wire_format_lite.h>

#include "core/foundation/pb/pb_block_list.h"

namespace {

using google::protobuf::internal::WireFormatLite;
using google::protobuf::io::CodedInputStream;

const std::string& EmptyString() {
  static const std::string* const kEmpty = new std::string();
  return *kEmpty;
}

// True when |data| starts with a complete varint (at most ten bytes).
bool StartsWithCompleteVarint(const uint8_t* data, std::size_t size) {
  for (std::size_t i = 0; i < size && i < 10; ++i) {
    if ((data[i] & 0x80) == 0) return true;
  }
  return false;
}

// A byte string this long is copied into a text of its own at once (the one
// copy it would need as a text anyway) rather than into the shared input.
constexpr uint32_t kOwnTextSize = 4096;

// A store whose input grew beyond this is not kept for the next parse.
constexpr std::size_t kMaxCachedInput = 64 * 1024;
// Nor one whose records (192 KB) or sub-message readers grew beyond these.
constexpr std::size_t kMaxCachedRecords = 8 * 1024;
constexpr std::size_t kMaxCachedReaders = 1024;

// Tags of one or two bytes (fields below 2048) are read inline.
constexpr uint32_t kTwoByteTags = (1u << 14) - 1;

// The texts kept for reuse: at most this many strings, and this many bytes
// of their memory, none larger than a text of its own (kOwnTextSize).
constexpr std::size_t kKeptTexts = 1024;
constexpr std::size_t kKeptTextBytes = 64 * 1024;

}  // namespace

// The store of a reader that parsed its own input and of every sub-message
// reader under it. Texts and readers live in containers that never move them.
struct PbFieldReader::Shared : std::enable_shared_from_this<Shared> {
  // Each reader's records, one run per reader, in one array so a reader
  // reaches its records by index. Parsing a sub-message may move the array:
  // readers hold indexes into it, never pointers, across a parse.
  // Readers keep the address of |data| to reach them without a call.
  struct Records {
    Record* data = nullptr;
    std::size_t size = 0;
    std::size_t capacity = 0;

    Records() = default;
    Records(const Records&) = delete;
    Records& operator=(const Records&) = delete;
    ~Records() { delete[] data; }

    // Makes room for at least one more record.
    void Grow() {
      std::size_t grown = capacity < 64 ? 64 : capacity * 2;
      Record* moved = new Record[grown];
      if (size != 0) std::memcpy(static_cast<void*>(moved), data, size * sizeof(Record));
      delete[] data;
      data = moved;
      capacity = grown;
    }
  };

  // Byte strings made into texts. The first |used| are this parse's;
  // the strings after them are kept from earlier parses so that a new text
  // reuses their memory instead of allocating its own.
  struct Texts {
    PbBlockList<std::string> strings;
    std::size_t used = 0;
    std::size_t heap_bytes = 0;  // memory the strings hold beyond their own room
    const std::size_t inline_capacity = std::string().capacity();

    std::size_t HeapBytes(const std::string& text) const {
      return text.capacity() > inline_capacity ? text.capacity() : 0;
    }
    // A text of [data, data + length); its index + 1 in the list.
    uint32_t Add(const char* data, std::size_t length) {
      if (used < strings.size()) {
        std::string& text = strings[used];
        heap_bytes -= HeapBytes(text);
        text.assign(data, length);
        heap_bytes += HeapBytes(text);
      } else {
        heap_bytes += HeapBytes(strings.emplace_back(data, length));
      }
      return static_cast<uint32_t>(++used);
    }
    // Ends the use of every text; keeps a bounded number, and bounded memory,
    // for the next parse.
    void Clear();
    void Free(std::string* text) {
      heap_bytes -= HeapBytes(*text);
      std::string().swap(*text);
    }
  };

  std::string input;  // the byte strings of the input, back to back
  Texts texts;
  Records records;
  PbBlockList<PbFieldReader> readers;
};

void PbFieldReader::Shared::Texts::Clear() {
  // Only the texts of this parse can have grown since the last Clear.
  for (std::size_t i = 0; i < used; ++i) {
    if (strings[i].capacity() >= kOwnTextSize) Free(&strings[i]);
  }
  used = 0;
  if (heap_bytes > kKeptTextBytes) {
    for (std::size_t i = 0; i < strings.size(); ++i) Free(&strings[i]);
  }
  if (strings.size() > kKeptTexts) {
    for (std::size_t i = kKeptTexts; i < strings.size(); ++i) Free(&strings[i]);
    strings.Truncate(kKeptTexts);
  }
}

// A store for a new top-level parse. Each thread keeps the store of its last
// parse and takes it again once nothing else holds it (no reader or handed
// out sub-message), so decoding one message after another does not allocate
// and free a store each time.
std::shared_ptr<PbFieldReader::Shared> PbFieldReader::AcquireShared() {
  thread_local std::shared_ptr<Shared> cached;
  if (cached && cached.use_count() == 1 && cached->input.capacity() <= kMaxCachedInput &&
      cached->records.capacity <= kMaxCachedRecords && cached->readers.size() <= kMaxCachedReaders) {
    cached->readers.Truncate(0);
    cached->records.size = 0;
    cached->texts.Clear();
    cached->input.clear();
    return cached;
  }
  cached = std::make_shared<Shared>();
  return cached;
}

PbFieldReader::PbFieldReader() = default;
PbFieldReader::PbFieldReader(PassKey, Shared* shared) : shared_(shared), records_(&shared->records.data) {}
PbFieldReader::~PbFieldReader() = default;

void PbFieldReader::Reset() {
  owned_.reset();
  shared_ = nullptr;
  records_ = nullptr;
  begin_ = end_ = next_ = 0;
  messages_.clear();
  presence_ = 0;
}

bool PbFieldReader::ParseFromArray(const void* data, std::size_t size) {
  // Readers already handed out keep the store they were read from.
  Reset();
  if (data == nullptr || size == 0 || size > kMaxMessageSize) return false;
  owned_ = AcquireShared();
  shared_ = owned_.get();
  records_ = &shared_->records.data;
  std::size_t small_bytes = 0;
  bool sorted = true;
  bool ok;
  if (size <= kMaxCachedInput) {
    // A small message is copied whole in one step and read in place.
    shared_->input.assign(static_cast<const char*>(data), size);
    ok = ParseFields(reinterpret_cast<const uint8_t*>(shared_->input.data()), size, &small_bytes, &sorted);
  } else {
    // A large one keeps only its byte strings, and gives the long ones a
    // text of their own at once, so no byte is copied twice.
    ok = ParseFields(static_cast<const uint8_t*>(data), size, &small_bytes, &sorted);
    OwnByteStrings(small_bytes);
  }
  if (!sorted) SortRecords();
  return ok;
}

void PbFieldReader::OwnByteStrings(std::size_t small_bytes) {
  Record* records = shared_->records.data;
  // Reserved once, so the pointers taken below stay valid.
  std::string& input = shared_->input;
  input.reserve(small_bytes);
  for (std::size_t i = begin_; i < end_; ++i) {
    Record& r = records[i];
    if (!(r.key & 1)) continue;
    if (r.length >= kOwnTextSize) {
      r.text = shared_->texts.Add(r.data, r.length);
      r.data = shared_->texts.strings[r.text - 1].data();
    } else {
      const char* copy = input.data() + input.size();
      input.append(r.data, r.length);
      r.data = copy;
    }
  }
}

void PbFieldReader::SortRecords() {
  // A stable sort keeps each field's order of appearance.
  Record* records = shared_->records.data;
  std::stable_sort(records + begin_, records + end_, [](const Record& a, const Record& b) { return a.key < b.key; });
  // The first records of the fields moved: index them again.
  uint32_t last_field = ~0u;
  for (std::size_t i = begin_; i < end_; ++i) {
    uint32_t field = records[i].key >> 1;
    if (field == last_field) continue;
    last_field = field;
    if (field < kDenseFields) first_[field] = i - begin_ < kFar ? static_cast<uint16_t>(i - begin_) : kFar;
  }
}

bool PbFieldReader::ParseFields(const uint8_t* data, std::size_t size, std::size_t* small_bytes, bool* sorted) {
  Shared::Records& records = shared_->records;
  const std::size_t begin = records.size;
  begin_ = end_ = next_ = begin;
  // The loop keeps its state in locals (the stream's own calls could
  // otherwise make the compiler reload members after each one) and writes
  // each record in place.
  Record* out = records.data;
  std::size_t n = begin;
  std::size_t small = 0;
  uint64_t presence = presence_;
  uint32_t last_key = 0;
  bool in_order = true;
  bool ok = true;
  CodedInputStream in(data, static_cast<int>(size));
  for (;;) {
    const void* at;
    int left;
    in.GetDirectBufferPointerInline(&at, &left);
    uint32_t tag = in.ReadTagWithCutoffNoLastTag(kTwoByteTags).first;
    if (tag == 0) {
      // The end of the input, or a literal zero tag (which ends the message
      // as a terminating zero byte does); a cut-off tag varint is an error.
      ok = left == 0 || StartsWithCompleteVarint(static_cast<const uint8_t*>(at), static_cast<std::size_t>(left));
      break;
    }
    if (n == records.capacity) {
      records.size = n;
      records.Grow();
      out = records.data;
    }
    Record& r = out[n];
    const uint32_t field = WireFormatLite::GetTagFieldNumber(tag);
    uint32_t key = field << 1;
    r.length = 0;
    r.text = 0;
    switch (WireFormatLite::GetTagWireType(tag)) {
      case WireFormatLite::WIRETYPE_VARINT:
        ok = in.ReadVarint64(&r.value);
        break;
      case WireFormatLite::WIRETYPE_FIXED64:
        ok = in.ReadLittleEndian64(&r.value);
        break;
      case WireFormatLite::WIRETYPE_FIXED32: {
        uint32_t v32;
        ok = in.ReadLittleEndian32(&v32);
        r.value = v32;  // zero-extended
        break;
      }
      case WireFormatLite::WIRETYPE_LENGTH_DELIMITED: {
        uint32_t length;
        if (!(ok = in.ReadVarint32(&length))) break;
        in.GetDirectBufferPointerInline(&at, &left);
        if (!(ok = length <= static_cast<uint32_t>(left))) break;
        key |= 1;
        r.data = static_cast<const char*>(at);
        r.length = length;
        if (length < kOwnTextSize) small += length;
        in.Skip(static_cast<int>(length));  // within the one flat buffer
        break;
      }
      case WireFormatLite::WIRETYPE_END_GROUP:
        break;
      default:  // start group, 6, 7
        ok = false;
    }
    if (!ok || WireFormatLite::GetTagWireType(tag) == WireFormatLite::WIRETYPE_END_GROUP) break;
    r.key = key;
    // Encoders write fields in ascending order, so a sort is rarely needed.
    in_order &= key >= last_key;
    last_key = key;
    if (field < kDenseFields) {
      const uint64_t bit = uint64_t{1} << field;
      if (!(presence & bit)) {
        presence |= bit;
        first_[field] = n - begin < kFar ? static_cast<uint16_t>(n - begin) : kFar;
      }
    }
    ++n;
  }
  records.size = end_ = n;
  presence_ = presence;
  *small_bytes += small;
  if (!in_order) *sorted = false;
  return ok;
}

inline const PbFieldReader::Record& PbFieldReader::At(std::size_t record) const {
  return shared_->records.data[record];
}

PbFieldReader* PbFieldReader::ParseSubMessage(std::size_t record) {
  const Record r = At(record);  // a copy: parsing grows the records
  if (r.length == 0 || r.length > kMaxMessageSize) return nullptr;
  Shared& shared = *shared_;
  PbFieldReader& reader = shared.readers.emplace_back(PassKey(), &shared);
  // The bytes already live in the store, so the sub-reader reads them in
  // place; its own byte strings point into the same bytes.
  std::size_t unused_bytes = 0;
  bool sorted = true;
  if (!reader.ParseFields(reinterpret_cast<const uint8_t*>(r.data), r.length, &unused_bytes, &sorted)) {
    shared.records.size = reader.begin_;
    shared.readers.Truncate(shared.readers.size() - 1);
    return nullptr;
  }
  if (!sorted) reader.SortRecords();
  return &reader;
}

std::shared_ptr<PbFieldReader> PbFieldReader::Share(PbFieldReader* reader) const {
  if (reader == nullptr) return nullptr;
  // Shares ownership of the store, which owns the reader.
  return std::shared_ptr<PbFieldReader>(shared_->shared_from_this(), reader);
}


const std::string& PbFieldReader::Text(std::size_t record) const {
  Record& r = shared_->records.data[record];
  if (r.text == 0) {
    r.text = shared_->texts.Add(r.data, r.length);
  }
  return shared_->texts.strings[r.text - 1];
}

std::size_t PbFieldReader::Search(uint64_t key) const {
  const Record* records = shared_->records.data;
  // Fields are mostly read in ascending order: the one after the last run
  // found is the likely next one.
  if (next_ < end_ && records[next_].key == key && (next_ == begin_ || records[next_ - 1].key < key)) return next_;
  std::size_t lo = begin_, hi = end_;
  while (lo < hi) {
    std::size_t mid = lo + (hi - lo) / 2;
    if (records[mid].key < key) {
      lo = mid + 1;
    } else {
      hi = mid;
    }
  }
  return lo;
}

const PbFieldReader::Record* PbFieldReader::First(uint64_t key) const {
  const uint64_t field = key >> 1;
  if (field < kDenseFields) {
    if (!((presence_ >> field) & 1)) return nullptr;
    if (first_[field] != kFar) {
      const Record& r = At(begin_ + first_[field]);
      if (r.key == key) return &r;
      // Numbers sort first: a field that starts with a byte string has no
      // numbers; one that starts with numbers may still have byte strings.
      if (!(key & 1)) return nullptr;
    }
  }
  if (begin_ == end_) return nullptr;
  std::size_t first = Search(key);
  if (first == end_ || At(first).key != key) return nullptr;
  next_ = first + 1;
  return &At(first);
}

PbFieldReader::Run PbFieldReader::Find(uint64_t key) const {
  const Record* first_record = First(key);
  if (first_record == nullptr) return {begin_, begin_};
  const Record* records = shared_->records.data;
  const std::size_t first = static_cast<std::size_t>(first_record - records);
  // Most fields have one value; a long repeated run ends by binary search.
  std::size_t last = first + 1;
  while (last < end_ && last < first + 4 && records[last].key == key) ++last;
  if (last < end_ && records[last].key == key) {
    std::size_t hi = end_;
    while (last < hi) {
      std::size_t mid = last + (hi - last) / 2;
      if (records[mid].key == key) {
        last = mid + 1;
      } else {
        hi = mid;
      }
    }
  }
  next_ = last;
  return {first, last};
}

bool PbFieldReader::HasField(uint32_t field) const {
  if (field < kDenseFields) return (presence_ >> field) & 1;
  return First(uint64_t{field} << 1) != nullptr || First((uint64_t{field} << 1) | 1) != nullptr;
}

uint64_t PbFieldReader::FirstNumber(uint32_t field) const {
  const Record* r = First(uint64_t{field} << 1);
  return r != nullptr ? r->value : 0;
}


const std::string& PbFieldReader::GetString(uint32_t field) const {
  const Record* r = First((uint64_t{field} << 1) | 1);
  return r != nullptr ? Text(static_cast<std::size_t>(r - shared_->records.data)) : EmptyString();
}

uint32_t PbFieldReader::GetRepeatedUint32Size(uint32_t field) const {
  return static_cast<uint32_t>(Find(uint64_t{field} << 1).size());
}

uint32_t PbFieldReader::GetRepeatedUint64Size(uint32_t field) const { return GetRepeatedUint32Size(field); }

uint32_t PbFieldReader::GetRepeatedUint32(uint32_t field, uint32_t index) const {
  return static_cast<uint32_t>(GetRepeatedUint64(field, index));
}

uint64_t PbFieldReader::GetRepeatedUint64(uint32_t field, uint32_t index) const {
  Run run = Find(uint64_t{field} << 1);
  return index < run.size() ? At(run.begin + index).value : 0;
}

uint32_t PbFieldReader::GetRepeatedStringSize(uint32_t field) const {
  return static_cast<uint32_t>(Find((uint64_t{field} << 1) | 1).size());
}

const std::string& PbFieldReader::GetRepeatedString(uint32_t field, uint32_t index) const {
  Run run = Find((uint64_t{field} << 1) | 1);
  return index < run.size() ? Text(run.begin + index) : EmptyString();
}

PbFieldReader::MessageCache& PbFieldReader::CacheFor(uint32_t field) {
  for (MessageCache& cache : messages_) {
    if (cache.field == field) return cache;
  }
  // Room for the few sub-messages a reader usually opens, so the first
  // ones do not each move the list.
  if (messages_.capacity() == 0) messages_.reserve(4);
  messages_.push_back(MessageCache{field, nullptr, false, {}});
  return messages_.back();
}

std::shared_ptr<PbFieldReader> PbFieldReader::GetMessage(uint32_t field) {
  Run run = Find((uint64_t{field} << 1) | 1);
  if (run.size() == 0) return nullptr;
  MessageCache& cache = CacheFor(field);
  if (cache.single == nullptr) cache.single = ParseSubMessage(run.begin);
  return Share(cache.single);
}

int PbFieldReader::GetRepeatedMessageSize(uint32_t field) {
  Run run = Find((uint64_t{field} << 1) | 1);
  if (run.size() == 0) return 0;
  MessageCache& cache = CacheFor(field);
  if (!cache.repeated_filled) {
    cache.repeated_filled = true;
    cache.repeated.reserve(run.size());
    for (std::size_t i = run.begin; i < run.end; ++i) {
      if (PbFieldReader* reader = ParseSubMessage(i)) cache.repeated.push_back(reader);
    }
  }
  return static_cast<int>(cache.repeated.size());
}

std::shared_ptr<PbFieldReader> PbFieldReader::GetRepeatedMessage(uint32_t field, uint32_t index) {
  if (index >= static_cast<uint32_t>(GetRepeatedMessageSize(field))) return nullptr;
  return Share(CacheFor(field).repeated[index]);
}
