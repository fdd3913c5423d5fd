/*
 * Asks the kernel again until the buffer is full, since getrandom may return fewer bytes or be
 * interrupted by a signal.
 */
#include "core/foundation/crypto/random_bytes.h"

#include <sys/random.h>

#include <cerrno>

bool FillRandomBytes(uint8_t* out, size_t size) {
  size_t filled = 0;
  while (filled < size) {
    ssize_t got = getrandom(out + filled, size - filled, 0);
    if (got > 0) {
      filled += static_cast<size_t>(got);
    } else if (got < 0 && errno != EINTR) {
      return false;
    }
  }
  return true;
}
