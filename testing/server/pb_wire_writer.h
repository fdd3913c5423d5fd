// PbWireWriter: the test service's own protocol-buffer writer. It appends
// fields in the order they are written (callers write them in ascending
// field number, as the documented layouts list them), so the service's
// bodies are built without the client's field codec and the two can check
// each other. Not thread-safe; one per message being built.
#ifndef NEROVA_TESTING_SERVER_PB_WIRE_WRITER_H_
#define NEROVA_TESTING_SERVER_PB_WIRE_WRITER_H_

#include <bit>
#include <cstdint>
#include <string>
#include <string_view>

namespace nerova::testing {

class PbWireWriter {
 public:
  // Wire type 0. Negative 32-bit values are written sign-extended, as
  // protocol buffers write an int32.
  void Varint(uint32_t field, uint64_t value) {
    Key(field, 0);
    Raw(value);
  }
  void Int32(uint32_t field, int32_t value) { Varint(field, static_cast<uint64_t>(static_cast<int64_t>(value))); }
  // Wire type 1.
  void Double(uint32_t field, double value) {
    Key(field, 1);
    const uint64_t bits = std::bit_cast<uint64_t>(value);
    for (int i = 0; i < 8; ++i) out_.push_back(static_cast<char>(bits >> (8 * i)));
  }
  // Wire type 2.
  void Bytes(uint32_t field, std::string_view bytes) {
    Key(field, 2);
    Raw(bytes.size());
    out_.append(bytes);
  }
  void Message(uint32_t field, const PbWireWriter& message) { Bytes(field, message.bytes()); }

  const std::string& bytes() const { return out_; }
  std::string Take() { return std::move(out_); }
  bool empty() const { return out_.empty(); }

 private:
  void Key(uint32_t field, uint32_t wire_type) { Raw(uint64_t{field} << 3 | wire_type); }
  void Raw(uint64_t value) {
    while (value >= 0x80) {
      out_.push_back(static_cast<char>(value | 0x80));
      value >>= 7;
    }
    out_.push_back(static_cast<char>(value));
  }

  std::string out_;
};

}  // namespace nerova::testing

#endif  // NEROVA_TESTING_SERVER_PB_WIRE_WRITER_H_
