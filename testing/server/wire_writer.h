// WireWriter: appends big-endian integers and the length-prefixed texts of
// the SSO wire to a byte string. The test service's codec writes its answers
// with it, independently of the client's packet code, so that the two sides
// cannot share one mistake. Not thread-safe; one per encoding.
#ifndef NEROVA_TESTING_SERVER_WIRE_WRITER_H_
#define NEROVA_TESTING_SERVER_WIRE_WRITER_H_

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace nerova::testing {

class WireWriter {
 public:
  explicit WireWriter(std::string* out) : out_(out) {}

  void U8(uint8_t v) { out_->push_back(static_cast<char>(v)); }
  void U16(uint16_t v) {
    U8(static_cast<uint8_t>(v >> 8));
    U8(static_cast<uint8_t>(v));
  }
  void U32(uint32_t v) {
    U16(static_cast<uint16_t>(v >> 16));
    U16(static_cast<uint16_t>(v));
  }
  void Raw(std::string_view bytes) { out_->append(bytes); }
  void Zeros(size_t n) { out_->append(n, '\0'); }
  // u32 length that counts its own 4 bytes, then the text.
  void Str32(std::string_view text) {
    U32(static_cast<uint32_t>(text.size() + 4));
    Raw(text);
  }
  // u16 length that counts its own 2 bytes, then the text.
  void Str16(std::string_view text) {
    U16(static_cast<uint16_t>(text.size() + 2));
    Raw(text);
  }
  // u8 length that counts its own byte, then the text (at most 254 bytes).
  void Str8(std::string_view text) {
    U8(static_cast<uint8_t>(text.size() + 1));
    Raw(text);
  }

  size_t size() const { return out_->size(); }
  // Overwrites 4 bytes at |offset| with |v| (a length known only later).
  void PatchU32(size_t offset, uint32_t v) {
    for (int i = 0; i < 4; ++i) (*out_)[offset + i] = static_cast<char>(v >> (24 - 8 * i));
  }

 private:
  std::string* out_;
};

}  // namespace nerova::testing

#endif  // NEROVA_TESTING_SERVER_WIRE_WRITER_H_
