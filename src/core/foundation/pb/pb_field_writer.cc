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

namespace {

// A store that grew beyond these (its bytes, its entries: 128 KB, its
// children) is not kept for the next writer.
constexpr std::size_t kMaxCachedBytes = 64 * 1024;
constexpr std::size_t kMaxCachedEntries = 4096;
constexpr std::size_t kMaxCachedChildren = 1024;

}  // namespace

PbFieldWriter::PbFieldWriter() = default;
PbFieldWriter::PbFieldWriter(PassKey, Tree* tree) : tree_(tree) {}
PbFieldWriter::~PbFieldWriter() = default;

// Each thread keeps the store of its last writer and takes it again once
// nothing else holds it (no writer or handed out child), so building one
// message after another does not allocate and free a store, and grow its
// bytes again, each time.
void PbFieldWriter::MakeTree() {
  thread_local std::shared_ptr<Tree> cached;
  if (cached && cached.use_count() == 1 && cached->bytes.capacity() <= kMaxCachedBytes &&
      cached->entries.size() <= kMaxCachedEntries && cached->children.size() <= kMaxCachedChildren) {
    cached->children.Truncate(0);
    cached->entries.Truncate(0);
    cached->bytes.clear();
  } else {
    cached = std::make_shared<Tree>();
  }
  owned_tree_ = cached;
  tree_ = owned_tree_.get();
}

inline uint64_t PbFieldWriter::ScalarSize(Kind kind, const Entry& e) {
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

// Inline in every typed add, where |kind| is a constant: its size case is
// chosen at compile time.
inline void PbFieldWriter::Add(uint32_t field, Kind kind, uint64_t value, uint32_t length) {
  if (tree_ == nullptr) [[unlikely]] MakeTree();
  Entry& entry = tree_->entries.emplace_back();
  entry.field = field;
  entry.kind = kind;
  entry.length = length;
  entry.next = nullptr;
  entry.value = value;
  if (last_ == nullptr) {
    first_ = &entry;
  } else {
    if (field < last_->field) {
      sorted_ = false;
    } else if (field == last_->field && kind != last_->kind) {
      mixed_ = true;  // the field's last kind decides how its values are written
    }
    last_->next = &entry;
  }
  last_ = &entry;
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
  if (tree_ == nullptr) MakeTree();
  std::string& bytes = tree_->bytes;
  uint64_t offset = bytes.size();
  bytes.append(static_cast<const char*>(data), length);
  Add(field, Kind::kBytes, offset, length);
}

void PbFieldWriter::AddString(uint32_t field, const std::string& value) {
  AddBytes(field, value.data(), static_cast<uint32_t>(std::min<std::size_t>(value.size(), UINT32_MAX)));
}

std::shared_ptr<PbFieldWriter> PbFieldWriter::AddMessage(uint32_t field) {
  if (tree_ == nullptr) MakeTree();
  Tree& tree = *tree_;
  PbFieldWriter& child = tree.children.emplace_back(PassKey(), &tree);
  Add(field, Kind::kMessage, reinterpret_cast<uintptr_t>(&child));
  // Shares ownership of the store, which owns the child.
  return std::shared_ptr<PbFieldWriter>(tree.shared_from_this(), &child);
}

bool PbFieldWriter::HasField(uint32_t field) const {
  for (const Entry* e = first_; e != nullptr; e = e->next) {
    if (e->field == field) return true;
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
  if (sorted_) {
    const Entry* i = first_;
    while (i != nullptr) {
      // The field's kind is the kind of its last added value.
      Kind kind = i->kind;
      const Entry* j = i;
      for (; j != nullptr && j->field == i->field; j = j->next) kind = j->kind;
      for (const Entry* k = i; k != j; k = k->next) {
        if (SameList(k->kind, kind)) visit(kind, *k);
      }
      i = j;
    }
    return;
  }
  // Fields were added out of order: visit them through a stable ordering,
  // which keeps each field's values in the order of addition.
  std::vector<const Entry*> order;
  for (const Entry* e = first_; e != nullptr; e = e->next) order.push_back(e);
  std::stable_sort(order.begin(), order.end(), [](const Entry* a, const Entry* b) { return a->field < b->field; });
  std::size_t i = 0;
  while (i < order.size()) {
    std::size_t j = i;
    while (j < order.size() && order[j]->field == order[i]->field) ++j;
    Kind kind = order[j - 1]->kind;
    for (std::size_t k = i; k < j; ++k) {
      if (SameList(order[k]->kind, kind)) visit(kind, *order[k]);
    }
    i = j;
  }
}

const PbFieldWriter& PbFieldWriter::ChildOf(const Entry& e) {
  return *reinterpret_cast<const PbFieldWriter*>(static_cast<uintptr_t>(e.value));
}

uint64_t PbFieldWriter::MessageSize(const Entry& e) const {
  uint64_t child = ChildOf(e).ComputeSize();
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
      for (const Entry* e = first_; e != nullptr; e = e->next) {
        if (e->kind == Kind::kMessage) size += MessageSize(*e);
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
      const PbFieldWriter& child = ChildOf(e);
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
    for (const Entry* e = first_; e != nullptr; e = e->next) out = WriteEntry(e->kind, *e, out);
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
  if (first_ == nullptr || buffer == nullptr) return false;
  uint32_t size = ByteSize();
  if (size == 0) return false;
  return WriteTo(buffer) == buffer + size;
}
