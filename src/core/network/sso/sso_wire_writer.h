// SsoWireWriter: writes the big-endian integers and length-prefixed texts of
// SSO packet heads into a byte area that the caller has sized exactly
// beforehand (the heads know their encoded sizes). A text's length prefix
// counts its own width. No bounds are checked here: callers size the area
// from the same fields they then write. Stateless beyond the position; any
// thread.
#ifndef NEROVA_CORE_NETWORK_SSO_SSO_WIRE_WRITER_H_
#define NEROVA_CORE_NETWORK_SSO_SSO_WIRE_WRITER_H_

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

class SsoWireWriter {
 public:
  explicit SsoWireWriter(uint8_t* out) : out_(out) {}

  void U8(uint8_t value) { out_[position_++] = value; }
  void U16(uint16_t value) {
    out_[position_++] = static_cast<uint8_t>(value >> 8);
    out_[position_++] = static_cast<uint8_t>(value);
  }
  void U32(uint32_t value) {
    out_[position_++] = static_cast<uint8_t>(value >> 24);
    out_[position_++] = static_cast<uint8_t>(value >> 16);
    out_[position_++] = static_cast<uint8_t>(value >> 8);
    out_[position_++] = static_cast<uint8_t>(value);
  }
  void Bytes(const void* data, size_t size) {
    if (size != 0) std::memcpy(out_ + position_, data, size);
    position_ += size;
  }
  void Zeros(size_t count) {
    std::memset(out_ + position_, 0, count);
    position_ += count;
  }
  // Texts with a u32, u16 or u8 length that counts the prefix itself. The
  // caller has checked that the length fits the prefix.
  void Str32(std::string_view text) {
    U32(static_cast<uint32_t>(text.size() + 4));
    Bytes(text.data(), text.size());
  }
  void Str16(std::string_view text) {
    U16(static_cast<uint16_t>(text.size() + 2));
    Bytes(text.data(), text.size());
  }
  void Str8(std::string_view text) {
    U8(static_cast<uint8_t>(text.size() + 1));
    Bytes(text.data(), text.size());
  }

  size_t position() const { return position_; }

 private:
  uint8_t* out_;
  size_t position_ = 0;
};

#endif  // NEROVA_CORE_NETWORK_SSO_SSO_WIRE_WRITER_H_
