// V2KEVString keeps its bytes in a std::string behind a private pointer. An
// empty string holds no block at all (a null pointer), so that the many empty
// texts of a message cost nothing to build, copy or destroy; a moved-from
// string is empty.
#include "nerova/V2KEVString.h"

#include <cstring>
#include <string>
#include <utility>

class V2KEVString::Impl {
 public:
  Impl() = default;
  explicit Impl(std::string bytes) : bytes(std::move(bytes)) {}
  virtual ~Impl() = default;
  std::string bytes;
};

namespace {

// A block for |bytes|, or none for an empty text.
template <typename Impl>
Impl* Hold(std::string bytes) {
  return bytes.empty() ? nullptr : new Impl(std::move(bytes));
}

}  // namespace

V2KEVString::V2KEVString() : impl_(nullptr) {}

V2KEVString::V2KEVString(const char* text) : impl_(text && *text ? new Impl(std::string(text)) : nullptr) {}

V2KEVString::V2KEVString(const char* data, unsigned long length)
    : impl_(data && length > 0 ? new Impl(std::string(data, length)) : nullptr) {}

V2KEVString::V2KEVString(const V2KEVString& other)
    : impl_(other.impl_ ? Hold<Impl>(other.impl_->bytes) : nullptr) {}

V2KEVString::V2KEVString(V2KEVString&& other) noexcept : impl_(other.impl_) { other.impl_ = nullptr; }

V2KEVString::~V2KEVString() { delete impl_; }

V2KEVString& V2KEVString::operator=(const V2KEVString& other) {
  if (this == &other) return *this;
  if (other.Empty()) {
    if (impl_) impl_->bytes.clear();
  } else if (impl_) {
    // Through a copy: |other| may share no storage with this string, but the
    // assignment must not depend on it.
    std::string copy(other.impl_->bytes.data(), other.impl_->bytes.size());
    impl_->bytes = std::move(copy);
  } else {
    impl_ = new Impl(other.impl_->bytes);
  }
  return *this;
}

V2KEVString& V2KEVString::operator=(V2KEVString&& other) noexcept {
  if (this != &other) {
    delete impl_;
    impl_ = other.impl_;
    other.impl_ = nullptr;
  }
  return *this;
}

V2KEVString& V2KEVString::operator=(const char* text) {
  std::string bytes = text ? std::string(text) : std::string();
  if (impl_) {
    impl_->bytes = std::move(bytes);
  } else {
    impl_ = Hold<Impl>(std::move(bytes));
  }
  return *this;
}

bool V2KEVString::operator==(const V2KEVString& other) const {
  if (Size() != other.Size()) return false;
  return Size() == 0 || impl_->bytes == other.impl_->bytes;
}

bool V2KEVString::operator!=(const V2KEVString& other) const { return !(*this == other); }

bool V2KEVString::operator<(const V2KEVString& other) const {
  // std::string compares through char_traits<char>, which compares as
  // unsigned char: the byte-wise order the interface promises. The empty
  // string sorts first.
  if (other.Empty()) return false;
  if (Empty()) return true;
  return impl_->bytes.compare(other.impl_->bytes) < 0;
}

char& V2KEVString::operator[](int index) { return impl_->bytes[static_cast<size_t>(index)]; }

size_t V2KEVString::Size() const { return impl_ ? impl_->bytes.size() : 0; }

size_t V2KEVString::Length() const { return Size(); }

bool V2KEVString::Empty() const { return Size() == 0; }

const char* V2KEVString::CString() const { return impl_ ? impl_->bytes.c_str() : ""; }
