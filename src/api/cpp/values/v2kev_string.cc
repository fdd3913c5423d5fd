// V2KEVString keeps its length beside a pointer to its bytes and a NUL, so
// that a string costs one allocation whatever its length. An empty string
// holds no block at all (a null pointer), so that the many empty texts of a
// message cost nothing to build, copy or destroy; a moved-from string is
// empty.
//
// A string the library fills from a value's engine record may instead point
// at the record's bytes (KEVStringBorrow): it allocates nothing and frees
// nothing. Every way out of that value (a copy, a move, a write through
// operator[]) first gives the string its own bytes, so borrowed bytes are
// only ever read through the value that keeps them alive.
#include "nerova/V2KEVString.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "api/cpp/values/kev_string_borrow.h"

namespace {

// A new block holding |size| bytes copied from |data| and a NUL, or none for
// no bytes.
char* CopyBytes(const char* data, size_t size) {
  if (data == nullptr || size == 0) return nullptr;
  char* block = new char[size + 1];
  std::memcpy(block, data, size);
  block[size] = '\0';
  return block;
}

}  // namespace

V2KEVString::V2KEVString(const char* text) : data_(nullptr), size_(0), borrowed_(0) {
  if (text != nullptr) Assign(text, std::strlen(text));
}

V2KEVString::V2KEVString(const char* data, unsigned long length) : data_(nullptr), size_(0), borrowed_(0) {
  Assign(data, length);
}

V2KEVString::V2KEVString(const V2KEVString& other) : data_(nullptr), size_(0), borrowed_(0) {
  Assign(other.data_, other.size_);
}

V2KEVString::V2KEVString(V2KEVString&& other) noexcept : data_(nullptr), size_(0), borrowed_(0) {
  *this = std::move(other);
}

V2KEVString::~V2KEVString() {
  if (borrowed_ == 0) delete[] data_;
}

void V2KEVString::Reset() {
  if (borrowed_ == 0) delete[] data_;
  data_ = nullptr;
  size_ = 0;
  borrowed_ = 0;
}

void V2KEVString::Assign(const char* data, size_t size) {
  // The new block is made before the old one goes: |data| may point into it.
  char* copy = CopyBytes(data, size);
  Reset();
  data_ = copy;
  size_ = copy ? size : 0;
}

V2KEVString& V2KEVString::operator=(const V2KEVString& other) {
  if (this != &other) Assign(other.data_, other.size_);
  return *this;
}

V2KEVString& V2KEVString::operator=(V2KEVString&& other) noexcept {
  if (this == &other) return *this;
  if (other.borrowed_ != 0) {
    // Borrowed bytes stay with the value that keeps them: this string gets
    // its own copy.
    Assign(other.data_, other.size_);
  } else {
    Reset();
    data_ = other.data_;
    size_ = other.size_;
    other.data_ = nullptr;
  }
  other.Reset();
  return *this;
}

V2KEVString& V2KEVString::operator=(const char* text) {
  if (text == nullptr) {
    Reset();
  } else {
    Assign(text, std::strlen(text));
  }
  return *this;
}

bool V2KEVString::operator==(const V2KEVString& other) const {
  if (size_ != other.size_) return false;
  return size_ == 0 || std::memcmp(data_, other.data_, size_) == 0;
}

bool V2KEVString::operator!=(const V2KEVString& other) const { return !(*this == other); }

bool V2KEVString::operator<(const V2KEVString& other) const {
  // memcmp compares as unsigned char: the byte-wise order the interface
  // promises; on a common prefix the shorter string sorts first, and the
  // empty string sorts first of all.
  if (other.Empty()) return false;
  if (Empty()) return true;
  const int order = std::memcmp(data_, other.data_, std::min(size_, other.size_));
  return order < 0 || (order == 0 && size_ < other.size_);
}

char& V2KEVString::operator[](int index) {
  if (data_ == nullptr) {
    // An empty string holds no block; like the standard string, index 0
    // names its terminating NUL. The byte is per thread and reset on every
    // call, so a write through it reaches no other string.
    thread_local char terminator;
    terminator = '\0';
    return terminator;
  }
  // A write must never reach the record the bytes are borrowed from.
  if (borrowed_ != 0) Assign(data_, size_);
  return data_[static_cast<size_t>(index)];
}

size_t V2KEVString::Size() const { return size_; }

size_t V2KEVString::Length() const { return size_; }

bool V2KEVString::Empty() const { return size_ == 0; }

const char* V2KEVString::CString() const { return data_ ? data_ : ""; }

void KEVStringBorrow::CopySharing(V2KEVString* to, const V2KEVString& from) {
  if (from.borrowed_ != 0) {
    Borrow(to, from.data_, from.size_);
  } else {
    *to = from;
  }
}
