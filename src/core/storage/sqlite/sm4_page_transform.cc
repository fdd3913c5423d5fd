/*
 * Runs SM4-ECB without padding, so output length equals input length; mode 1 enciphers, any other
 * value deciphers.
 */
#include "core/storage/sqlite/sm4_page_transform.h"

#include "core/foundation/crypto/sm4.h"

void Sm4PageTransform(int mode, const uint8_t* key16, const uint8_t* in, std::size_t size, uint8_t* out) {
  size_t out_len = size;
  if (mode == 1) {
    Sm4EcbEncryptNoPadding(in, size, out, &out_len, key16);
  } else {
    Sm4EcbDecryptNoPadding(in, size, out, &out_len, key16);
  }
}
