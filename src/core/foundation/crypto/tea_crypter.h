// TeaCrypter: the padded TEA scheme (tea.h) bound to one key, as the SSO
// packet layer uses it. Owned by one packet layer and used on its thread
// (the logic thread); not thread-safe.
//
// Two flags gate it: encryption runs only while the encrypt flag is 0 (it
// starts at 1, so a fresh object encrypts nothing) and decryption only while
// the decrypt flag is 0. The packet layer calls SetFlags(0, 0) and SetKey
// before use.
#ifndef NEROVA_CORE_FOUNDATION_CRYPTO_TEA_CRYPTER_H_
#define NEROVA_CORE_FOUNDATION_CRYPTO_TEA_CRYPTER_H_

#include <cstddef>
#include <cstdint>

class TeaCrypter {
 public:
  TeaCrypter() = default;
  TeaCrypter(const TeaCrypter&) = delete;
  TeaCrypter& operator=(const TeaCrypter&) = delete;
  // Wipes the key.
  virtual ~TeaCrypter();

  void SetFlags(uint8_t encrypt_flag, uint8_t decrypt_flag);
  // Copies the key when |length| is 16; any other length keeps the old key.
  void SetKey(const uint8_t* key, size_t length);

  // The ciphertext length for |n| bytes; 0 when the encrypt flag is above 1.
  int GetEncryptedLength(int n) const;
  // As TeaEncrypt with this key. Writes nothing, not even *out_length, and
  // returns false unless the encrypt flag is 0.
  bool Encrypt(const uint8_t* data, int length, uint8_t* out, int* out_length) const;
  // As TeaDecrypt with this key; false when the decrypt flag is not 0.
  bool Decrypt(const uint8_t* data, int length, uint8_t* out, int* out_length) const;

 private:
  uint8_t key_[16] = {};
  uint8_t encrypt_flag_ = 1;
  uint8_t decrypt_flag_ = 0;
};

#endif  // NEROVA_CORE_FOUNDATION_CRYPTO_TEA_CRYPTER_H_
