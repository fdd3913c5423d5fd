/*
 * Implements the GCM mode over a 128-bit block cipher supplied as a function and context. The
 * constructor derives the hash key and its multiplication table, which last for the object's life;
 * Start sets up one message. After it come the associated data, then the ciphertext, then Finish
 * for the tag. Crypt only applies the key stream and does not hash, so the caller passes the
 * ciphertext to HashCiphertext itself, before Crypt when deciphering in place.
 */
#include "core/foundation/crypto/gcm_core.h"

#include <string.h>

#include <cstring>

namespace {

// Reduction of the four bits shifted out of a 4-bit step, for the GCM
// polynomial x^128 + x^7 + x^2 + x + 1.
constexpr uint64_t kLast4[16] = {0x0000, 0x1c20, 0x3840, 0x2460, 0x7080, 0x6ca0, 0x48c0, 0x54e0,
                                 0xe100, 0xfd20, 0xd940, 0xc560, 0x9180, 0x8da0, 0xa9c0, 0xb5e0};

uint64_t Load64(const uint8_t* p) {
  uint64_t v = 0;
  for (int i = 0; i < 8; ++i) v = (v << 8) | p[i];
  return v;
}

void Store64(uint64_t v, uint8_t* p) {
  for (int i = 7; i >= 0; --i, v >>= 8) p[i] = static_cast<uint8_t>(v);
}

// Only the last four bytes count, big-endian; a carry out of byte 12 is dropped, leaving the first
// twelve untouched.
void Increment32(uint8_t* counter) {
  for (int i = 15; i >= 12; --i) {
    if (++counter[i] != 0) break;
  }
}

}  // namespace

GcmCore::GcmCore(BlockFunction encrypt, const void* context) : encrypt_(encrypt), context_(context) {
  uint8_t h[16] = {};
  // The hash key H is the encryption of a zero block. Input and output are the same array, so the
  // block function must allow that.
  Encrypt(h, h);
  uint64_t vh = Load64(h), vl = Load64(h + 8);
  explicit_bzero(h, sizeof(h));

  // hl_/hh_[8] = H; [4], [2], [1] = H * x, x^2, x^3 (bit-reflected halving);
  // the other entries are sums of those.
  hl_[8] = vl;
  hh_[8] = vh;
  hl_[0] = hh_[0] = 0;
  for (int i = 4; i > 0; i >>= 1) {
    // The bit that falls off the low end is folded back as 0xe1 in the top byte, which is the
    // reduction in this reflected bit order.
    const uint64_t t = (vl & 1) * 0xe1000000u;
    vl = (vh << 63) | (vl >> 1);
    vh = (vh >> 1) ^ (t << 32);
    hl_[i] = vl;
    hh_[i] = vh;
  }
  // Fills the remaining entries by xor, for example 6 from 4 and 2, and 13 from 8 and 5.
  for (int i = 2; i <= 8; i *= 2) {
    for (int j = 1; j < i; ++j) {
      hh_[i + j] = hh_[i] ^ hh_[j];
      hl_[i + j] = hl_[i] ^ hl_[j];
    }
  }
  std::memset(state_, 0, sizeof(state_));
}

GcmCore::~GcmCore() {
  explicit_bzero(hl_, sizeof(hl_));
  explicit_bzero(hh_, sizeof(hh_));
  explicit_bzero(j0_, sizeof(j0_));
  explicit_bzero(counter_, sizeof(counter_));
  explicit_bzero(state_, sizeof(state_));
}

void GcmCore::Multiply(uint8_t* x) const {
  // Goes through x four bits at a time from the last byte, low half first: shift the product by
  // four, reduce, add the table entry. The very first nibble only loads the product, hence the i
  // != 15 test.
  uint8_t lo = x[15] & 0x0f;
  uint64_t zh = hh_[lo], zl = hl_[lo];
  for (int i = 15; i >= 0; --i) {
    lo = x[i] & 0x0f;
    const uint8_t hi = (x[i] >> 4) & 0x0f;
    if (i != 15) {
      const uint8_t rem = zl & 0x0f;
      zl = (zh << 60) | (zl >> 4);
      zh = (zh >> 4) ^ (kLast4[rem] << 48);
      zh ^= hh_[lo];
      zl ^= hl_[lo];
    }
    const uint8_t rem = zl & 0x0f;
    zl = (zh << 60) | (zl >> 4);
    zh = (zh >> 4) ^ (kLast4[rem] << 48);
    zh ^= hh_[hi];
    zl ^= hl_[hi];
  }
  Store64(zh, x);
  Store64(zl, x + 8);
}

void GcmCore::Ghash(const uint8_t* data, size_t length, uint8_t* state) const {
  // A short last block counts as zero-padded. Data hashed over several calls must therefore be
  // split at multiples of 16, except for the last piece.
  while (length > 0) {
    const size_t n = length < 16 ? length : 16;
    for (size_t i = 0; i < n; ++i) state[i] ^= data[i];
    Multiply(state);
    data += n;
    length -= n;
  }
}

void GcmCore::Start(const uint8_t* iv, size_t iv_length) {
  std::memset(j0_, 0, sizeof(j0_));
  if (iv_length == 12) {
    std::memcpy(j0_, iv, 12);
    j0_[15] = 1;
  } else {
    // Other IV lengths are hashed, followed by a block holding the IV's length in bits.
    Ghash(iv, iv_length, j0_);
    uint8_t lengths[16] = {};
    Store64(static_cast<uint64_t>(iv_length) * 8, lengths + 8);
    Ghash(lengths, sizeof(lengths), j0_);
  }
  std::memcpy(counter_, j0_, sizeof(counter_));
  std::memset(state_, 0, sizeof(state_));
  aad_length_ = data_length_ = 0;
}

void GcmCore::AddAad(const uint8_t* aad, size_t length) {
  Ghash(aad, length, state_);
  aad_length_ += length;
}

void GcmCore::Crypt(const uint8_t* in, size_t length, uint8_t* out) {
  uint8_t stream[16];
  while (length > 0) {
    // Stepping before use keeps the cipher output for j0_ itself for the tag. Unused key stream is
    // dropped, so only a message's last call may have a length that is not a multiple of 16.
    Increment32(counter_);
    Encrypt(counter_, stream);
    const size_t n = length < 16 ? length : 16;
    for (size_t i = 0; i < n; ++i) out[i] = in[i] ^ stream[i];
    in += n;
    out += n;
    length -= n;
  }
  explicit_bzero(stream, sizeof(stream));
}

void GcmCore::HashCiphertext(const uint8_t* data, size_t length) {
  Ghash(data, length, state_);
  data_length_ += length;
}

void GcmCore::Finish(uint8_t* tag) {
  uint8_t lengths[16];
  // Lengths are hashed in bits: 20 bytes enter as 160.
  Store64(aad_length_ * 8, lengths);
  Store64(data_length_ * 8, lengths + 8);
  // This changes the hash state, so call Finish once per Start.
  Ghash(lengths, sizeof(lengths), state_);
  Encrypt(j0_, tag);
  for (int i = 0; i < 16; ++i) tag[i] ^= state_[i];
}
