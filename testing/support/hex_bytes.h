// Bytes written in hexadecimal, as test vectors are published: "0a1b" is
// the two bytes 0x0a 0x1b. An odd last digit is left out.
#ifndef NEROVA_TESTING_SUPPORT_HEX_BYTES_H_
#define NEROVA_TESTING_SUPPORT_HEX_BYTES_H_

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace nerova::testing {

inline std::vector<uint8_t> HexBytes(const std::string& hex) {
  std::vector<uint8_t> out;
  for (size_t i = 0; i + 1 < hex.size(); i += 2) out.push_back(static_cast<uint8_t>(std::stoi(hex.substr(i, 2), nullptr, 16)));
  return out;
}

inline std::string HexString(const std::string& hex) {
  const std::vector<uint8_t> bytes = HexBytes(hex);
  return std::string(bytes.begin(), bytes.end());
}

}  // namespace nerova::testing

#endif  // NEROVA_TESTING_SUPPORT_HEX_BYTES_H_
