// Padded TEA decryption of arbitrary bytes: the first 16 bytes are the key,
// the next one chooses the output capacity, the rest is the ciphertext. A
// successful decryption must report a sane length and encrypt and decrypt
// back to itself.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "core/foundation/crypto/tea.h"
#include "core/foundation/crypto/tea_crypter.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 17 || size > (1u << 16)) return 0;
  const uint8_t* key = data;
  const int length = static_cast<int>(size - 17);
  const uint8_t* cipher = data + 17;

  // Capacity from exact to a little short, so the capacity check is reached.
  const int capacity = length - (data[16] % 16);
  std::vector<uint8_t> out(capacity > 0 ? capacity : 1);
  int out_length = capacity;
  if (!TeaDecrypt(cipher, length, key, out.data(), &out_length)) return 0;
  const int overhead = length - out_length;
  if (out_length < 0 || out_length > capacity || overhead < 10 || overhead > 17) std::abort();

  TeaCrypter crypter;
  crypter.SetFlags(0, 0);
  crypter.SetKey(key, 16);
  std::vector<uint8_t> again(crypter.GetEncryptedLength(out_length));
  int again_length = 0;
  if (!crypter.Encrypt(out.data(), out_length, again.data(), &again_length)) std::abort();
  std::vector<uint8_t> back(out_length + 1);
  int back_length = static_cast<int>(back.size());
  if (!crypter.Decrypt(again.data(), again_length, back.data(), &back_length) || back_length != out_length ||
      (out_length > 0 && std::memcmp(back.data(), out.data(), out_length) != 0)) {
    std::abort();
  }
  return 0;
}
