// PbWireReader: the test service's own protocol-buffer reader, written apart
// from the client's field codec. Parse keeps every field of one level in
// order; sub-messages are parsed on request. Any length or varint that runs
// past the input, and the group wire types, make Parse fail. Not
// thread-safe; a value.
#ifndef NEROVA_TESTING_SERVER_PB_WIRE_READER_H_
#define NEROVA_TESTING_SERVER_PB_WIRE_READER_H_

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace nerova::testing {

class PbWireReader {
 public:
  // False (and no fields) for malformed input; an empty input has no
  // fields and parses.
  bool Parse(std::string_view bytes);

  bool Has(uint32_t field) const;
  // The first number of the field (varint or fixed), 0 when absent.
  uint64_t Number(uint32_t field) const;
  // The first byte string, empty when absent.
  std::string Text(uint32_t field) const;
  std::vector<uint64_t> Numbers(uint32_t field) const;
  std::vector<std::string> Texts(uint32_t field) const;
  // The first byte string parsed as a message; nullopt when absent or
  // malformed.
  std::optional<PbWireReader> Message(uint32_t field) const;
  // Every byte string of the field that parses, in order.
  std::vector<PbWireReader> Messages(uint32_t field) const;
  // Field numbers in wire order (repeated fields appear once per value).
  std::vector<uint32_t> FieldOrder() const;

 private:
  struct Field {
    uint32_t number = 0;
    uint32_t wire_type = 0;
    uint64_t value = 0;
    std::string bytes;
  };
  std::vector<Field> fields_;
};

}  // namespace nerova::testing

#endif  // NEROVA_TESTING_SERVER_PB_WIRE_READER_H_
