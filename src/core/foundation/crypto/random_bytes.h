// Random bytes for keys and nonces, from the kernel's random source. No
// state; any thread.
#ifndef NEROVA_CORE_FOUNDATION_CRYPTO_RANDOM_BYTES_H_
#define NEROVA_CORE_FOUNDATION_CRYPTO_RANDOM_BYTES_H_

#include <cstddef>
#include <cstdint>

// Fills |size| bytes at |out|. False when the kernel's source cannot give
// them (the bytes are then unusable): keys and nonces have no weaker
// fallback.
bool FillRandomBytes(uint8_t* out, size_t size);

#endif  // NEROVA_CORE_FOUNDATION_CRYPTO_RANDOM_BYTES_H_
