/*
 * Wraps a whole-block AES-128-CBC run in PKCS#7 padding. Encryption lays out the message and its
 * padding in the output buffer and enciphers them there in place; decryption deciphers into the
 * output, checks the padding and trims it off. Both use the processor's AES instructions when
 * present and an mbedTLS context otherwise, and both paths leave the last cipher block in the
 * caller's IV.
 */
#include "core/foundation/crypto/aes_cbc.h"

#include <mbedtls/aes.h>

#include <cstring>

#include "core/foundation/crypto/aes_ni_cbc.h"

namespace {

constexpr size_t kBlock = 16;

class AesContext {
 public:
  AesContext() { mbedtls_aes_init(&ctx_); }
  ~AesContext() { mbedtls_aes_free(&ctx_); }  // wipes the round keys
  AesContext(const AesContext&) = delete;
  AesContext& operator=(const AesContext&) = delete;
  mbedtls_aes_context* get() { return &ctx_; }

 private:
  mbedtls_aes_context ctx_;
};

const unsigned char* KeyBytes(const std::string& key) { return reinterpret_cast<const unsigned char*>(key.data()); }

}  // namespace

bool AesCbcEncrypt(const void* data, size_t length, im::basic::NQCopyOnWriteBuffer* out,
                   const std::string& key, uint8_t* iv) {
  // The key is read as 16 bytes; a shorter one would be read past its end.
  if (data == nullptr || length == 0 || out == nullptr || iv == nullptr || key.size() < kBlock) return false;
  // A length that is already a multiple of 16 gets a whole extra block, so the last byte is a
  // count in every case: 20 bytes get 12 of padding, 32 get 16.
  const size_t pad = kBlock - length % kBlock;
  const size_t total = length + pad;
  // The sum wraps round for lengths close to the top of size_t.
  if (total < length) return false;
  // SetSize makes the storage private, which the writes through data() below depend on.
  out->SetSize(total);
  uint8_t* bytes = out->data();
  std::memcpy(bytes, data, length);
  std::memset(bytes + length, static_cast<int>(pad), pad);

  if (AesNiCbcAvailable()) {
    AesNiCbcEncrypt(KeyBytes(key), iv, bytes, bytes, total / kBlock);
    return true;
  }
  AesContext ctx;
  if (mbedtls_aes_setkey_enc(ctx.get(), KeyBytes(key), 128) != 0 ||
      mbedtls_aes_crypt_cbc(ctx.get(), MBEDTLS_AES_ENCRYPT, total, iv, bytes, bytes) != 0) {
    out->Clear();
    return false;
  }
  return true;
}

bool AesCbcDecrypt(const void* data, size_t length, im::basic::NQCopyOnWriteBuffer* out,
                   const std::string& key, uint8_t* iv) {
  if (data == nullptr || length == 0 || length % kBlock != 0 || out == nullptr || iv == nullptr ||
      key.size() < kBlock) {
    return false;
  }
  out->SetSize(length);
  uint8_t* bytes = out->data();
  if (AesNiCbcAvailable()) {
    AesNiCbcDecrypt(KeyBytes(key), iv, static_cast<const uint8_t*>(data), bytes, length / kBlock);
  } else {
    AesContext ctx;
    if (mbedtls_aes_setkey_dec(ctx.get(), KeyBytes(key), 128) != 0 ||
        mbedtls_aes_crypt_cbc(ctx.get(), MBEDTLS_AES_DECRYPT, length, iv, static_cast<const unsigned char*>(data),
                              bytes) != 0) {
      out->Clear();
      return false;
    }
  }
  // PKCS#7: 1 to 16 bytes, all equal to their count. Anything else means a
  // wrong key or damaged data, never a message to hand on.
  const uint8_t pad = bytes[length - 1];
  bool valid = pad >= 1 && pad <= kBlock;
  // The range check on pad comes first: with length at least 16, the index cannot run below the
  // buffer's start.
  for (size_t i = 0; valid && i < pad; ++i) valid = bytes[length - 1 - i] == pad;
  if (!valid) {
    std::memset(bytes, 0, length);
    out->Clear();
    return false;
  }
  // A lone block that is all padding (16 times 16) succeeds with an empty result.
  out->SetSize(length - pad);
  return true;
}
