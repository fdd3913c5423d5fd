// SsoWireReader: reads the big-endian integers and length-prefixed texts of
// received SSO packet heads from a byte range, refusing every read that does
// not fit. A text's length prefix counts its own width, so a prefix smaller
// than its width is malformed. After a failed read the position is
// unspecified and the caller gives up on the packet. Does not own the bytes;
// any thread.
#ifndef NEROVA_CORE_NETWORK_SSO_SSO_WIRE_READER_H_
#define NEROVA_CORE_NETWORK_SSO_SSO_WIRE_READER_H_

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

class SsoWireReader {
 public:
  SsoWireReader(const uint8_t* data, size_t size) : data_(data), size_(size) {}

  bool U8(uint8_t* value) {
    if (remaining() < 1) return false;
    *value = data_[position_++];
    return true;
  }
  bool U16(uint16_t* value) {
    if (remaining() < 2) return false;
    *value = static_cast<uint16_t>((data_[position_] << 8) | data_[position_ + 1]);
    position_ += 2;
    return true;
  }
  bool U32(uint32_t* value) {
    if (remaining() < 4) return false;
    *value = PeekU32(data_ + position_);
    position_ += 4;
    return true;
  }
  bool Bytes(void* out, size_t count) {
    if (remaining() < count) return false;
    if (count != 0) std::memcpy(out, data_ + position_, count);
    position_ += count;
    return true;
  }
  bool Str32(std::string* text) {
    uint32_t length = 0;
    if (!U32(&length) || length < 4) return false;
    return Text(length - 4, text);
  }
  bool Str8(std::string* text) {
    uint8_t length = 0;
    if (!U8(&length) || length < 1) return false;
    return Text(length - 1u, text);
  }

  size_t position() const { return position_; }
  size_t remaining() const { return size_ - position_; }
  const uint8_t* current() const { return data_ + position_; }

  // The big-endian u32 at |bytes| (4 readable bytes).
  static uint32_t PeekU32(const uint8_t* bytes) {
    return (static_cast<uint32_t>(bytes[0]) << 24) | (static_cast<uint32_t>(bytes[1]) << 16) |
           (static_cast<uint32_t>(bytes[2]) << 8) | static_cast<uint32_t>(bytes[3]);
  }

 private:
  bool Text(size_t count, std::string* text) {
    if (remaining() < count) return false;
    text->assign(reinterpret_cast<const char*>(data_ + position_), count);
    position_ += count;
    return true;
  }

  const uint8_t* data_;
  size_t size_;
  size_t position_ = 0;
};

#endif  // NEROVA_CORE_NETWORK_SSO_SSO_WIRE_READER_H_
