/*
 * Runs AES-128-CBC on the x86 AES instructions. A key schedule object expands the key once into
 * encryption and decryption round keys, stored as bytes; each run loads one set into registers,
 * chains the blocks through the IV and writes the last cipher block back to it. The free functions
 * build a schedule for a single run. On other processors the same names exist but do no work and
 * availability is false, so callers must ask before using them.
 */
#include "core/foundation/crypto/aes_ni_cbc.h"

#include <string.h>

#if defined(__x86_64__) || defined(__i386__)

#include <immintrin.h>

// Lets single functions use AES intrinsics while the rest of the program is built for plainer
// processors. Code marked with it may run only after AesNiCbcAvailable() has returned true.
#define NEROVA_AES_TARGET __attribute__((target("aes,sse2")))

namespace {

// The round constant is a template argument because the intrinsic needs it as a compile-time
// immediate.
template <int kRcon>
NEROVA_AES_TARGET __m128i ExpandStep(__m128i key) {
  // 0xff copies the top word of the result, the rotated and substituted last key word xored with
  // kRcon, into all four words.
  __m128i assist = _mm_shuffle_epi32(_mm_aeskeygenassist_si128(key, kRcon), 0xff);
  // Three shift-and-xor steps build running xors: words a, b, c, d become a, a^b, a^b^c, a^b^c^d.
  // The last line then mixes the assist word into each.
  key = _mm_xor_si128(key, _mm_slli_si128(key, 4));
  key = _mm_xor_si128(key, _mm_slli_si128(key, 4));
  key = _mm_xor_si128(key, _mm_slli_si128(key, 4));
  return _mm_xor_si128(key, assist);
}

// The eleven AES-128 encryption round keys.
NEROVA_AES_TARGET void ExpandKey(const uint8_t* key, __m128i* rk) {
  rk[0] = _mm_loadu_si128(reinterpret_cast<const __m128i*>(key));
  rk[1] = ExpandStep<0x01>(rk[0]);
  rk[2] = ExpandStep<0x02>(rk[1]);
  rk[3] = ExpandStep<0x04>(rk[2]);
  rk[4] = ExpandStep<0x08>(rk[3]);
  rk[5] = ExpandStep<0x10>(rk[4]);
  rk[6] = ExpandStep<0x20>(rk[5]);
  rk[7] = ExpandStep<0x40>(rk[6]);
  rk[8] = ExpandStep<0x80>(rk[7]);
  rk[9] = ExpandStep<0x1b>(rk[8]);
  rk[10] = ExpandStep<0x36>(rk[9]);
}

// These are aligned loads, so |bytes| must lie on a 16-byte boundary; the alignas on the
// schedule's arrays provides that.
NEROVA_AES_TARGET void LoadKeys(const uint8_t* bytes, __m128i* rk) {
  for (int r = 0; r < 11; ++r) rk[r] = _mm_load_si128(reinterpret_cast<const __m128i*>(bytes + 16 * r));
}

// explicit_bzero, since an ordinary memset on an array about to go out of scope may be optimised
// away.
void Wipe(__m128i* rk, int n) { explicit_bzero(rk, sizeof(__m128i) * n); }

// Both schedules as bytes (GCC does not carry the target attribute onto
// constructors, so the expansion is a function of its own).
NEROVA_AES_TARGET void ExpandSchedule(const uint8_t* key, uint8_t* encrypt_keys, uint8_t* decrypt_keys) {
  __m128i enc[11];
  ExpandKey(key, enc);
  for (int r = 0; r < 11; ++r) _mm_store_si128(reinterpret_cast<__m128i*>(encrypt_keys + 16 * r), enc[r]);
  // The equivalent inverse cipher: reversed keys, inner ones through
  // InvMixColumns.
  _mm_store_si128(reinterpret_cast<__m128i*>(decrypt_keys), enc[10]);
  // Slot 1 comes from round key 9 and slot 9 from round key 1. The aesdec instruction expects
  // inner keys in this transformed form; the first and last are stored unchanged.
  for (int r = 1; r < 10; ++r) {
    _mm_store_si128(reinterpret_cast<__m128i*>(decrypt_keys + 16 * r), _mm_aesimc_si128(enc[10 - r]));
  }
  _mm_store_si128(reinterpret_cast<__m128i*>(decrypt_keys + 160), enc[0]);
  Wipe(enc, 11);
}

}  // namespace

bool AesNiCbcAvailable() {
  static const bool available = __builtin_cpu_supports("aes") && __builtin_cpu_supports("sse2");
  return available;
}

AesNiKeySchedule::AesNiKeySchedule(const uint8_t* key) { ExpandSchedule(key, encrypt_keys_, decrypt_keys_); }

NEROVA_AES_TARGET void AesNiKeySchedule::CbcEncrypt(uint8_t* iv, const uint8_t* in, uint8_t* out,
                                                    size_t blocks) const {
  __m128i rk[11];
  LoadKeys(encrypt_keys_, rk);
  __m128i state = _mm_loadu_si128(reinterpret_cast<const __m128i*>(iv));
  for (size_t b = 0; b < blocks; ++b) {
    // |state| still holds the previous cipher block here (the IV at first). Each block needs the
    // one before it, so encryption cannot run several at a time as decryption does.
    state = _mm_xor_si128(state, _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + 16 * b)));
    state = _mm_xor_si128(state, rk[0]);
    for (int r = 1; r < 10; ++r) state = _mm_aesenc_si128(state, rk[r]);
    state = _mm_aesenclast_si128(state, rk[10]);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 16 * b), state);
  }
  // With zero blocks this writes the IV back unchanged.
  _mm_storeu_si128(reinterpret_cast<__m128i*>(iv), state);
  Wipe(rk, 11);
}

NEROVA_AES_TARGET void AesNiKeySchedule::CbcDecrypt(uint8_t* iv, const uint8_t* in, uint8_t* out,
                                                    size_t blocks) const {
  __m128i dk[11];
  LoadKeys(decrypt_keys_, dk);
  __m128i prev = _mm_loadu_si128(reinterpret_cast<const __m128i*>(iv));
  size_t b = 0;
  // Eight independent blocks at a time keep the AES unit busy; the
  // ciphertext is read before |out| (which may alias |in|) is written.
  for (; b + 8 <= blocks; b += 8) {
    __m128i c[8], x[8];
    for (int k = 0; k < 8; ++k) {
      c[k] = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + 16 * (b + k)));
      x[k] = _mm_xor_si128(c[k], dk[0]);
    }
    for (int r = 1; r < 10; ++r) {
      for (int k = 0; k < 8; ++k) x[k] = _mm_aesdec_si128(x[k], dk[r]);
    }
    for (int k = 0; k < 8; ++k) {
      x[k] = _mm_aesdeclast_si128(x[k], dk[10]);
      // The chaining value comes from the saved c[], not from |in|, which an in-place run has
      // already overwritten by now.
      _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 16 * (b + k)),
                       _mm_xor_si128(x[k], k == 0 ? prev : c[k - 1]));
    }
    prev = c[7];
  }
  // Takes the 0 to 7 blocks left over: 20 blocks make two rounds of eight, then four here, with
  // |prev| carrying the chain across.
  for (; b < blocks; ++b) {
    const __m128i c = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + 16 * b));
    __m128i x = _mm_xor_si128(c, dk[0]);
    for (int r = 1; r < 10; ++r) x = _mm_aesdec_si128(x, dk[r]);
    x = _mm_aesdeclast_si128(x, dk[10]);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 16 * b), _mm_xor_si128(x, prev));
    prev = c;
  }
  _mm_storeu_si128(reinterpret_cast<__m128i*>(iv), prev);
  Wipe(dk, 11);
}

#else  // not x86

bool AesNiCbcAvailable() { return false; }
AesNiKeySchedule::AesNiKeySchedule(const uint8_t*) {}
void AesNiKeySchedule::CbcEncrypt(uint8_t*, const uint8_t*, uint8_t*, size_t) const {}
void AesNiKeySchedule::CbcDecrypt(uint8_t*, const uint8_t*, uint8_t*, size_t) const {}

#endif

AesNiKeySchedule::~AesNiKeySchedule() {
  explicit_bzero(encrypt_keys_, sizeof(encrypt_keys_));
  explicit_bzero(decrypt_keys_, sizeof(decrypt_keys_));
}

void AesNiCbcEncrypt(const uint8_t* key, uint8_t* iv, const uint8_t* in, uint8_t* out, size_t blocks) {
  // The temporary schedule lives until the end of this statement, so its keys are wiped right
  // after the run.
  AesNiKeySchedule(key).CbcEncrypt(iv, in, out, blocks);
}

void AesNiCbcDecrypt(const uint8_t* key, uint8_t* iv, const uint8_t* in, uint8_t* out, size_t blocks) {
  AesNiKeySchedule(key).CbcDecrypt(iv, in, out, blocks);
}
