// V2KEVString keeps its bytes in one block behind its private pointer: the
// length, then the bytes and a NUL, so that a string costs one allocation
// whatever its length. An empty string holds no block at all (a null
// pointer), so that the many empty texts of a message cost nothing to build,
// copy or destroy; a moved-from string is empty.
#include "nerova/V2KEVString.h"

#include <algorithm>
#include <cstring>
#include <new>

class V2KEVString::Impl {
 public:
  // A block holding |size| bytes copied from |data| and a NUL, or none for
  // no bytes.
  static Impl* Make(const char* data, size_t size) {
    if (data == nullptr || size == 0) return nullptr;
    auto* impl = new (::operator new(sizeof(Impl) + size + 1)) Impl(size);
    std::memcpy(impl->Data(), data, size);
    impl->Data()[size] = '\0';
    return impl;
  }
  static void Free(Impl* impl) {
    if (impl == nullptr) return;
    impl->~Impl();
    ::operator delete(impl);
  }

  char* Data() { return reinterpret_cast<char*>(this + 1); }
  const char* Data() const { return reinterpret_cast<const char*>(this + 1); }
  size_t Size() const { return size_; }

 private:
  explicit Impl(size_t size) : size_(size) {}
  const size_t size_;
};

V2KEVString::V2KEVString() : impl_(nullptr) {}

V2KEVString::V2KEVString(const char* text) : impl_(text ? Impl::Make(text, std::strlen(text)) : nullptr) {}

V2KEVString::V2KEVString(const char* data, unsigned long length) : impl_(Impl::Make(data, length)) {}

V2KEVString::V2KEVString(const V2KEVString& other)
    : impl_(other.impl_ ? Impl::Make(other.impl_->Data(), other.impl_->Size()) : nullptr) {}

V2KEVString::V2KEVString(V2KEVString&& other) noexcept : impl_(other.impl_) { other.impl_ = nullptr; }

V2KEVString::~V2KEVString() { Impl::Free(impl_); }

V2KEVString& V2KEVString::operator=(const V2KEVString& other) {
  if (this == &other) return *this;
  Impl* copy = other.impl_ ? Impl::Make(other.impl_->Data(), other.impl_->Size()) : nullptr;
  Impl::Free(impl_);
  impl_ = copy;
  return *this;
}

V2KEVString& V2KEVString::operator=(V2KEVString&& other) noexcept {
  if (this != &other) {
    Impl::Free(impl_);
    impl_ = other.impl_;
    other.impl_ = nullptr;
  }
  return *this;
}

V2KEVString& V2KEVString::operator=(const char* text) {
  // The new block is made before the old one goes: |text| may point into it.
  Impl* copy = text ? Impl::Make(text, std::strlen(text)) : nullptr;
  Impl::Free(impl_);
  impl_ = copy;
  return *this;
}

bool V2KEVString::operator==(const V2KEVString& other) const {
  if (Size() != other.Size()) return false;
  return Size() == 0 || std::memcmp(impl_->Data(), other.impl_->Data(), Size()) == 0;
}

bool V2KEVString::operator!=(const V2KEVString& other) const { return !(*this == other); }

bool V2KEVString::operator<(const V2KEVString& other) const {
  // memcmp compares as unsigned char: the byte-wise order the interface
  // promises; on a common prefix the shorter string sorts first, and the
  // empty string sorts first of all.
  if (other.Empty()) return false;
  if (Empty()) return true;
  const int order = std::memcmp(impl_->Data(), other.impl_->Data(), std::min(Size(), other.Size()));
  return order < 0 || (order == 0 && Size() < other.Size());
}

char& V2KEVString::operator[](int index) { return impl_->Data()[static_cast<size_t>(index)]; }

size_t V2KEVString::Size() const { return impl_ ? impl_->Size() : 0; }

size_t V2KEVString::Length() const { return Size(); }

bool V2KEVString::Empty() const { return Size() == 0; }

const char* V2KEVString::CString() const { return impl_ ? impl_->Data() : ""; }
