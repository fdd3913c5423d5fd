// Protocol-buffer bytes written by hand in the tests, field by field from
// the documented layouts, so that the expected bodies and the notices the
// tests push share no code with the library's codec or the test service's.
#ifndef NEROVA_TESTS_CONVERSATION_ROAD_HAND_WIRE_H_
#define NEROVA_TESTS_CONVERSATION_ROAD_HAND_WIRE_H_

#include <cstdint>
#include <initializer_list>
#include <string>

namespace conversation_road::hand {

inline std::string Varint(uint64_t value) {
  std::string out;
  do {
    uint8_t byte = value & 0x7f;
    value >>= 7;
    if (value != 0) byte |= 0x80;
    out.push_back(static_cast<char>(byte));
  } while (value != 0);
  return out;
}

// Field |field| as a varint (wire type 0).
inline std::string Num(uint32_t field, uint64_t value) { return Varint(uint64_t{field} << 3) + Varint(value); }

// Field |field| as length-delimited bytes (wire type 2).
inline std::string Len(uint32_t field, const std::string& bytes) {
  return Varint((uint64_t{field} << 3) | 2) + Varint(bytes.size()) + bytes;
}

inline std::string Cat(std::initializer_list<std::string> parts) {
  std::string out;
  for (const auto& part : parts) out += part;
  return out;
}

// A conversation item of the notices: {1 type, 2 tiny ID, 3 group ID}.
inline std::string C2CItem(uint64_t tiny_id) { return Cat({Num(1, 1), Num(2, tiny_id)}); }
inline std::string GroupItem(const std::string& group_id) { return Cat({Num(1, 2), Len(3, group_id)}); }

}  // namespace conversation_road::hand

#endif  // NEROVA_TESTS_CONVERSATION_ROAD_HAND_WIRE_H_
