#include "core/storage/sqlite/sm4_page_transform.h"

#include <cstring>

bool Sm4PageTransformAvailable() { return false; }

void Sm4PageTransform(int mode, const uint8_t* key16, const uint8_t* in, std::size_t size,
                      uint8_t* out) {
  if (in != out) std::memmove(out, in, size);
}
