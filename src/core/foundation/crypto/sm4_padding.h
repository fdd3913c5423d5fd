// PKCS#7 helpers shared by the SM4 modes. Internal to the crypto folder.
#ifndef NEROVA_CORE_FOUNDATION_CRYPTO_SM4_PADDING_H_
#define NEROVA_CORE_FOUNDATION_CRYPTO_SM4_PADDING_H_

#include <cstddef>
#include <cstdint>

// Copies the last partial block of |in| (len % 16 bytes) into |block| and
// fills the rest with the pad value; returns the pad value (1 to 16).
size_t Sm4PadLastBlock(const uint8_t* in, size_t len, uint8_t* block);

// Checks and strips the padding of |len| deciphered bytes in place: valid
// when 1 <= p <= 16, p < len and the last p bytes all equal p. Valid: zeroes
// the padding, sets *out_len = len - p, returns 0. Invalid: zeroes all len
// bytes, sets *out_len = 0, returns kSm4BadPadding.
int Sm4StripPadding(uint8_t* out, size_t len, size_t* out_len);

#endif  // NEROVA_CORE_FOUNDATION_CRYPTO_SM4_PADDING_H_
