// WireReader: reads big-endian integers and the length-prefixed texts of the
// SSO wire from a byte range, with every read bounds-checked. A read that
// does not fit sets the reader's failed state and yields zero or an empty
// text; callers check ok() once at the end. Not thread-safe.
#ifndef NEROVA_TESTING_SERVER_WIRE_READER_H_
#define NEROVA_TESTING_SERVER_WIRE_READER_H_

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace nerova::testing {

class WireReader {
 public:
  explicit WireReader(std::string_view bytes) : bytes_(bytes) {}

  uint8_t U8() {
    if (!Need(1)) return 0;
    return static_cast<uint8_t>(bytes_[pos_++]);
  }
  uint16_t U16() {
    if (!Need(2)) return 0;
    uint16_t hi = U8();
    return static_cast<uint16_t>((hi << 8) | U8());
  }
  uint32_t U32() {
    if (!Need(4)) return 0;
    uint32_t hi = U16();
    return (hi << 16) | U16();
  }
  std::string_view Raw(size_t n) {
    if (!Need(n)) return {};
    std::string_view out = bytes_.substr(pos_, n);
    pos_ += n;
    return out;
  }
  // u32 length counting its own 4 bytes; a length below 4 fails.
  std::string Str32() { return Text(U32(), 4); }
  std::string Str16() { return Text(U16(), 2); }
  std::string Str8() { return Text(U8(), 1); }

  bool ok() const { return ok_; }
  size_t position() const { return pos_; }
  size_t remaining() const { return bytes_.size() - pos_; }
  std::string_view rest() const { return bytes_.substr(pos_); }

 private:
  bool Need(size_t n) {
    if (!ok_ || bytes_.size() - pos_ < n) {
      ok_ = false;
      return false;
    }
    return true;
  }
  std::string Text(uint32_t length, uint32_t width) {
    if (!ok_) return {};
    if (length < width) {
      ok_ = false;
      return {};
    }
    return std::string(Raw(length - width));
  }

  std::string_view bytes_;
  size_t pos_ = 0;
  bool ok_ = true;
};

}  // namespace nerova::testing

#endif  // NEROVA_TESTING_SERVER_WIRE_READER_H_
