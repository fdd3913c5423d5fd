// The system's TEA cipher and its padded chaining scheme, which encipher SSO
// packet bodies and the ticket-exchange package.
//
// Block cipher: 64-bit block, 128-bit key, 16 rounds (not the usual 32),
// delta 0x9E3779B9, words big-endian.
//
// Padded scheme, plaintext before encryption:
//   head (1: random with its low 3 bits = pad) | padding (pad: random) |
//   salt (2: random) | data (n) | tail (7 zero bytes)
// with pad = (8 - (n + 10) % 8) % 8, so the ciphertext is n + 10 + pad bytes.
// Blocks are chained as Xi = Pi ^ C(i-1), Ci = E(Xi) ^ X(i-1) (X0 = C0 = 0).
//
// Stateless and reentrant; the random filler comes from a per-thread
// generator (it carries no meaning and the receiver ignores it).
#ifndef NEROVA_CORE_FOUNDATION_CRYPTO_TEA_H_
#define NEROVA_CORE_FOUNDATION_CRYPTO_TEA_H_

#include <cstdint>

// One block: 8 bytes in, 8 bytes out (may be the same area); 16-byte key.
void TeaEncryptBlock(const uint8_t* in, const uint8_t* key, uint8_t* out);
void TeaDecryptBlock(const uint8_t* in, const uint8_t* key, uint8_t* out);

// The ciphertext length for |n| data bytes: 0 -> 16, 6 -> 16, 7 -> 24.
// A negative |n| gives 0.
int TeaEncryptedLength(int n);

// Enciphers |length| bytes into |out|, which must hold TeaEncryptedLength
// bytes and must not overlap |data|; *out_length receives the ciphertext
// length. A null pointer or a negative length writes nothing and sets
// *out_length (when given) to 0.
void TeaEncrypt(const uint8_t* data, int length, const uint8_t* key, uint8_t* out, int* out_length);

// Deciphers |length| bytes. *out_length is in-out: the capacity of |out| on
// entry, the data length on success. Fails (false) on a length below 16 or
// not a multiple of 8, a data length that is negative or above the capacity,
// or a non-zero tail byte. On a tail failure the data already written is
// wiped and *out_length is 0; on the earlier failures nothing is written.
bool TeaDecrypt(const uint8_t* data, int length, const uint8_t* key, uint8_t* out, int* out_length);

#endif  // NEROVA_CORE_FOUNDATION_CRYPTO_TEA_H_
