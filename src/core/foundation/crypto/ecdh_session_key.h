// The key agreement of the login ticket exchange and 16-byte random keys,
// backed by mbedTLS (secp192k1, CTR-DRBG seeded from the kernel's random
// source).
// Stateless; any thread.
#ifndef NEROVA_CORE_FOUNDATION_CRYPTO_ECDH_SESSION_KEY_H_
#define NEROVA_CORE_FOUNDATION_CRYPTO_ECDH_SESSION_KEY_H_

#include <cstddef>
#include <string>

// Makes a fresh secp192k1 key pair, agrees a shared secret with the peer's
// public point (uncompressed only: 0x04, X, Y = 49 bytes; the point must lie
// on the curve), and returns 0 with *own_public_key = our public point in
// compressed form (25 bytes) and *session_key = the MD5 of the shared
// secret's x-coordinate (24 bytes big-endian), 16 bytes. Any failure returns
// 1 and leaves both outputs untouched.
int EcdhComputeSessionKey(const void* peer_point, size_t peer_point_length, std::string* own_public_key,
                          std::string* session_key);

// 16 bytes from the kernel's random source (getrandom) into *key. Returns 0
// on success (then *key holds the bytes), else
// MBEDTLS_ERR_ENTROPY_SOURCE_FAILED and *key is untouched.
int GenerateRandomKey16(std::string* key);

#endif  // NEROVA_CORE_FOUNDATION_CRYPTO_ECDH_SESSION_KEY_H_
