/*
 * Gates the free TEA functions behind one flag per direction and passes them the stored key.
 */
#include "core/foundation/crypto/tea_crypter.h"

#include <string.h>

#include <cstring>

#include "core/foundation/crypto/tea.h"

// A plain memset could be optimised away here, because the object dies right after it.
TeaCrypter::~TeaCrypter() { explicit_bzero(key_, sizeof(key_)); }

void TeaCrypter::SetFlags(uint8_t encrypt_flag, uint8_t decrypt_flag) {
  encrypt_flag_ = encrypt_flag;
  decrypt_flag_ = decrypt_flag;
}

void TeaCrypter::SetKey(const uint8_t* key, size_t length) {
  if (key != nullptr && length == sizeof(key_)) std::memcpy(key_, key, sizeof(key_));
}

int TeaCrypter::GetEncryptedLength(int n) const { return encrypt_flag_ > 1 ? 0 : TeaEncryptedLength(n); }

bool TeaCrypter::Encrypt(const uint8_t* data, int length, uint8_t* out, int* out_length) const {
  if (encrypt_flag_ != 0) return false;
  TeaEncrypt(data, length, key_, out, out_length);
  // TeaEncrypt returns void, so success is read from the length: 0 after bad input, 16 for empty
  // data.
  return out_length != nullptr && *out_length > 0;
}

bool TeaCrypter::Decrypt(const uint8_t* data, int length, uint8_t* out, int* out_length) const {
  if (decrypt_flag_ != 0) return false;
  return TeaDecrypt(data, length, key_, out, out_length);
}
