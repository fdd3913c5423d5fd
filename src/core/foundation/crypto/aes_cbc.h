// AES-128-CBC with PKCS#7 padding over copy-on-write buffers, for packet
// bodies of encrypt type 6 and the local sensitive-word store. Runs on the
// processor's AES instructions when it has them (aes_ni_cbc.h), on mbedTLS
// otherwise. Stateless; any thread.
#ifndef NEROVA_CORE_FOUNDATION_CRYPTO_AES_CBC_H_
#define NEROVA_CORE_FOUNDATION_CRYPTO_AES_CBC_H_

#include <cstddef>
#include <cstdint>
#include <string>

#include "core/foundation/buffer/nq_copy_on_write_buffer.h"

// Enciphers |length| bytes with 1 to 16 bytes of PKCS#7 padding into *out
// (resized to the padded length). The key is the first 16 bytes of |key|.
// |iv| (16 bytes) is overwritten with the last cipher block, so pass a fresh
// copy of the IV each time. False for null data, length 0, a null output or
// IV, or a key shorter than 16 bytes. |data| must not point into *out.
bool AesCbcEncrypt(const void* data, size_t length, im::basic::NQCopyOnWriteBuffer* out,
                   const std::string& key, uint8_t* iv);

// Deciphers |length| bytes (a non-zero multiple of 16) into *out and removes
// the PKCS#7 padding. False for bad arguments as above, a length that is not
// a multiple of 16, or invalid padding (then *out is cleared). |iv| as above.
bool AesCbcDecrypt(const void* data, size_t length, im::basic::NQCopyOnWriteBuffer* out,
                   const std::string& key, uint8_t* iv);

#endif  // NEROVA_CORE_FOUNDATION_CRYPTO_AES_CBC_H_
