// The built-in constants of enciphered databases: the salt of the derived
// database key and the fixed initialisation vectors of the XTEA-CBC and
// AES-128-CBC page ciphers. They are settings with these defaults so that an
// app (or a test) can set its own before the first database opens; every
// database of the process uses the same values, and files written with one set
// can only be read with the same set.
// Read on the database thread; set once at start-up, before any open.
#ifndef NEROVA_CORE_STORAGE_SQLITE_DATABASE_CIPHER_SETTINGS_H_
#define NEROVA_CORE_STORAGE_SQLITE_DATABASE_CIPHER_SETTINGS_H_

#include <array>
#include <cstdint>
#include <string>

struct DatabaseCipherSettings {
  // 36-character GUID form, the same for every user and app.
  std::string key_salt = "6F1C2A9E-3B7D-4C52-9A0E-D81B5F47C3A6";
  // Type 2 (XTEA-CBC): one 8-byte vector, restarted for every page.
  std::array<uint8_t, 8> xtea_iv = {0x3a, 0x91, 0x5c, 0xe2, 0x07, 0xb4, 0x6d, 0xf8};
  // Type 4 (AES-128-CBC): one 16-byte vector, restarted for every page.
  std::array<uint8_t, 16> aes_iv = {0xc4, 0x1e, 0x77, 0x2b, 0x98, 0x0d, 0xe5, 0x63,
                                    0x4f, 0xa0, 0x3c, 0xd9, 0x16, 0x8b, 0x52, 0xef};

  // The process-wide values (defaults until changed).
  static DatabaseCipherSettings& Current();
};

#endif  // NEROVA_CORE_STORAGE_SQLITE_DATABASE_CIPHER_SETTINGS_H_
