// SM4 in ECB and GCM modes over whole buffers, for SSO packets of encrypt
// types 4 (ECB with PKCS#7 padding) and 5 (GCM with PKCS#7-padded plaintext)
// and for database pages of page-cipher type 3 (ECB without padding).
//
// Every function returns 0 or a negative Sm4Result. |out_len| is in-out: the
// capacity of |out| on entry, the bytes written on success. |key| is 16
// bytes. |in| and |out| may be the same area. All state is per call (round
// keys are derived each time and wiped afterwards); any thread.
#ifndef NEROVA_CORE_FOUNDATION_CRYPTO_SM4_H_
#define NEROVA_CORE_FOUNDATION_CRYPTO_SM4_H_

#include <cstddef>
#include <cstdint>

enum Sm4Result : int {
  kSm4Ok = 0,
  // Empty input, a length that must be a multiple of 16 and is not, an
  // output capacity too small, or a null pointer. On decryption (and on an
  // empty input) *out_len is set to 0; on encryption it is left as it was.
  kSm4BadLength = -10001,
  kSm4AllocationFailed = -10002,
  // The padding found after decryption is invalid; the output is zeroed and
  // *out_len set to 0.
  kSm4BadPadding = -40001,
  // GCM tag mismatch; the output and *out_len are not touched.
  kSm4TagMismatch = -40002,
  kSm4AadTooLong = -40003,   // more than 2^61 bytes
  kSm4DataTooLong = -40004,  // more than 2^36 - 32 bytes in one call
  kSm4TagLengthZero = -40005,
};

// PKCS#7 always adds 1 to 16 bytes: the capacity must be len rounded up to
// the next multiple of 16, a whole extra block when len already is one.
int Sm4EcbEncrypt(const uint8_t* in, size_t len, uint8_t* out, size_t* out_len, const uint8_t* key);
// len a non-zero multiple of 16; removes and checks the padding (at least
// one plaintext byte must remain), zeroing the padding bytes in |out|.
int Sm4EcbDecrypt(const uint8_t* in, size_t len, uint8_t* out, size_t* out_len, const uint8_t* key);
// len a non-zero multiple of 16; *out_len becomes len.
int Sm4EcbEncryptNoPadding(const uint8_t* in, size_t len, uint8_t* out, size_t* out_len, const uint8_t* key);
int Sm4EcbDecryptNoPadding(const uint8_t* in, size_t len, uint8_t* out, size_t* out_len, const uint8_t* key);

// Pads like Sm4EcbEncrypt, enciphers in GCM and writes min(*tag_len, 16) tag
// bytes, storing that count in *tag_len. A tag length of 0 returns
// kSm4TagLengthZero after the ciphertext has been written. |aad| may be null
// (no additional data).
int Sm4GcmEncrypt(const uint8_t* in, size_t len, uint8_t* out, size_t* out_len, uint8_t* tag, size_t* tag_len,
                  const uint8_t* key, const uint8_t* iv, size_t iv_len, const uint8_t* aad, size_t aad_len);
// len a non-zero multiple of 16. Checks min(tag_len, 16) tag bytes in
// constant time BEFORE deciphering, so a forged message never reaches
// |out|; then removes the padding as Sm4EcbDecrypt.
int Sm4GcmDecrypt(const uint8_t* in, size_t len, uint8_t* out, size_t* out_len, const uint8_t* tag, size_t tag_len,
                  const uint8_t* key, const uint8_t* iv, size_t iv_len, const uint8_t* aad, size_t aad_len);

// The GCM functions with iv_len fixed at 8: only the first 8 bytes of |iv|
// are used. The packet layer calls these (16-byte tag, 16 bytes of
// additional data) unless the configuration installs replacements of the
// same shape.
int Sm4GcmEncryptShortIv(const uint8_t* in, size_t len, uint8_t* out, size_t* out_len, uint8_t* tag,
                         size_t* tag_len, const uint8_t* key, const uint8_t* iv, const uint8_t* aad, size_t aad_len);
int Sm4GcmDecryptShortIv(const uint8_t* in, size_t len, uint8_t* out, size_t* out_len, const uint8_t* tag,
                         size_t tag_len, const uint8_t* key, const uint8_t* iv, const uint8_t* aad, size_t aad_len);

using Sm4GcmEncryptFunction = int (*)(const uint8_t* in, size_t len, uint8_t* out, size_t* out_len, uint8_t* tag,
                                      size_t* tag_len, const uint8_t* key, const uint8_t* iv, const uint8_t* aad,
                                      size_t aad_len);
using Sm4GcmDecryptFunction = int (*)(const uint8_t* in, size_t len, uint8_t* out, size_t* out_len,
                                      const uint8_t* tag, size_t tag_len, const uint8_t* key, const uint8_t* iv,
                                      const uint8_t* aad, size_t aad_len);

#endif  // NEROVA_CORE_FOUNDATION_CRYPTO_SM4_H_
