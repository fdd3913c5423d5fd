// The SM4 block cipher (GB/T 32907-2016: 128-bit block and key, 32 rounds)
// as round keys plus a block function; the modes in sm4.h build on it.
// Table-driven: four 256-entry tables fold the S-box into the linear
// transform L. Plain value type; any thread. Wipes its round keys when
// destroyed.
#ifndef NEROVA_CORE_FOUNDATION_CRYPTO_SM4_BLOCK_H_
#define NEROVA_CORE_FOUNDATION_CRYPTO_SM4_BLOCK_H_

#include <cstddef>
#include <cstdint>

class Sm4Block {
 public:
  static constexpr int kBlockSize = 16;

  // Round keys for encryption, or (|decrypt|) the same keys in reverse order.
  Sm4Block(const uint8_t* key, bool decrypt);
  ~Sm4Block();
  Sm4Block(const Sm4Block&) = delete;
  Sm4Block& operator=(const Sm4Block&) = delete;

  // One block; |in| and |out| may be the same area.
  void Crypt(const uint8_t* in, uint8_t* out) const;
  // |blocks| consecutive blocks.
  void CryptBlocks(const uint8_t* in, uint8_t* out, size_t blocks) const;

 private:
  uint32_t rk_[32];
};

#endif  // NEROVA_CORE_FOUNDATION_CRYPTO_SM4_BLOCK_H_
