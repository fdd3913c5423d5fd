// Byte strings of the codec tests: what an encoder wrote, bytes written by
// hand (as numbers or as a string literal with embedded zeros), and an
// answer body handed to a decoder as the network would.
#ifndef NEROVA_TESTING_SUPPORT_WIRE_BYTES_H_
#define NEROVA_TESTING_SUPPORT_WIRE_BYTES_H_

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include "core/foundation/buffer/nq_copy_on_write_buffer.h"

namespace nerova::testing {

// The bytes an encoder wrote, or "<null>" when it wrote no buffer (so that a
// failed encoding compares unequal to every expected body, the empty one too).
inline std::string WrittenBytes(const im::basic::NQCopyOnWriteBuffer* buffer) {
  if (buffer == nullptr) return "<null>";
  return std::string(reinterpret_cast<const char*>(buffer->cdata()), buffer->size());
}

inline std::string WrittenBytes(const std::unique_ptr<im::basic::NQCopyOnWriteBuffer>& buffer) {
  return WrittenBytes(buffer.get());
}

// Bytes written as numbers, such as {0x08, 0x91, 0x4E}.
inline std::string ByteString(std::initializer_list<int> bytes) {
  std::string out;
  for (int b : bytes) out.push_back(static_cast<char>(b));
  return out;
}

// A string literal's bytes, embedded zeros included, without the closing one.
template <size_t N>
std::string LiteralBytes(const char (&bytes)[N]) {
  return std::string(bytes, N - 1);
}

// An answer body as the network hands it to a decoder.
inline im::basic::NQCopyOnWriteBuffer AnswerBuffer(const std::string& bytes) {
  return im::basic::NQCopyOnWriteBuffer(bytes.data(), bytes.size());
}

inline im::basic::NQCopyOnWriteBuffer AnswerBuffer(const std::vector<uint8_t>& bytes) {
  return im::basic::NQCopyOnWriteBuffer(bytes.data(), bytes.size());
}

}  // namespace nerova::testing

#endif  // NEROVA_TESTING_SUPPORT_WIRE_BYTES_H_
