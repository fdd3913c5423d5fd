// SM4-ECB with and without PKCS#7 padding, and the padding helpers.
#include <string.h>

#include <cstring>

#include "core/foundation/crypto/sm4.h"
#include "core/foundation/crypto/sm4_block.h"
#include "core/foundation/crypto/sm4_padding.h"

namespace {

constexpr size_t kSm4EcbBlock = Sm4Block::kBlockSize;

}  // namespace

size_t Sm4PadLastBlock(const uint8_t* in, size_t len, uint8_t* block) {
  // For len 20, rest is 4 and pad is 12: four data bytes, then twelve bytes of value 12. For len
  // 32, rest is 0 and the block is sixteen bytes of value 16, with nothing read from |in|.
  const size_t rest = len % kSm4EcbBlock;
  const size_t pad = kSm4EcbBlock - rest;
  if (rest > 0) std::memcpy(block, in + (len - rest), rest);
  std::memset(block + rest, static_cast<int>(pad), pad);
  return pad;
}

// Reads the last byte first, so |len| must be at least 1; the decrypting callers pass a non-zero
// multiple of 16.
int Sm4StripPadding(uint8_t* out, size_t len, size_t* out_len) {
  const uint8_t p = out[len - 1];
  // p < len refuses a message that is nothing but padding: 16 bytes of value 16 are invalid, while
  // the same block after another one is valid.
  bool valid = p >= 1 && p <= kSm4EcbBlock && p < len;
  // Runs only while p has passed the range check, so the index cannot go below the start of |out|.
  for (size_t i = 0; valid && i < p; ++i) valid = out[len - 1 - i] == p;
  if (!valid) {
    // explicit_bzero, unlike memset, is not dropped by the optimizer when the memory is not read
    // again.
    explicit_bzero(out, len);
    *out_len = 0;
    return kSm4BadPadding;
  }
  explicit_bzero(out + len - p, p);
  *out_len = len - p;
  return kSm4Ok;
}

int Sm4EcbEncrypt(const uint8_t* in, size_t len, uint8_t* out, size_t* out_len, const uint8_t* key) {
  if (out_len == nullptr) return kSm4BadLength;
  if (len == 0) {
    *out_len = 0;
    return kSm4BadLength;
  }
  if (in == nullptr || out == nullptr || key == nullptr) return kSm4BadLength;
  // Rounds up to the next multiple of 16 and adds a whole block when len already is one: 20 gives
  // 32, and so does 16.
  const size_t total = len - len % kSm4EcbBlock + kSm4EcbBlock;
  // total < len catches the wrap-around for a len close to the largest size_t.
  if (total < len || total > *out_len) return kSm4BadLength;

  // Whole blocks go straight from |in|; only the last, padded block is
  // assembled, on the stack, and wiped afterwards.
  uint8_t last[kSm4EcbBlock];
  Sm4PadLastBlock(in, len, last);
  const Sm4Block cipher(key, /*decrypt=*/false);
  // Below 16 bytes this is zero blocks, and the padded block alone makes up the output.
  cipher.CryptBlocks(in, out, len / kSm4EcbBlock);
  cipher.Crypt(last, out + total - kSm4EcbBlock);
  explicit_bzero(last, sizeof(last));
  *out_len = total;
  return kSm4Ok;
}

int Sm4EcbDecrypt(const uint8_t* in, size_t len, uint8_t* out, size_t* out_len, const uint8_t* key) {
  if (out_len == nullptr) return kSm4BadLength;
  // The capacity is compared with the ciphertext length, not the shorter plaintext length, because
  // the padding is deciphered into |out| before it is stripped.
  if (len == 0 || len % kSm4EcbBlock != 0 || len > *out_len || in == nullptr || out == nullptr || key == nullptr) {
    *out_len = 0;
    return kSm4BadLength;
  }
  const Sm4Block cipher(key, /*decrypt=*/true);
  cipher.CryptBlocks(in, out, len / kSm4EcbBlock);
  return Sm4StripPadding(out, len, out_len);
}

int Sm4EcbEncryptNoPadding(const uint8_t* in, size_t len, uint8_t* out, size_t* out_len, const uint8_t* key) {
  if (out_len == nullptr) return kSm4BadLength;
  if (len == 0) {
    *out_len = 0;
    return kSm4BadLength;
  }
  // Leaves *out_len alone, unlike the matching check in the decrypting function, which sets it to
  // 0.
  if (len % kSm4EcbBlock != 0 || len > *out_len || in == nullptr || out == nullptr || key == nullptr) {
    return kSm4BadLength;
  }
  const Sm4Block cipher(key, /*decrypt=*/false);
  cipher.CryptBlocks(in, out, len / kSm4EcbBlock);
  *out_len = len;
  return kSm4Ok;
}

int Sm4EcbDecryptNoPadding(const uint8_t* in, size_t len, uint8_t* out, size_t* out_len, const uint8_t* key) {
  if (out_len == nullptr) return kSm4BadLength;
  if (len == 0 || len % kSm4EcbBlock != 0 || len > *out_len || in == nullptr || out == nullptr || key == nullptr) {
    *out_len = 0;
    return kSm4BadLength;
  }
  const Sm4Block cipher(key, /*decrypt=*/true);
  // Nothing in the result is checked: without padding, a wrong key gives 0 and unusable bytes.
  cipher.CryptBlocks(in, out, len / kSm4EcbBlock);
  *out_len = len;
  return kSm4Ok;
}
