#include "core/foundation/pb/pb_field_writer.h"

#include <algorithm>
#include <bit>
#include <climits>
#include <numeric>
#include <utility>

#include <google/protobuf/io/coded_stream.h>
#include <google/protobuf/wire_format_lite.h>

namespace {

using google::protobuf::internal::WireFormatLite;
using google::protobuf::io::CodedOutputStream;

uint32_t Tag(uint32_t field, WireFormatLite::WireType type) { return (field << 3) | type; }

}  // namespace

PbFieldWriter::PbFieldWriter() = default;
PbFieldWriter::~PbFieldWriter() = default;

void PbFieldWriter::Add(uint32_t field, Kind kind, uint64_t value, uint32_t length) {
  if (entries_.empty()) {
    entries_.reserve(4);
  } else if (field < entries_.back().field) {
    sorted_ = false;
  }
  entries_.push_back({field, kind, length, value});
}

void PbFieldWriter::AddBool(uint32_t field, bool value) { Add(field, Kind::kBool, value ? 1 : 0); }

void PbFieldWriter::AddInt32(uint32_t field, int32_t value) {
  Add(field, Kind::kInt32, static_cast<uint64_t>(static_cast<int64_t>(value)));
}

void PbFieldWriter::AddUint32(uint32_t field, uint32_t value) { Add(field, Kind::kUint32, value); }

void PbFieldWriter::AddInt64(uint32_t field, int64_t value) {
  Add(field, Kind::kInt64, static_cast<uint64_t>(value));
}

void PbFieldWriter::AddUint64(uint32_t field, uint64_t value) { Add(field, Kind::kUint64, value); }

void PbFieldWriter::AddDouble(uint32_t field, double value) {
  Add(field, Kind::kDouble, std::bit_cast<uint64_t>(value));
}

void PbFieldWriter::AddBytes(uint32_t field, const void* data, uint32_t length) {
  if (data == nullptr) length = 0;
  if (length > INT_MAX) {
    oversized_ = true;  // could never be encoded; refuse rather than cut it
    return;
  }
  uint64_t offset = bytes_.size();
  bytes_.append(static_cast<const char*>(data), length);
  Add(field, Kind::kBytes, offset, length);
}

void PbFieldWriter::AddString(uint32_t field, const std::string& value) {
  AddBytes(field, value.data(), static_cast<uint32_t>(std::min<std::size_t>(value.size(), UINT32_MAX)));
}

std::shared_ptr<PbFieldWriter> PbFieldWriter::AddMessage(uint32_t field) {
  children_.push_back(std::make_shared<PbFieldWriter>());
  Add(field, Kind::kMessage, children_.size() - 1);
  return children_.back();
}

bool PbFieldWriter::HasField(uint32_t field) const {
  return std::any_of(entries_.begin(), entries_.end(), [field](const Entry& e) { return e.field == field; });
}

// Numbers of any number kind share one list per field; bytes and children
// have lists of their own.
bool PbFieldWriter::SameList(Kind a, Kind b) {
  auto list = [](Kind k) { return k == Kind::kBytes ? 1 : k == Kind::kMessage ? 2 : 0; };
  return list(a) == list(b);
}

template <typename Visit>
void PbFieldWriter::ForEachWritten(Visit&& visit) const {
  auto walk = [&](auto entry_at, std::size_t count) {
    std::size_t i = 0;
    while (i < count) {
      std::size_t j = i;
      while (j < count && entry_at(j).field == entry_at(i).field) ++j;
      // The field's kind is the kind of its last added value.
      Kind kind = entry_at(j - 1).kind;
      for (std::size_t k = i; k < j; ++k) {
        const Entry& e = entry_at(k);
        if (SameList(e.kind, kind)) visit(kind, e);
      }
      i = j;
    }
  };
  if (sorted_) {
    walk([this](std::size_t k) -> const Entry& { return entries_[k]; }, entries_.size());
    return;
  }
  // Fields were added out of order: visit them through a stable ordering,
  // which keeps each field's values in the order of addition.
  std::vector<uint32_t> order(entries_.size());
  std::iota(order.begin(), order.end(), 0u);
  std::stable_sort(order.begin(), order.end(),
                   [this](uint32_t a, uint32_t b) { return entries_[a].field < entries_[b].field; });
  walk([this, &order](std::size_t k) -> const Entry& { return entries_[order[k]]; }, order.size());
}

uint64_t PbFieldWriter::ComputeSize() const {
  if (oversized_) return cached_size_ = uint64_t{INT_MAX} + 1;
  uint64_t size = 0;
  ForEachWritten([&](Kind kind, const Entry& e) {
    switch (kind) {
      case Kind::kBool:
        size += CodedOutputStream::VarintSize32(Tag(e.field, WireFormatLite::WIRETYPE_VARINT)) + 1;
        break;
      case Kind::kInt32:
        size += CodedOutputStream::VarintSize32(Tag(e.field, WireFormatLite::WIRETYPE_VARINT)) +
                CodedOutputStream::VarintSize32SignExtended(static_cast<int32_t>(static_cast<uint32_t>(e.value)));
        break;
      case Kind::kUint32:
        size += CodedOutputStream::VarintSize32(Tag(e.field, WireFormatLite::WIRETYPE_VARINT)) +
                CodedOutputStream::VarintSize32(static_cast<uint32_t>(e.value));
        break;
      case Kind::kInt64:
      case Kind::kUint64:
        size += CodedOutputStream::VarintSize32(Tag(e.field, WireFormatLite::WIRETYPE_VARINT)) +
                CodedOutputStream::VarintSize64(e.value);
        break;
      case Kind::kDouble:
        size += CodedOutputStream::VarintSize32(Tag(e.field, WireFormatLite::WIRETYPE_FIXED64)) + 8;
        break;
      case Kind::kBytes: {
        uint64_t length = e.length;
        size += CodedOutputStream::VarintSize32(Tag(e.field, WireFormatLite::WIRETYPE_LENGTH_DELIMITED)) +
                CodedOutputStream::VarintSize64(length) + length;
        break;
      }
      case Kind::kMessage: {
        uint64_t child = children_[e.value]->ComputeSize();
        // An empty child is left out entirely, tag included.
        if (child != 0) {
          size += CodedOutputStream::VarintSize32(Tag(e.field, WireFormatLite::WIRETYPE_LENGTH_DELIMITED)) +
                  CodedOutputStream::VarintSize64(child) + child;
        }
        break;
      }
    }
  });
  cached_size_ = size;
  return size;
}

// Writes with the coded stream's array routines; ComputeSize has sized the
// buffer (and cached every child's size) just before.
uint8_t* PbFieldWriter::WriteTo(uint8_t* out) const {
  ForEachWritten([&](Kind kind, const Entry& e) {
    switch (kind) {
      case Kind::kBool:
        out = CodedOutputStream::WriteTagToArray(Tag(e.field, WireFormatLite::WIRETYPE_VARINT), out);
        *out++ = e.value != 0 ? 1 : 0;
        break;
      case Kind::kInt32:
        out = CodedOutputStream::WriteTagToArray(Tag(e.field, WireFormatLite::WIRETYPE_VARINT), out);
        out = CodedOutputStream::WriteVarint32SignExtendedToArray(
            static_cast<int32_t>(static_cast<uint32_t>(e.value)), out);
        break;
      case Kind::kUint32:
        out = CodedOutputStream::WriteTagToArray(Tag(e.field, WireFormatLite::WIRETYPE_VARINT), out);
        out = CodedOutputStream::WriteVarint32ToArray(static_cast<uint32_t>(e.value), out);
        break;
      case Kind::kInt64:
      case Kind::kUint64:
        out = CodedOutputStream::WriteTagToArray(Tag(e.field, WireFormatLite::WIRETYPE_VARINT), out);
        out = CodedOutputStream::WriteVarint64ToArray(e.value, out);
        break;
      case Kind::kDouble:
        out = CodedOutputStream::WriteTagToArray(Tag(e.field, WireFormatLite::WIRETYPE_FIXED64), out);
        out = CodedOutputStream::WriteLittleEndian64ToArray(e.value, out);
        break;
      case Kind::kBytes:
        out = CodedOutputStream::WriteTagToArray(Tag(e.field, WireFormatLite::WIRETYPE_LENGTH_DELIMITED), out);
        out = CodedOutputStream::WriteVarint32ToArray(e.length, out);
        out = CodedOutputStream::WriteRawToArray(bytes_.data() + e.value, static_cast<int>(e.length), out);
        break;
      case Kind::kMessage: {
        const PbFieldWriter& child = *children_[e.value];
        if (child.cached_size_ != 0) {
          out = CodedOutputStream::WriteTagToArray(Tag(e.field, WireFormatLite::WIRETYPE_LENGTH_DELIMITED), out);
          out = CodedOutputStream::WriteVarint64ToArray(child.cached_size_, out);
          out = child.WriteTo(out);
        }
        break;
      }
    }
  });
  return out;
}

uint32_t PbFieldWriter::ByteSize() const {
  uint64_t size = ComputeSize();
  // The coded streams address at most INT_MAX bytes; larger messages are
  // not supported and report size 0 (SerializeToArray then fails).
  return size > INT_MAX ? 0 : static_cast<uint32_t>(size);
}

bool PbFieldWriter::SerializeToArray(uint8_t* buffer) const {
  if (entries_.empty() || buffer == nullptr) return false;
  uint32_t size = ByteSize();
  if (size == 0) return false;
  return WriteTo(buffer) == buffer + size;
}
