/*
 * Enciphers messages with 16-round TEA in a mode that chains each block to both the ciphertext and
 * the cipher input of the block before it. The plaintext is framed as one head byte, 0 to 7
 * padding bytes, two salt bytes, the data and seven zero bytes, and the low three bits of the head
 * hold the padding length. Decryption learns that length from the first block, copies the data out
 * as it goes, and accepts the message only if the seven tail bytes come out as zero.
 */
#include "core/foundation/crypto/tea.h"

#include <cstring>
#include <random>

namespace {

constexpr uint32_t kDelta = 0x9E3779B9u;
constexpr int kRounds = 16;
constexpr int kHeadLength = 1;
constexpr int kSaltLength = 2;
constexpr int kTailLength = 7;

// Assembles the word byte by byte, so the result does not depend on the byte order of the machine.
uint32_t LoadBig(const uint8_t* p) {
  return (uint32_t{p[0]} << 24) | (uint32_t{p[1]} << 16) | (uint32_t{p[2]} << 8) | p[3];
}

void StoreBig(uint32_t v, uint8_t* p) {
  p[0] = static_cast<uint8_t>(v >> 24);
  p[1] = static_cast<uint8_t>(v >> 16);
  p[2] = static_cast<uint8_t>(v >> 8);
  p[3] = static_cast<uint8_t>(v);
}

// Fills the frame to a multiple of 8. For n = 5 the fixed parts give 15, so the pad is 1 and the
// total 16; for n = 6 they give 16, and the outer % 8 turns 8 into 0.
int PadLength(int n) { return (8 - (n + kHeadLength + kSaltLength + kTailLength) % 8) % 8; }

// Filler bytes for the head, padding and salt. A per-thread generator seeded
// once: the bytes need no secrecy, but reseeding a shared generator from the
// clock on every call (so that two messages in one second got the same
// filler) is what this avoids.
uint8_t RandomByte() {
  thread_local std::minstd_rand generator(std::random_device{}());
  return static_cast<uint8_t>(generator() >> 8);
}

void Xor8(const uint8_t* a, const uint8_t* b, uint8_t* out) {
  for (int i = 0; i < 8; ++i) out[i] = a[i] ^ b[i];
}

}  // namespace

// Loads both halves before storing, so |in| and |out| may be the same block. TeaDecryptBlock does
// likewise, and TeaDecrypt relies on it.
void TeaEncryptBlock(const uint8_t* in, const uint8_t* key, uint8_t* out) {
  uint32_t y = LoadBig(in), z = LoadBig(in + 4);
  const uint32_t k0 = LoadBig(key), k1 = LoadBig(key + 4), k2 = LoadBig(key + 8), k3 = LoadBig(key + 12);
  uint32_t sum = 0;
  for (int i = 0; i < kRounds; ++i) {
    sum += kDelta;
    y += ((z << 4) + k0) ^ (z + sum) ^ ((z >> 5) + k1);
    z += ((y << 4) + k2) ^ (y + sum) ^ ((y >> 5) + k3);
  }
  StoreBig(y, out);
  StoreBig(z, out + 4);
}

void TeaDecryptBlock(const uint8_t* in, const uint8_t* key, uint8_t* out) {
  uint32_t y = LoadBig(in), z = LoadBig(in + 4);
  const uint32_t k0 = LoadBig(key), k1 = LoadBig(key + 4), k2 = LoadBig(key + 8), k3 = LoadBig(key + 12);
  // The sum that encryption ends with; the rounds are undone from last to first, z before y.
  uint32_t sum = kDelta * kRounds;  // 0xE3779B90
  for (int i = 0; i < kRounds; ++i) {
    z -= ((y << 4) + k2) ^ (y + sum) ^ ((y >> 5) + k3);
    y -= ((z << 4) + k0) ^ (z + sum) ^ ((z >> 5) + k1);
    sum -= kDelta;
  }
  StoreBig(y, out);
  StoreBig(z, out + 4);
}

int TeaEncryptedLength(int n) {
  // The bound leaves room for the up to 17 added bytes, and 0 marks a length that cannot be
  // framed.
  if (n < 0 || n > INT32_MAX - 32) return 0;
  return n + kHeadLength + kSaltLength + kTailLength + PadLength(n);
}

// |out| needs room for TeaEncryptedLength(length) bytes; no capacity is passed. It must not
// overlap |data|, because each block is written ahead of data bytes still to be read.
void TeaEncrypt(const uint8_t* data, int length, const uint8_t* key, uint8_t* out, int* out_length) {
  const int total = TeaEncryptedLength(length);
  if ((data == nullptr && length > 0) || key == nullptr || out == nullptr || out_length == nullptr || total == 0) {
    if (out_length != nullptr) *out_length = 0;
    return;
  }
  const int pad = PadLength(length);
  const int data_begin = kHeadLength + pad + kSaltLength;
  const int data_end = data_begin + length;

  // Head, padding and salt: at most 10 bytes.
  uint8_t prefix[kHeadLength + 7 + kSaltLength];
  // Keeps five random bits and puts the pad length into the low three, where TeaDecrypt reads it.
  prefix[0] = static_cast<uint8_t>((RandomByte() & 0xF8) | pad);
  for (int i = 1; i < data_begin; ++i) prefix[i] = RandomByte();

  uint8_t prev_plain[8] = {};   // X(i-1)
  // Borrows the zeros of prev_plain for the first block only; the end of that pass points it at
  // the ciphertext in |out|.
  const uint8_t* prev_cipher = prev_plain;  // C(i-1), all zero for the first block
  uint8_t block[8];
  uint8_t chained[8];
  for (int pos = 0; pos < total; pos += 8) {
    // Blocks lying wholly inside the data are copied at once. For length 20 the pad is 2,
    // data_begin 5 and data_end 25: block 0 mixes five prefix and three data bytes, blocks 8 and
    // 16 are copied, and block 24 has one data byte and the seven zeros.
    if (pos >= data_begin && pos + 8 <= data_end) {
      std::memcpy(block, data + (pos - data_begin), 8);
    } else {
      for (int k = 0; k < 8; ++k) {
        const int p = pos + k;
        block[k] = p < data_begin ? prefix[p] : p < data_end ? data[p - data_begin] : 0;
      }
    }
    Xor8(block, prev_cipher, chained);        // Xi = Pi ^ C(i-1)
    TeaEncryptBlock(chained, key, out + pos);
    Xor8(out + pos, prev_plain, out + pos);   // Ci = E(Xi) ^ X(i-1)
    std::memcpy(prev_plain, chained, 8);
    prev_cipher = out + pos;
  }
  *out_length = total;
}

// *out_length is read as the capacity of |out| and replaced by the data length on success. The
// early refusals leave it unchanged.
bool TeaDecrypt(const uint8_t* data, int length, const uint8_t* key, uint8_t* out, int* out_length) {
  if (data == nullptr || key == nullptr || out_length == nullptr) return false;
  if (length < 16 || length % 8 != 0) return false;

  uint8_t plain[8];      // Pi
  uint8_t prev_plain[8]; // X(i-1)
  TeaDecryptBlock(data, key, prev_plain);  // X1 = D(C1); P1 = X1 since C0 = 0
  const int pad = prev_plain[0] & 0x07;
  // A length of 32 with pad 2 gives 20 data bytes. A length of 16 with pad 7 gives -1 and is
  // refused, as no valid frame has that shape.
  const int data_length = length - pad - kHeadLength - kSaltLength - kTailLength;
  if (data_length < 0 || data_length > *out_length) return false;
  if (data_length > 0 && out == nullptr) return false;

  const int data_begin = kHeadLength + pad + kSaltLength;
  const int data_end = data_begin + data_length;  // == length - kTailLength
  uint8_t tail_bits = 0;
  std::memcpy(plain, prev_plain, 8);
  // The first block is already deciphered, so each pass sorts the bytes of the current block and
  // then deciphers the next one.
  for (int pos = 0;;) {
    for (int k = 0; k < 8; ++k) {
      const int p = pos + k;
      if (p >= data_end) {
        // Any non-zero tail byte leaves a bit set here, which fails the check after the loop.
        tail_bits |= plain[k];
      } else if (p >= data_begin) {
        out[p - data_begin] = plain[k];
      }
    }
    pos += 8;
    if (pos >= length) break;
    uint8_t x[8];
    Xor8(data + pos, prev_plain, x);         // Xi = D(Ci ^ X(i-1))
    TeaDecryptBlock(x, key, x);
    // Reads the previous ciphertext again after plaintext has gone to |out|, so |data| and |out|
    // must not overlap.
    Xor8(x, data + pos - 8, plain);          // Pi = Xi ^ C(i-1)
    std::memcpy(prev_plain, x, 8);
  }
  if (tail_bits != 0) {
    // The data was copied out before the tail could be checked, so a failed check has to clear it
    // again.
    if (data_length > 0) std::memset(out, 0, data_length);
    *out_length = 0;
    return false;
  }
  *out_length = data_length;
  return true;
}
