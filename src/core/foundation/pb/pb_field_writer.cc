#include "core/foundation/pb/pb_field_writer.h"

#include <algorithm>
#include <bit>
#include <climits>
#include <utility>

#include <google/protobuf/io/coded_stream.h>
#include <google/protobuf/wire_format_lite.h>

#include "core/foundation/pb/pb_block_list.h"

namespace {

using google::protobuf::internal::WireFormatLite;
using google::protobuf::io::CodedOutputStream;

uint32_t Tag(uint32_t field, WireFormatLite::WireType type) { return (field << 3) | type; }

}  // namespace

// The store of a writer and its descendants. Child writers live in a block
// list, which never moves them, and are handed out through shared pointers that
// share ownership of the whole store.
struct PbFieldWriter::Tree : std::enable_shared_from_this<Tree> {
  PbBlockList<Entry> entries;
  std::string bytes;  // every byte string, back to back
  PbBlockList<PbFieldWriter> children;
};

PbFieldWriter::PbFieldWriter() = default;
PbFieldWriter::PbFieldWriter(PassKey, Tree* tree) : tree_(tree) {}
PbFieldWriter::~PbFieldWriter() = default;

PbFieldWriter::Tree& PbFieldWriter::GetTree() {
  if (tree_ == nullptr) [[unlikely]] {
    owned_tree_ = std::make_shared<Tree>();
    tree_ = owned_tree_.get();
  }
  return *tree_;
}

void PbFieldWriter::Add(uint32_t field, Kind kind, uint64_t value, uint32_t length) {
  auto& entries = GetTree().entries;
  const uint32_t index = static_cast<uint32_t>(entries.size());
  if (last_ == kNoEntry) {
    first_ = index;
  } else {
    Entry& last = entries[last_];
    if (field < last.field) {
      sorted_ = false;
    } else if (field == last.field && kind != last.kind) {
      mixed_ = true;  // the field's last kind decides how its values are written
    }
    last.next = index;
  }
  const Entry& entry = entries.emplace_back(Entry{field, kind, length, kNoEntry, value});
  last_ = index;
  if (kind == Kind::kMessage) {
    has_messages_ = true;
  } else {
    scalar_size_ += ScalarSize(kind, entry);
  }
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
  std::string& bytes = GetTree().bytes;
  uint64_t offset = bytes.size();
  bytes.append(static_cast<const char*>(data), length);
  Add(field, Kind::kBytes, offset, length);
}

void PbFieldWriter::AddString(uint32_t field, const std::string& value) {
  AddBytes(field, value.data(), static_cast<uint32_t>(std::min<std::size_t>(value.size(), UINT32_MAX)));
}

std::shared_ptr<PbFieldWriter> PbFieldWriter::AddMessage(uint32_t field) {
  Tree& tree = GetTree();
  PbFieldWriter& child = tree.children.emplace_back(PassKey(), &tree);
  Add(field, Kind::kMessage, tree.children.size() - 1);
  // Shares ownership of the store, which owns the child.
  return std::shared_ptr<PbFieldWriter>(tree.shared_from_this(), &child);
}

bool PbFieldWriter::HasField(uint32_t field) const {
  for (uint32_t i = first_; i != kNoEntry; i = tree_->entries[i].next) {
    if (tree_->entries[i].field == field) return true;
  }
  return false;
}

// Numbers of any number kind share one list per field; bytes and children
// have lists of their own.
bool PbFieldWriter::SameList(Kind a, Kind b) {
  auto list = [](Kind k) { return k == Kind::kBytes ? 1 : k == Kind::kMessage ? 2 : 0; };
  return list(a) == list(b);
}

template <typename Visit>
void PbFieldWriter::ForEachWritten(Visit&& visit) const {
  if (first_ == kNoEntry) return;
  const auto& entries = tree_->entries;
  if (sorted_) {
    uint32_t i = first_;
    while (i != kNoEntry) {
      // The field's kind is the kind of its last added value.
      const uint32_t field = entries[i].field;
      Kind kind = entries[i].kind;
      uint32_t j = i;
      while (j != kNoEntry && entries[j].field == field) {
        kind = entries[j].kind;
        j = entries[j].next;
      }
      for (uint32_t k = i; k != j; k = entries[k].next) {
        if (SameList(entries[k].kind, kind)) visit(kind, entries[k]);
      }
      i = j;
    }
    return;
  }
  // Fields were added out of order: visit them through a stable ordering,
  // which keeps each field's values in the order of addition.
  std::vector<uint32_t> order;
  for (uint32_t i = first_; i != kNoEntry; i = entries[i].next) order.push_back(i);
  std::stable_sort(order.begin(), order.end(),
                   [&entries](uint32_t a, uint32_t b) { return entries[a].field < entries[b].field; });
  std::size_t i = 0;
  while (i < order.size()) {
    std::size_t j = i;
    while (j < order.size() && entries[order[j]].field == entries[order[i]].field) ++j;
    Kind kind = entries[order[j - 1]].kind;
    for (std::size_t k = i; k < j; ++k) {
      if (SameList(entries[order[k]].kind, kind)) visit(kind, entries[order[k]]);
    }
    i = j;
  }
}

uint64_t PbFieldWriter::ScalarSize(Kind kind, const Entry& e) {
  const uint64_t tag = CodedOutputStream::VarintSize32(Tag(e.field, WireFormatLite::WIRETYPE_VARINT));
  switch (kind) {
    case Kind::kBool:
      return tag + 1;
    case Kind::kInt32:
      return tag + CodedOutputStream::VarintSize32SignExtended(static_cast<int32_t>(static_cast<uint32_t>(e.value)));
    case Kind::kUint32:
      return tag + CodedOutputStream::VarintSize32(static_cast<uint32_t>(e.value));
    case Kind::kInt64:
    case Kind::kUint64:
      return tag + CodedOutputStream::VarintSize64(e.value);
    case Kind::kDouble:
      return tag + 8;
    case Kind::kBytes:
      return tag + CodedOutputStream::VarintSize32(e.length) + e.length;
    case Kind::kMessage:
      break;
  }
  return 0;
}

uint64_t PbFieldWriter::MessageSize(const Entry& e) const {
  uint64_t child = tree_->children[e.value].ComputeSize();
  // An empty child is left out entirely, tag included.
  if (child == 0) return 0;
  return CodedOutputStream::VarintSize32(Tag(e.field, WireFormatLite::WIRETYPE_LENGTH_DELIMITED)) +
         CodedOutputStream::VarintSize64(child) + child;
}

uint64_t PbFieldWriter::ComputeSize() const {
  if (oversized_) return cached_size_ = uint64_t{INT_MAX} + 1;
  uint64_t size = 0;
  if (Simple()) {
    // Every value is written with its own kind: the scalars were sized as
    // they were added, only the children remain.
    size = scalar_size_;
    if (has_messages_) {
      const auto& entries = tree_->entries;
      for (uint32_t i = first_; i != kNoEntry; i = entries[i].next) {
        if (entries[i].kind == Kind::kMessage) size += MessageSize(entries[i]);
      }
    }
  } else {
    ForEachWritten([&](Kind kind, const Entry& e) {
      size += kind == Kind::kMessage ? MessageSize(e) : ScalarSize(kind, e);
    });
  }
  cached_size_ = size;
  return size;
}

// Writes with the coded stream's array routines; ComputeSize has sized the
// buffer (and cached every child's size) just before.
uint8_t* PbFieldWriter::WriteEntry(Kind kind, const Entry& e, uint8_t* out) const {
  switch (kind) {
    case Kind::kBool:
      out = CodedOutputStream::WriteTagToArray(Tag(e.field, WireFormatLite::WIRETYPE_VARINT), out);
      *out++ = e.value != 0 ? 1 : 0;
      break;
    case Kind::kInt32:
      out = CodedOutputStream::WriteTagToArray(Tag(e.field, WireFormatLite::WIRETYPE_VARINT), out);
      out = CodedOutputStream::WriteVarint32SignExtendedToArray(static_cast<int32_t>(static_cast<uint32_t>(e.value)),
                                                                out);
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
      out = CodedOutputStream::WriteRawToArray(tree_->bytes.data() + e.value, static_cast<int>(e.length), out);
      break;
    case Kind::kMessage: {
      const PbFieldWriter& child = tree_->children[e.value];
      if (child.cached_size_ != 0) {
        out = CodedOutputStream::WriteTagToArray(Tag(e.field, WireFormatLite::WIRETYPE_LENGTH_DELIMITED), out);
        out = CodedOutputStream::WriteVarint64ToArray(child.cached_size_, out);
        out = child.WriteTo(out);
      }
      break;
    }
  }
  return out;
}

uint8_t* PbFieldWriter::WriteTo(uint8_t* out) const {
  if (Simple()) {
    const auto& entries = tree_->entries;
    for (uint32_t i = first_; i != kNoEntry; i = entries[i].next) out = WriteEntry(entries[i].kind, entries[i], out);
  } else {
    ForEachWritten([&](Kind kind, const Entry& e) { out = WriteEntry(kind, e, out); });
  }
  return out;
}

uint32_t PbFieldWriter::ByteSize() const {
  uint64_t size = ComputeSize();
  // The coded streams address at most INT_MAX bytes; larger messages are
  // not supported and report size 0 (SerializeToArray then fails).
  return size > INT_MAX ? 0 : static_cast<uint32_t>(size);
}

bool PbFieldWriter::SerializeToArray(uint8_t* buffer) const {
  if (first_ == kNoEntry || buffer == nullptr) return false;
  uint32_t size = ByteSize();
  if (size == 0) return false;
  return WriteTo(buffer) == buffer + size;
}
