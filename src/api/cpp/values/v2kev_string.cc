// V2KEVString keeps its bytes in a std::string behind a private pointer.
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

std::string FromCString(const char* text) { return text ? std::string(text) : std::string(); }

}  // namespace

V2KEVString::V2KEVString() : impl_(new Impl) {}

V2KEVString::V2KEVString(const char* text) : impl_(new Impl(FromCString(text))) {}

V2KEVString::V2KEVString(const char* data, unsigned long length)
    : impl_(new Impl(data ? std::string(data, length) : std::string())) {}

V2KEVString::V2KEVString(const V2KEVString& other) : impl_(new Impl(other.impl_->bytes)) {}

V2KEVString::~V2KEVString() { delete impl_; }

V2KEVString& V2KEVString::operator=(const V2KEVString& other) {
  if (this != &other) {
    std::string copy(other.impl_->bytes.data(), other.impl_->bytes.size());
    impl_->bytes = std::move(copy);
  }
  return *this;
}

V2KEVString& V2KEVString::operator=(const char* text) {
  impl_->bytes = FromCString(text);
  return *this;
}

bool V2KEVString::operator==(const V2KEVString& other) const { return impl_->bytes == other.impl_->bytes; }

bool V2KEVString::operator!=(const V2KEVString& other) const { return !(*this == other); }

bool V2KEVString::operator<(const V2KEVString& other) const {
  // std::string compares through char_traits<char>, which compares as
  // unsigned char: the byte-wise order the interface promises.
  return impl_->bytes.compare(other.impl_->bytes) < 0;
}

char& V2KEVString::operator[](int index) { return impl_->bytes[static_cast<size_t>(index)]; }

size_t V2KEVString::Size() const { return impl_->bytes.size(); }

size_t V2KEVString::Length() const { return impl_->bytes.size(); }

bool V2KEVString::Empty() const { return impl_->bytes.empty(); }

const char* V2KEVString::CString() const { return impl_->bytes.c_str(); }
