// Byte helpers for the login codec tests: hand-written hex, big-endian
// integers and buffers, so expected bytes are spelled from the layouts and
// not produced by the code under test.
#ifndef NEROVA_TESTS_ENGINE_LOGIN_LOGIN_BYTES_H_
#define NEROVA_TESTS_ENGINE_LOGIN_LOGIN_BYTES_H_

#include <cctype>
#include <cstdint>
#include <string>
#include <string_view>

#include "core/foundation/buffer/nq_copy_on_write_buffer.h"
#include "core/foundation/crypto/tea.h"

namespace login_bytes {

// "0a 0B" -> two bytes; spaces are ignored.
inline std::string Hex(std::string_view text) {
  std::string out;
  int high = -1;
  for (char c : text) {
    if (c == ' ') continue;
    const int v = std::isdigit(static_cast<unsigned char>(c)) ? c - '0' : (std::tolower(c) - 'a' + 10);
    if (high < 0) {
      high = v;
    } else {
      out.push_back(static_cast<char>(high << 4 | v));
      high = -1;
    }
  }
  return out;
}

inline std::string Be16(uint16_t v) { return {static_cast<char>(v >> 8), static_cast<char>(v)}; }
inline std::string Be32(uint32_t v) { return Be16(static_cast<uint16_t>(v >> 16)) + Be16(static_cast<uint16_t>(v)); }
inline uint16_t ReadBe16(const std::string& s, size_t at) {
  return static_cast<uint16_t>(static_cast<uint8_t>(s[at]) << 8 | static_cast<uint8_t>(s[at + 1]));
}
inline uint32_t ReadBe32(const std::string& s, size_t at) {
  return uint32_t{ReadBe16(s, at)} << 16 | ReadBe16(s, at + 2);
}

inline im::basic::NQCopyOnWriteBuffer Buffer(const std::string& bytes) {
  return im::basic::NQCopyOnWriteBuffer(bytes.data(), bytes.size());
}
inline std::string Str(const im::basic::NQCopyOnWriteBuffer& buffer) {
  return buffer.empty() ? std::string() : std::string(reinterpret_cast<const char*>(buffer.cdata()), buffer.size());
}

inline std::string TeaSeal(const std::string& plain, const std::string& key) {
  std::string out(static_cast<size_t>(TeaEncryptedLength(static_cast<int>(plain.size()))), '\0');
  int n = 0;
  TeaEncrypt(reinterpret_cast<const uint8_t*>(plain.data()), static_cast<int>(plain.size()),
             reinterpret_cast<const uint8_t*>(key.data()), reinterpret_cast<uint8_t*>(out.data()), &n);
  out.resize(static_cast<size_t>(n));
  return out;
}

// Empty when the ciphertext does not open under |key|.
inline bool TeaOpen(const std::string& cipher, const std::string& key, std::string* plain) {
  plain->assign(cipher.size(), '\0');
  int n = static_cast<int>(cipher.size());
  if (!TeaDecrypt(reinterpret_cast<const uint8_t*>(cipher.data()), static_cast<int>(cipher.size()),
                  reinterpret_cast<const uint8_t*>(key.data()), reinterpret_cast<uint8_t*>(plain->data()), &n)) {
    return false;
  }
  plain->resize(static_cast<size_t>(n));
  return true;
}

// A protocol-buffer length prefix (one-byte varint; the tests stay below
// 128 bytes per value).
inline std::string Len(const std::string& value) { return std::string(1, static_cast<char>(value.size())) + value; }

}  // namespace login_bytes

#endif  // NEROVA_TESTS_ENGINE_LOGIN_LOGIN_BYTES_H_
