// AES-128-CBC on the processor's AES instructions, for aes_cbc.cc and the
// database page cipher: the mbedTLS CBC loop handles one block per call, and
// CBC decryption (which can run eight blocks at a time) is several times
// slower there than it needs to be. Callers check AesNiCbcAvailable() and use
// mbedTLS otherwise. No padding here; lengths are whole blocks. Any thread.
#ifndef NEROVA_CORE_FOUNDATION_CRYPTO_AES_NI_CBC_H_
#define NEROVA_CORE_FOUNDATION_CRYPTO_AES_NI_CBC_H_

#include <cstddef>
#include <cstdint>

// True when the processor has the AES and SSE2 instructions.
bool AesNiCbcAvailable();

// The encryption and decryption round keys of one AES-128 key, expanded once
// for many runs (the page cipher deciphers every page with the same key).
// Holds key material: wiped when destroyed. Immutable after construction, so
// one schedule serves any number of threads at once. Make one only when
// AesNiCbcAvailable().
class AesNiKeySchedule {
 public:
  explicit AesNiKeySchedule(const uint8_t* key);
  ~AesNiKeySchedule();
  AesNiKeySchedule(const AesNiKeySchedule&) = delete;
  AesNiKeySchedule& operator=(const AesNiKeySchedule&) = delete;

  // |blocks| 16-byte blocks from |in| to |out| (they may be the same area);
  // |iv| is updated to the last cipher block, as mbedTLS does.
  void CbcEncrypt(uint8_t* iv, const uint8_t* in, uint8_t* out, size_t blocks) const;
  void CbcDecrypt(uint8_t* iv, const uint8_t* in, uint8_t* out, size_t blocks) const;

 private:
  alignas(16) uint8_t encrypt_keys_[11 * 16];
  alignas(16) uint8_t decrypt_keys_[11 * 16];
};

// One run with the 16-byte |key|, expanded for this call only.
void AesNiCbcEncrypt(const uint8_t* key, uint8_t* iv, const uint8_t* in, uint8_t* out, size_t blocks);
void AesNiCbcDecrypt(const uint8_t* key, uint8_t* iv, const uint8_t* in, uint8_t* out, size_t blocks);

#endif  // NEROVA_CORE_FOUNDATION_CRYPTO_AES_NI_CBC_H_
