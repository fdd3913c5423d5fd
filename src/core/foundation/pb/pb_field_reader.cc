#include "core/foundation/pb/pb_field_reader.h"

#include <algorithm>
#include <bit>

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

}  // namespace

// The store of a reader that parsed its own input and of every sub-message
// reader under it. Texts and readers live in containers that never move them.
struct PbFieldReader::Shared : std::enable_shared_from_this<Shared> {
  std::string input;                    // the byte strings of the input, back to back
  PbBlockList<std::string> texts;       // byte strings made into texts
  PbBlockList<Record> records;          // each reader's records, one run per reader
  PbBlockList<PbFieldReader> readers;
};

namespace {

// A byte string this long is copied into a text of its own at once (the one
// copy it would need as a text anyway) rather than into the shared input.
constexpr uint32_t kOwnTextSize = 4096;

// A store whose input grew beyond this is not kept for the next parse.
constexpr std::size_t kMaxCachedInput = 64 * 1024;

}  // namespace

// A store for a new top-level parse. Each thread keeps the store of its last
// parse and takes it again once nothing else holds it (no reader or handed
// out sub-message), so decoding one message after another does not allocate
// and free a store each time.
std::shared_ptr<PbFieldReader::Shared> PbFieldReader::AcquireShared() {
  thread_local std::shared_ptr<Shared> cached;
  if (cached && cached.use_count() == 1 && cached->input.capacity() <= kMaxCachedInput) {
    cached->readers.Truncate(0);
    cached->records.Truncate(0);
    cached->texts.Truncate(0);
    cached->input.clear();
    return cached;
  }
  cached = std::make_shared<Shared>();
  return cached;
}

PbFieldReader::PbFieldReader() = default;
PbFieldReader::PbFieldReader(PassKey, Shared* shared) : shared_(shared) {}
PbFieldReader::~PbFieldReader() = default;

void PbFieldReader::Reset() {
  owned_.reset();
  shared_ = nullptr;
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
  auto& records = shared_->records;
  // Reserved once, so the pointers taken below stay valid.
  std::string& input = shared_->input;
  input.reserve(small_bytes);
  for (std::size_t i = begin_; i < end_; ++i) {
    Record& r = records[i];
    if (!(r.key & 1)) continue;
    if (r.length >= kOwnTextSize) {
      r.data = shared_->texts.emplace_back(r.data, r.length).data();
      r.text = static_cast<uint32_t>(shared_->texts.size());
    } else {
      const char* copy = input.data() + input.size();
      input.append(r.data, r.length);
      r.data = copy;
    }
  }
}

void PbFieldReader::SortRecords() {
  // A stable sort keeps each field's order of appearance.
  auto& records = shared_->records;
  std::vector<Record> run;
  run.reserve(end_ - begin_);
  for (std::size_t k = begin_; k < end_; ++k) run.push_back(records[k]);
  std::stable_sort(run.begin(), run.end(), [](const Record& a, const Record& b) { return a.key < b.key; });
  for (std::size_t k = begin_; k < end_; ++k) records[k] = run[k - begin_];
}

bool PbFieldReader::ParseFields(const uint8_t* data, std::size_t size, std::size_t* small_bytes, bool* sorted) {
  auto& records = shared_->records;
  begin_ = end_ = next_ = records.size();
  CodedInputStream in(data, static_cast<int>(size));
  bool ok = true;
  uint64_t last_key = 0;
  for (;;) {
    std::size_t position = static_cast<std::size_t>(in.CurrentPosition());
    uint32_t tag = in.ReadTag();
    if (tag == 0) {
      // The end of the input, or a literal zero tag (which ends the message
      // as a terminating zero byte does); a cut-off tag varint is an error.
      ok = position == size || StartsWithCompleteVarint(data + position, size - position);
      break;
    }
    uint32_t field = WireFormatLite::GetTagFieldNumber(tag);
    Record record{static_cast<uint64_t>(field) << 1, 0, nullptr, 0, 0};
    bool stop = false;
    switch (WireFormatLite::GetTagWireType(tag)) {
      case WireFormatLite::WIRETYPE_VARINT:
        ok = in.ReadVarint64(&record.value);
        break;
      case WireFormatLite::WIRETYPE_FIXED64:
        ok = in.ReadLittleEndian64(&record.value);
        break;
      case WireFormatLite::WIRETYPE_FIXED32: {
        uint32_t v32;
        ok = in.ReadLittleEndian32(&v32);
        record.value = v32;  // zero-extended
        break;
      }
      case WireFormatLite::WIRETYPE_LENGTH_DELIMITED: {
        uint32_t length;
        if (!(ok = in.ReadVarint32(&length))) break;
        std::size_t at = static_cast<std::size_t>(in.CurrentPosition());
        if (!(ok = length <= size - at)) break;
        record.key |= 1;
        record.data = reinterpret_cast<const char*>(data + at);
        record.length = length;
        ok = in.Skip(static_cast<int>(length));
        break;
      }
      case WireFormatLite::WIRETYPE_END_GROUP:
        stop = true;
        break;
      default:  // start group, 6, 7
        ok = false;
    }
    if (!ok || stop) break;
    // Encoders write fields in ascending order, so a sort is rarely needed.
    if (record.key < last_key) *sorted = false;
    last_key = record.key;
    if (record.length < kOwnTextSize) *small_bytes += record.length;  // numbers have length 0
    records.emplace_back(record);
    ++end_;
    if (field < 64) presence_ |= uint64_t{1} << field;
  }
  end_ = records.size();
  return ok;
}

inline const PbFieldReader::Record& PbFieldReader::At(std::size_t record) const {
  return shared_->records[record];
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
    shared.records.Truncate(reader.begin_);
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
  Record& r = shared_->records[record];
  if (r.text == 0) {
    shared_->texts.emplace_back(r.data, r.length);
    r.text = static_cast<uint32_t>(shared_->texts.size());
  }
  return shared_->texts[r.text - 1];
}

PbFieldReader::Run PbFieldReader::Find(uint64_t key) const {
  if (begin_ == end_) return {begin_, begin_};
  const auto& records = shared_->records;
  std::size_t first;
  if (next_ < end_ && records[next_].key == key && (next_ == begin_ || records[next_ - 1].key < key)) {
    // Fields are mostly read in ascending order: the one after the last
    // run found is the likely next one.
    first = next_;
  } else {
    std::size_t lo = begin_, hi = end_;
    while (lo < hi) {
      std::size_t mid = lo + (hi - lo) / 2;
      if (records[mid].key < key) {
        lo = mid + 1;
      } else {
        hi = mid;
      }
    }
    if (lo == end_ || records[lo].key != key) return {lo, lo};
    first = lo;
  }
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

PbFieldReader::Run PbFieldReader::Numbers(uint32_t field) const { return Find(uint64_t{field} << 1); }

PbFieldReader::Run PbFieldReader::Strings(uint32_t field) const { return Find((uint64_t{field} << 1) | 1); }

bool PbFieldReader::HasField(uint32_t field) const {
  if (field < 64) return (presence_ >> field) & 1;
  return Numbers(field).size() != 0 || Strings(field).size() != 0;
}

bool PbFieldReader::GetBool(uint32_t field) const { return GetUint64(field) != 0; }
int32_t PbFieldReader::GetInt32(uint32_t field) const { return static_cast<int32_t>(GetUint32(field)); }
uint32_t PbFieldReader::GetUint32(uint32_t field) const { return static_cast<uint32_t>(GetUint64(field)); }
int64_t PbFieldReader::GetInt64(uint32_t field) const { return static_cast<int64_t>(GetUint64(field)); }

uint64_t PbFieldReader::GetUint64(uint32_t field) const {
  Run run = Numbers(field);
  return run.size() ? At(run.begin).value : 0;
}

double PbFieldReader::GetDouble(uint32_t field) const { return std::bit_cast<double>(GetUint64(field)); }

const std::string& PbFieldReader::GetString(uint32_t field) const { return GetRepeatedString(field, 0); }

uint32_t PbFieldReader::GetRepeatedUint32Size(uint32_t field) const {
  return static_cast<uint32_t>(Numbers(field).size());
}

uint32_t PbFieldReader::GetRepeatedUint64Size(uint32_t field) const { return GetRepeatedUint32Size(field); }

uint32_t PbFieldReader::GetRepeatedUint32(uint32_t field, uint32_t index) const {
  return static_cast<uint32_t>(GetRepeatedUint64(field, index));
}

uint64_t PbFieldReader::GetRepeatedUint64(uint32_t field, uint32_t index) const {
  Run run = Numbers(field);
  return index < run.size() ? At(run.begin + index).value : 0;
}

uint32_t PbFieldReader::GetRepeatedStringSize(uint32_t field) const {
  return static_cast<uint32_t>(Strings(field).size());
}

const std::string& PbFieldReader::GetRepeatedString(uint32_t field, uint32_t index) const {
  Run run = Strings(field);
  return index < run.size() ? Text(run.begin + index) : EmptyString();
}

PbFieldReader::MessageCache& PbFieldReader::CacheFor(uint32_t field) {
  for (MessageCache& cache : messages_) {
    if (cache.field == field) return cache;
  }
  messages_.push_back(MessageCache{field, nullptr, false, {}});
  return messages_.back();
}

std::shared_ptr<PbFieldReader> PbFieldReader::GetMessage(uint32_t field) {
  Run run = Strings(field);
  if (run.size() == 0) return nullptr;
  MessageCache& cache = CacheFor(field);
  if (cache.single == nullptr) cache.single = ParseSubMessage(run.begin);
  return Share(cache.single);
}

int PbFieldReader::GetRepeatedMessageSize(uint32_t field) {
  Run run = Strings(field);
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
