#include "platform/system/uuid.h"

#include <sys/random.h>

#include <cerrno>
#include <random>

namespace platform {
namespace {

void FillRandom(std::array<uint8_t, 16>& bytes) {
  std::size_t filled = 0;
  while (filled < bytes.size()) {
    ssize_t got = getrandom(bytes.data() + filled, bytes.size() - filled, 0);
    if (got > 0) {
      filled += static_cast<std::size_t>(got);
    } else if (got < 0 && errno != EINTR) {
      break;
    }
  }
  if (filled == bytes.size()) return;
  // getrandom missing (very old kernel or a seccomp filter): the standard
  // library's device source still draws from the system's entropy.
  std::random_device device;
  for (std::size_t i = filled; i < bytes.size(); ++i) {
    bytes[i] = static_cast<uint8_t>(device() & 0xFF);
  }
}

}  // namespace

std::string FormatUUID(const std::array<uint8_t, 16>& bytes) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string text;
  text.reserve(36);
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    text += kHex[bytes[i] >> 4];
    text += kHex[bytes[i] & 0x0F];
    if (i == 4 || i == 6 || i == 8 || i == 10) text += '-';
  }
  return text;
}

std::string GenerateUUID() {
  std::array<uint8_t, 16> bytes{};
  FillRandom(bytes);
  return FormatUUID(bytes);
}

}  // namespace platform
