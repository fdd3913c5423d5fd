// The built-in constants of enciphered databases, as one snapshot: the salt
// of the derived database key and the fixed initialisation vectors of the
// XTEA-CBC and AES-128-CBC page ciphers. The values live in KeySettings (the
// library's one place for built-in keys), where an app or a test may set its
// own before a database opens; files written with one set can only be read
// with the same set. Plain value type.
#ifndef NEROVA_CORE_STORAGE_SQLITE_DATABASE_CIPHER_SETTINGS_H_
#define NEROVA_CORE_STORAGE_SQLITE_DATABASE_CIPHER_SETTINGS_H_

#include <string>

struct DatabaseCipherSettings {
  std::string key_salt;  // 36-character GUID form
  std::string xtea_iv;   // 8 bytes, type 2
  std::string aes_iv;    // 16 bytes, type 4

  // The current values of KeySettings.
  static DatabaseCipherSettings FromKeySettings();
};

#endif  // NEROVA_CORE_STORAGE_SQLITE_DATABASE_CIPHER_SETTINGS_H_
