#include "core/foundation/pb/pb_field_reader.h"

#include <algorithm>
#include <bit>

#include <google/protobuf/io/coded_stream.h>
#include <google/protobuf/wire_format_lite.h>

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

PbFieldReader::PbFieldReader() = default;
PbFieldReader::~PbFieldReader() = default;

bool PbFieldReader::ParseFromArray(const void* data, std::size_t size) {
  records_.clear();
  strings_.clear();
  messages_.clear();
  presence_ = 0;
  if (data == nullptr || size == 0 || size > kMaxMessageSize) return false;
  bool ok = ParseFields(static_cast<const uint8_t*>(data), size);
  // Encoders write fields in ascending order, so this is usually sorted
  // already; otherwise a stable sort keeps each field's order of appearance.
  if (!std::is_sorted(records_.begin(), records_.end(),
                      [](const Record& a, const Record& b) { return a.key < b.key; })) {
    std::stable_sort(records_.begin(), records_.end(),
                     [](const Record& a, const Record& b) { return a.key < b.key; });
  }
  return ok;
}

bool PbFieldReader::ParseFields(const uint8_t* data, std::size_t size) {
  // Every field takes at least two bytes.
  records_.reserve(std::min<std::size_t>(size / 2 + 1, 64));
  CodedInputStream in(data, static_cast<int>(size));
  for (;;) {
    std::size_t position = static_cast<std::size_t>(in.CurrentPosition());
    uint32_t tag = in.ReadTag();
    if (tag == 0) {
      // The end of the input, or a literal zero tag (which ends the message
      // as a terminating zero byte does); a cut-off tag varint is an error.
      return position == size || StartsWithCompleteVarint(data + position, size - position);
    }
    uint32_t field = WireFormatLite::GetTagFieldNumber(tag);
    uint64_t key = static_cast<uint64_t>(field) << 1;
    uint64_t value = 0;
    switch (WireFormatLite::GetTagWireType(tag)) {
      case WireFormatLite::WIRETYPE_VARINT:
        if (!in.ReadVarint64(&value)) return false;
        break;
      case WireFormatLite::WIRETYPE_FIXED64:
        if (!in.ReadLittleEndian64(&value)) return false;
        break;
      case WireFormatLite::WIRETYPE_FIXED32: {
        uint32_t v32;
        if (!in.ReadLittleEndian32(&v32)) return false;
        value = v32;  // zero-extended
        break;
      }
      case WireFormatLite::WIRETYPE_LENGTH_DELIMITED: {
        uint32_t length;
        if (!in.ReadVarint32(&length)) return false;
        std::size_t at = static_cast<std::size_t>(in.CurrentPosition());
        if (length > size - at) return false;
        if (strings_.empty()) strings_.reserve(std::min<std::size_t>(size / 2, 16));
        strings_.emplace_back(reinterpret_cast<const char*>(data + at), length);
        if (!in.Skip(static_cast<int>(length))) return false;
        key |= 1;
        value = strings_.size() - 1;
        break;
      }
      case WireFormatLite::WIRETYPE_END_GROUP:
        return true;
      default:  // start group, 6, 7
        return false;
    }
    records_.push_back({key, value});
    if (field < 64) presence_ |= uint64_t{1} << field;
  }
}

PbFieldReader::Run PbFieldReader::Find(uint64_t key) const {
  auto range = std::equal_range(records_.data(), records_.data() + records_.size(), Record{key, 0},
                                [](const Record& a, const Record& b) { return a.key < b.key; });
  return {range.first, range.second};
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
  return run.size() ? run.begin->value : 0;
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
  return index < run.size() ? run.begin[index].value : 0;
}

uint32_t PbFieldReader::GetRepeatedStringSize(uint32_t field) const {
  return static_cast<uint32_t>(Strings(field).size());
}

const std::string& PbFieldReader::GetRepeatedString(uint32_t field, uint32_t index) const {
  Run run = Strings(field);
  return index < run.size() ? strings_[run.begin[index].value] : EmptyString();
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
  if (!cache.single) {
    const std::string& bytes = strings_[run.begin->value];
    auto reader = std::make_shared<PbFieldReader>();
    if (reader->ParseFromArray(bytes.data(), bytes.size())) cache.single = std::move(reader);
  }
  return cache.single;
}

int PbFieldReader::GetRepeatedMessageSize(uint32_t field) {
  Run run = Strings(field);
  if (run.size() == 0) return 0;
  MessageCache& cache = CacheFor(field);
  if (!cache.repeated_filled) {
    cache.repeated_filled = true;
    for (const Record* r = run.begin; r != run.end; ++r) {
      const std::string& bytes = strings_[r->value];
      auto reader = std::make_shared<PbFieldReader>();
      if (reader->ParseFromArray(bytes.data(), bytes.size())) cache.repeated.push_back(std::move(reader));
    }
  }
  return static_cast<int>(cache.repeated.size());
}

std::shared_ptr<PbFieldReader> PbFieldReader::GetRepeatedMessage(uint32_t field, uint32_t index) {
  if (index >= static_cast<uint32_t>(GetRepeatedMessageSize(field))) return nullptr;
  return CacheFor(field).repeated[index];
}
