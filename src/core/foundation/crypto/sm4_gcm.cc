// SM4-GCM with PKCS#7-padded plaintext.
#include <string.h>

#include <cstring>

#include "core/foundation/crypto/gcm_core.h"
#include "core/foundation/crypto/sm4.h"
#include "core/foundation/crypto/sm4_block.h"
#include "core/foundation/crypto/sm4_padding.h"

namespace {

constexpr size_t kSm4GcmBlock = Sm4Block::kBlockSize;
constexpr size_t kMaxTag = 16;
constexpr uint64_t kMaxAad = uint64_t{1} << 61;
// The limit applies to the padded length, so encryption compares total, not len.
constexpr uint64_t kMaxData = (uint64_t{1} << 36) - 32;

// Adapts Sm4Block to the plain function pointer GcmCore takes; |context| must point to a live
// Sm4Block.
void EncryptBlock(const void* context, const uint8_t* in, uint8_t* out) {
  static_cast<const Sm4Block*>(context)->Crypt(in, out);
}

}  // namespace

int Sm4GcmEncrypt(const uint8_t* in, size_t len, uint8_t* out, size_t* out_len, uint8_t* tag, size_t* tag_len,
                  const uint8_t* key, const uint8_t* iv, size_t iv_len, const uint8_t* aad, size_t aad_len) {
  if (out_len == nullptr) return kSm4BadLength;
  if (len == 0) {
    *out_len = 0;
    return kSm4BadLength;
  }
  // A null |tag| passes only with a tag length of 0, which ends in kSm4TagLengthZero further down.
  if (in == nullptr || out == nullptr || tag_len == nullptr || (tag == nullptr && *tag_len > 0) ||
      key == nullptr || iv == nullptr || iv_len == 0) {
    return kSm4BadLength;
  }
  // With a null |aad| the length is ignored, here and at AddAad.
  if (aad != nullptr && aad_len > kMaxAad) return kSm4AadTooLong;
  const size_t total = len - len % kSm4GcmBlock + kSm4GcmBlock;
  if (total < len || total > *out_len) return kSm4BadLength;
  if (total > kMaxData) return kSm4DataTooLong;

  // Declared before |gcm|, which keeps a pointer to it, so that it is destroyed after |gcm|.
  const Sm4Block cipher(key, /*decrypt=*/false);
  GcmCore gcm(&EncryptBlock, &cipher);
  gcm.Start(iv, iv_len);
  if (aad != nullptr) gcm.AddAad(aad, aad_len);

  uint8_t last[kSm4GcmBlock];
  Sm4PadLastBlock(in, len, last);
  // A multiple of 16, as GcmCore::Crypt requires of every piece but the last. For len 20, total is
  // 32 and whole is 16, so the second call handles the four remaining bytes with their padding.
  const size_t whole = total - kSm4GcmBlock;
  gcm.Crypt(in, whole, out);
  gcm.Crypt(last, kSm4GcmBlock, out + whole);
  explicit_bzero(last, sizeof(last));
  // Hashes |out|, because GCM authenticates the ciphertext; it therefore has to follow both Crypt
  // calls.
  gcm.HashCiphertext(out, total);
  *out_len = total;

  // A requested 12 gives the first 12 bytes of the tag; a requested 32 gives 16.
  const size_t n = *tag_len < kMaxTag ? *tag_len : kMaxTag;
  if (n == 0) return kSm4TagLengthZero;
  uint8_t full_tag[kMaxTag];
  gcm.Finish(full_tag);
  std::memcpy(tag, full_tag, n);
  *tag_len = n;
  return kSm4Ok;
}

int Sm4GcmDecrypt(const uint8_t* in, size_t len, uint8_t* out, size_t* out_len, const uint8_t* tag, size_t tag_len,
                  const uint8_t* key, const uint8_t* iv, size_t iv_len, const uint8_t* aad, size_t aad_len) {
  if (out_len == nullptr) return kSm4BadLength;
  if (len == 0 || len % kSm4GcmBlock != 0 || len > *out_len || in == nullptr || out == nullptr || key == nullptr ||
      iv == nullptr || iv_len == 0 || (tag == nullptr && tag_len > 0)) {
    *out_len = 0;
    return kSm4BadLength;
  }
  if (aad != nullptr && aad_len > kMaxAad) return kSm4AadTooLong;
  if (len > kMaxData) return kSm4DataTooLong;
  const size_t n = tag_len < kMaxTag ? tag_len : kMaxTag;
  // Returns before anything is deciphered, so a message without a tag produces no output, whereas
  // encryption has already written its ciphertext at this point.
  if (n == 0) return kSm4TagLengthZero;

  // Encryption round keys serve here too: counter mode enciphers counter blocks in both
  // directions.
  const Sm4Block cipher(key, /*decrypt=*/false);
  GcmCore gcm(&EncryptBlock, &cipher);
  gcm.Start(iv, iv_len);
  if (aad != nullptr) gcm.AddAad(aad, aad_len);
  // Must read |in| before Crypt runs, since |out| may be the same area and would then hold
  // plaintext.
  gcm.HashCiphertext(in, len);
  uint8_t expected[kMaxTag];
  gcm.Finish(expected);
  uint8_t diff = 0;
  // Collects the differences of all n bytes instead of stopping at the first, so the time does not
  // show where a wrong tag differs.
  for (size_t i = 0; i < n; ++i) diff |= static_cast<uint8_t>(expected[i] ^ tag[i]);
  if (diff != 0) return kSm4TagMismatch;

  gcm.Crypt(in, len, out);
  return Sm4StripPadding(out, len, out_len);
}

int Sm4GcmEncryptShortIv(const uint8_t* in, size_t len, uint8_t* out, size_t* out_len, uint8_t* tag,
                         size_t* tag_len, const uint8_t* key, const uint8_t* iv, const uint8_t* aad, size_t aad_len) {
  // With 8 bytes instead of 12, GcmCore::Start derives J0 by hashing the IV, so the result differs
  // from that of a 12-byte IV with the same beginning.
  return Sm4GcmEncrypt(in, len, out, out_len, tag, tag_len, key, iv, 8, aad, aad_len);
}

int Sm4GcmDecryptShortIv(const uint8_t* in, size_t len, uint8_t* out, size_t* out_len, const uint8_t* tag,
                         size_t tag_len, const uint8_t* key, const uint8_t* iv, const uint8_t* aad, size_t aad_len) {
  return Sm4GcmDecrypt(in, len, out, out_len, tag, tag_len, key, iv, 8, aad, aad_len);
}
