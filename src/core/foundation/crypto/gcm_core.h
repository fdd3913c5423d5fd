// GcmCore: Galois/Counter Mode (NIST SP 800-38D) over any 128-bit block
// cipher given as a function, with 4-bit GHASH tables (Shoup's method). One
// object per operation, on one thread; it wipes its key material when
// destroyed. The caller orders the steps:
//   Start(iv) -> AddAad(aad) -> Crypt / HashCiphertext (any order, each
//   over the whole data once) -> Finish(tag).
// Encryption runs Crypt then HashCiphertext over the output; decryption can
// hash and check the tag first and decipher only when it matches.
#ifndef NEROVA_CORE_FOUNDATION_CRYPTO_GCM_CORE_H_
#define NEROVA_CORE_FOUNDATION_CRYPTO_GCM_CORE_H_

#include <cstddef>
#include <cstdint>

class GcmCore {
 public:
  // Enciphers one block with the cipher's key held at |context|.
  using BlockFunction = void (*)(const void* context, const uint8_t* in, uint8_t* out);

  GcmCore(BlockFunction encrypt, const void* context);
  ~GcmCore();
  GcmCore(const GcmCore&) = delete;
  GcmCore& operator=(const GcmCore&) = delete;

  // Derives J0 from the IV (12 bytes: IV || 1; otherwise GHASH of the IV).
  void Start(const uint8_t* iv, size_t iv_length);
  // Folds the additional data into GHASH (zero-padded to a whole block).
  void AddAad(const uint8_t* aad, size_t length);
  // Counter mode from J0 + 1. May be called in pieces whose lengths, except
  // the last, are multiples of 16.
  void Crypt(const uint8_t* in, size_t length, uint8_t* out);
  // Folds ciphertext into GHASH; pieces as for Crypt.
  void HashCiphertext(const uint8_t* data, size_t length);
  // The full 16-byte tag.
  void Finish(uint8_t* tag);

 private:
  void Encrypt(const uint8_t* in, uint8_t* out) const { encrypt_(context_, in, out); }
  // state := state * H in GF(2^128).
  void Multiply(uint8_t* state) const;
  // GHASH over |length| bytes, the last partial block zero-padded.
  void Ghash(const uint8_t* data, size_t length, uint8_t* state) const;

  BlockFunction encrypt_;
  const void* context_;
  uint64_t hl_[16];  // the multiples 0..15 of H, low and high halves
  uint64_t hh_[16];
  uint8_t j0_[16];
  uint8_t counter_[16];
  uint8_t state_[16];
  uint64_t aad_length_ = 0;
  uint64_t data_length_ = 0;
};

#endif  // NEROVA_CORE_FOUNDATION_CRYPTO_GCM_CORE_H_
