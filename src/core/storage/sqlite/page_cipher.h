// The page transform of enciphered databases. Every 1024-byte unit of a
// database file (a whole page, the file header on page 1 included), of the
// page payloads of its write-ahead log and of its rollback journal goes
// through one of four ciphers chosen by the configured encryption type:
//   1 XOR with the key bytes, repeated;
//   2 XTEA-CBC (16-byte key), one CBC run per unit from a fixed 8-byte IV;
//   3 SM4-ECB (16-byte key), every 16-byte block on its own;
//   4 AES-128-CBC (first 16 key bytes), one CBC run per unit from a fixed IV.
// The same plaintext unit always gives the same ciphertext (the IV restarts
// for every unit), which keeps the file format stable across writes.
// Immutable after Create: safe to use from any thread at once.
#ifndef NEROVA_CORE_STORAGE_SQLITE_PAGE_CIPHER_H_
#define NEROVA_CORE_STORAGE_SQLITE_PAGE_CIPHER_H_

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include <mbedtls/aes.h>
#include <mbedtls/xtea.h>

#include "core/foundation/crypto/aes_ni_cbc.h"
#include "core/storage/sqlite/database_cipher_settings.h"

enum class PageCipherType : uint32_t {
  kNone = 0,
  kXor = 1,
  kXtea = 2,
  kSm4 = 3,
  kAes = 4,
};

class PageCipher {
 public:
  static constexpr std::size_t kUnitSize = 1024;

  // Returns null (and the reason in |error|) for type 0, an unknown type, an
  // empty key, or a key shorter than 16 bytes for types 2 to 4 (those ciphers
  // read 16 key bytes; a shorter key is refused rather than padded).
  static std::unique_ptr<PageCipher> Create(uint32_t type, const std::string& key,
                                            const DatabaseCipherSettings& settings,
                                            std::string* error);
  ~PageCipher();
  PageCipher(const PageCipher&) = delete;
  PageCipher& operator=(const PageCipher&) = delete;

  uint32_t type() const { return type_; }

  // Enciphers (mode 1) or deciphers (mode 0) |size| bytes from |in| to |out|
  // (they may be the same buffer). Returns 0, or 2 when |size| is not a
  // multiple of 8 (output untouched). CBC types restart their IV at |in|.
  int Transform(int mode, const uint8_t* in, std::size_t size, uint8_t* out) const;

 private:
  PageCipher(uint32_t type, std::string key);

  const uint32_t type_;
  const std::string key_;
  DatabaseCipherSettings settings_;
  // The XOR key repeated over one page, so a page is one wide XOR.
  std::string xor_pad_;
  mbedtls_aes_context aes_enc_;
  mbedtls_aes_context aes_dec_;
  // Type 4 on a processor with the AES instructions: the round keys,
  // expanded once rather than for every page.
  std::unique_ptr<AesNiKeySchedule> aes_ni_;
  mbedtls_xtea_context xtea_;
};

#endif  // NEROVA_CORE_STORAGE_SQLITE_PAGE_CIPHER_H_
