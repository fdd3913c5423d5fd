// AES-128-CBC on the processor's AES instructions, for aes_cbc.cc: the
// mbedTLS CBC loop handles one block per call, and CBC decryption (which can
// run eight blocks at a time) is several times slower there than it needs to
// be. Callers check AesNiCbcAvailable() and use mbedTLS otherwise. No
// padding here; lengths are whole blocks. Stateless; any thread.
#ifndef NEROVA_CORE_FOUNDATION_CRYPTO_AES_NI_CBC_H_
#define NEROVA_CORE_FOUNDATION_CRYPTO_AES_NI_CBC_H_

#include <cstddef>
#include <cstdint>

// True when the processor has the AES and SSE2 instructions.
bool AesNiCbcAvailable();

// |blocks| 16-byte blocks from |in| to |out| (they may be the same area)
// with the 16-byte |key|; |iv| is updated to the last cipher block, as
// mbedTLS does. Call only when AesNiCbcAvailable().
void AesNiCbcEncrypt(const uint8_t* key, uint8_t* iv, const uint8_t* in, uint8_t* out, size_t blocks);
void AesNiCbcDecrypt(const uint8_t* key, uint8_t* iv, const uint8_t* in, uint8_t* out, size_t blocks);

#endif  // NEROVA_CORE_FOUNDATION_CRYPTO_AES_NI_CBC_H_
