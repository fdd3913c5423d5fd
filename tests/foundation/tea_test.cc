/*
 * Checks the TEA block cipher, the chained message format built on it and the TeaCrypter wrapper,
 * using fixed vectors and a second implementation kept in this test. The reference code lays out a
 * plaintext, chains it and reverses the chaining, so TeaEncrypt's output can be opened without
 * TeaDecrypt, and TeaDecrypt can be fed malformed messages. One fixed key serves as the working
 * key throughout. TeaDecrypt's length argument carries the buffer capacity in and the plaintext
 * length out, so the tests load it before a call that should succeed.
 */
#include "core/foundation/crypto/tea.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/foundation/crypto/tea_crypter.h"
#include "testing/support/hex_bytes.h"

namespace {

using nerova::testing::HexBytes;

using TeaBytes = std::vector<uint8_t>;

// A second, deliberately plain TEA written from the scheme's description:
// 16 rounds, big-endian words, the scheme's own chaining.
namespace reference {

uint32_t Word(const uint8_t* p) { return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3]; }

// Both input words are read before anything is written, so in and out may be the same buffer;
// ChainDecrypt relies on that. The sums wrap modulo 2^32, as unsigned arithmetic does.
void Block(const uint8_t* in, const uint8_t* k, uint8_t* out, bool decrypt) {
  uint32_t y = Word(in), z = Word(in + 4), k0 = Word(k), k1 = Word(k + 4), k2 = Word(k + 8), k3 = Word(k + 12);
  // Decryption starts from the sum encryption ends with: 16 times 0x9E3779B9 is 0x9E3779B90, whose
  // low 32 bits are 0xE3779B90.
  uint32_t sum = decrypt ? 0xE3779B90u : 0;
  for (int i = 0; i < 16; i++) {
    if (!decrypt) {
      sum += 0x9E3779B9u;
      y += ((z << 4) + k0) ^ (z + sum) ^ ((z >> 5) + k1);
      z += ((y << 4) + k2) ^ (y + sum) ^ ((y >> 5) + k3);
    } else {
      // Undoes the round backwards: z was changed last, using the new y, so it is restored first,
      // and sum drops only after both words have used it.
      z -= ((y << 4) + k2) ^ (y + sum) ^ ((y >> 5) + k3);
      y -= ((z << 4) + k0) ^ (z + sum) ^ ((z >> 5) + k1);
      sum -= 0x9E3779B9u;
    }
  }
  for (int i = 0; i < 4; i++) out[i] = uint8_t(y >> (24 - 8 * i)), out[4 + i] = uint8_t(z >> (24 - 8 * i));
}

// Chains an already laid-out plaintext (a multiple of 8 bytes).
TeaBytes ChainEncrypt(const TeaBytes& plain, const uint8_t* key) {
  TeaBytes out(plain.size());
  uint8_t x_prev[8] = {}, c_prev[8] = {}, x[8];
  for (size_t i = 0; i < plain.size(); i += 8) {
    // Each block is masked with the previous ciphertext before the cipher and with the previous
    // cipher input after it. The second XOR still needs the older x, so the copies come last. Both
    // masks are zero for the first block.
    for (int j = 0; j < 8; j++) x[j] = plain[i + j] ^ c_prev[j];
    Block(x, key, &out[i], false);
    for (int j = 0; j < 8; j++) out[i + j] ^= x_prev[j];
    std::memcpy(x_prev, x, 8);
    std::memcpy(c_prev, &out[i], 8);
  }
  return out;
}

// Reverses ChainEncrypt: removing x_prev gives the raw cipher output, decrypting that gives x, and
// removing the previous ciphertext gives the plaintext. The length must be a multiple of 8, since
// whole blocks are read.
TeaBytes ChainDecrypt(const TeaBytes& cipher, const uint8_t* key) {
  TeaBytes out(cipher.size());
  uint8_t x_prev[8] = {}, c_prev[8] = {}, x[8];
  for (size_t i = 0; i < cipher.size(); i += 8) {
    for (int j = 0; j < 8; j++) x[j] = cipher[i + j] ^ x_prev[j];
    Block(x, key, x, true);
    for (int j = 0; j < 8; j++) out[i + j] = x[j] ^ c_prev[j];
    std::memcpy(x_prev, x, 8);
    std::memcpy(c_prev, &cipher[i], 8);
  }
  return out;
}

// head | padding | salt | data | 7 zeros, with the given filler bytes.
TeaBytes Layout(const TeaBytes& data, const uint8_t filler[10], int forced_pad = -1) {
  // Header, two salt bytes and seven zeros make 10 fixed bytes, and pad lifts the total to a
  // multiple of 8. With 11 data bytes, 21 % 8 is 5, so pad is 3 and the total 24. With 6, the
  // outer % 8 turns a pad of 8 into 0.
  int pad = (8 - (int(data.size()) + 10) % 8) % 8;
  // Sized once and filled in place (the 7 zeros are already there).
  TeaBytes p(3 + pad + data.size() + 7, 0);
  // The low three bits carry the pad count and the high five come from the filler: 0xA5 with pad 3
  // gives 0xA3. A forced_pad changes this claim but not the real layout.
  p[0] = uint8_t((filler[0] & 0xF8) | (forced_pad >= 0 ? forced_pad : pad));
  // Copies pad + 2 bytes; at the largest pad, 7, the last one read is filler[9].
  std::copy(filler + 1, filler + 3 + pad, p.begin() + 1);
  std::copy(data.begin(), data.end(), p.begin() + 3 + pad);
  return p;
}

}  // namespace reference

const uint8_t kTeaKey[16] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15};

TEST(TeaTest, BlockMatchesGoldenVectors) {
  // Computed from the cipher's description with an independent script.
  struct {
    const char* plain;
    const char* cipher;
  } const cases[] = {{"0000000000000000", "092679681d519fb2"}, {"0123456789abcdef", "9b38757c61d7741b"}};
  for (const auto& c : cases) {
    TeaBytes plain = HexBytes(c.plain), want = HexBytes(c.cipher);
    uint8_t got[8], ref[8], back[8];
    TeaEncryptBlock(plain.data(), kTeaKey, got);
    // Holding the reference to the same vectors ties down the code that later tests use as their
    // judge.
    reference::Block(plain.data(), kTeaKey, ref, false);
    EXPECT_EQ(TeaBytes(got, got + 8), want);
    EXPECT_EQ(TeaBytes(ref, ref + 8), want);
    TeaDecryptBlock(got, kTeaKey, back);
    EXPECT_EQ(TeaBytes(back, back + 8), plain);
  }
}

TEST(TeaTest, DecryptsGoldenSchemeCiphertext) {
  // "hello world" (pad 3) with filler a5 01 02 ... and the empty message with
  // filler ff 11 22 ...: laid out and chained by an independent script.
  const uint8_t filler1[10] = {0xA5, 1, 2, 3, 4, 5, 6, 7, 8, 9};
  const uint8_t filler2[10] = {0xFF, 0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77, 0x88, 0x99};
  struct {
    std::string data;
    const uint8_t* filler;
    const char* cipher;
  } const cases[] = {{"hello world", filler1, "589f9dd8b235762e475f18b0492aa006ed2a232535d72b9e"},
                     {"", filler2, "ea5c71703cd45e7de792381a4ddc9dfc"}};
  for (const auto& c : cases) {
    TeaBytes data(c.data.begin(), c.data.end());
    TeaBytes want = HexBytes(c.cipher);
    EXPECT_EQ(reference::ChainEncrypt(reference::Layout(data, c.filler), kTeaKey), want);
    uint8_t out[64];
    int out_len = sizeof(out);
    ASSERT_TRUE(TeaDecrypt(want.data(), int(want.size()), kTeaKey, out, &out_len));
    EXPECT_EQ(std::string(reinterpret_cast<char*>(out), out_len), c.data);
  }
}

TEST(TeaTest, EncryptLayoutAndRoundTripForLengths0To100) {
  EXPECT_EQ(TeaEncryptedLength(0), 16);
  EXPECT_EQ(TeaEncryptedLength(6), 16);
  EXPECT_EQ(TeaEncryptedLength(7), 24);
  EXPECT_EQ(TeaEncryptedLength(-1), 0);
  // These lengths cover every remainder modulo 8, so each pad from 0 to 7 occurs.
  for (int n = 0; n <= 100; ++n) {
    TeaBytes data(n);
    for (int i = 0; i < n; ++i) data[i] = uint8_t(i * 7 + 1);
    const int pad = (8 - (n + 10) % 8) % 8;
    ASSERT_EQ(TeaEncryptedLength(n), n + 10 + pad);
    TeaBytes cipher(TeaEncryptedLength(n));
    int cipher_len = -1;
    TeaEncrypt(data.data(), n, kTeaKey, cipher.data(), &cipher_len);
    ASSERT_EQ(cipher_len, int(cipher.size())) << n;

    // The independent decryption shows the layout the receiver relies on.
    TeaBytes plain = reference::ChainDecrypt(cipher, kTeaKey);
    EXPECT_EQ(plain[0] & 0x07, pad) << n;
    EXPECT_EQ(TeaBytes(plain.begin() + 3 + pad, plain.end() - 7), data) << n;
    EXPECT_EQ(TeaBytes(plain.end() - 7, plain.end()), TeaBytes(7, 0)) << n;

    // The spare byte keeps the buffer non-empty when n is 0 and shows that back_len changes from
    // the capacity to the real length.
    TeaBytes back(n + 1);
    int back_len = int(back.size());
    ASSERT_TRUE(TeaDecrypt(cipher.data(), cipher_len, kTeaKey, back.data(), &back_len)) << n;
    EXPECT_EQ(TeaBytes(back.begin(), back.begin() + back_len), data);
  }
}

TEST(TeaTest, DecryptRejectsBadInput) {
  const std::string text = "twenty bytes of data";
  TeaBytes cipher(TeaEncryptedLength(int(text.size())));
  int cipher_len = 0;
  TeaEncrypt(reinterpret_cast<const uint8_t*>(text.data()), int(text.size()), kTeaKey, cipher.data(), &cipher_len);
  uint8_t out[64];
  int out_len;

  out_len = sizeof(out);
  EXPECT_FALSE(TeaDecrypt(cipher.data(), 15, kTeaKey, out, &out_len));  // below 16
  EXPECT_FALSE(TeaDecrypt(cipher.data(), 20, kTeaKey, out, &out_len));  // not a multiple of 8
  out_len = int(text.size()) - 1;                                    // capacity one short
  EXPECT_FALSE(TeaDecrypt(cipher.data(), cipher_len, kTeaKey, out, &out_len));
  EXPECT_EQ(out_len, int(text.size()) - 1);

  // Any change to the last block breaks the tail, and nothing is left behind.
  for (int i = cipher_len - 8; i < cipher_len; ++i) {
    TeaBytes bad = cipher;
    bad[i] ^= 0x01;
    // With this fill, the zeros checked below prove that TeaDecrypt wiped the buffer and did not
    // merely leave it alone.
    std::memset(out, 0xEE, sizeof(out));
    out_len = sizeof(out);
    EXPECT_FALSE(TeaDecrypt(bad.data(), cipher_len, kTeaKey, out, &out_len)) << i;
    EXPECT_EQ(out_len, 0);
    EXPECT_EQ(TeaBytes(out, out + text.size()), TeaBytes(text.size(), 0));
  }

  // Hand-made ciphertexts: a non-zero tail byte, and a pad claiming more
  // bytes than the message holds (16 - 7 - 10 < 0).
  const uint8_t filler[10] = {};
  // Six data bytes need no padding and fill 16 bytes exactly, so back() is the last of the seven
  // zeros and the header stays valid.
  TeaBytes tail_bad = reference::Layout(TeaBytes{1, 2, 3, 4, 5, 6}, filler);
  tail_bad.back() = 1;
  TeaBytes c1 = reference::ChainEncrypt(tail_bad, kTeaKey);
  out_len = sizeof(out);
  EXPECT_FALSE(TeaDecrypt(c1.data(), int(c1.size()), kTeaKey, out, &out_len));
  TeaBytes c2 = reference::ChainEncrypt(reference::Layout(TeaBytes{1, 2, 3, 4, 5, 6}, filler, /*forced_pad=*/7), kTeaKey);
  out_len = sizeof(out);
  EXPECT_FALSE(TeaDecrypt(c2.data(), int(c2.size()), kTeaKey, out, &out_len));
}

TEST(TeaCrypterTest, FlagsGateAndKeyLength) {
  TeaCrypter crypter;
  const uint8_t data[5] = {1, 2, 3, 4, 5};
  uint8_t out[32];
  int out_len = 1234;
  EXPECT_FALSE(crypter.Encrypt(data, 5, out, &out_len));  // encrypt flag starts at 1
  EXPECT_EQ(out_len, 1234);
  for (int n = 0; n < 40; ++n) EXPECT_EQ(crypter.GetEncryptedLength(n), TeaEncryptedLength(n));

  crypter.SetFlags(0, 0);
  crypter.SetKey(kTeaKey, 16);
  // Its first byte already differs from kTeaKey, so if the 15-byte call took effect, decrypting
  // with kTeaKey below would fail.
  const uint8_t other_key[16] = {9};
  crypter.SetKey(other_key, 15);  // ignored
  ASSERT_TRUE(crypter.Encrypt(data, 5, out, &out_len));
  // 5 + 10 is 15, so one pad byte completes the 16.
  EXPECT_EQ(out_len, 16);
  uint8_t back[8];
  int back_len = sizeof(back);
  ASSERT_TRUE(TeaDecrypt(out, out_len, kTeaKey, back, &back_len));  // still the first key
  EXPECT_EQ(TeaBytes(back, back + back_len), TeaBytes(data, data + 5));
  back_len = sizeof(back);
  EXPECT_TRUE(crypter.Decrypt(out, out_len, back, &back_len));

  // The same ciphertext and key have just decoded, so the refusal below comes from the flags
  // alone.
  crypter.SetFlags(2, 1);
  EXPECT_EQ(crypter.GetEncryptedLength(5), 0);
  back_len = sizeof(back);
  EXPECT_FALSE(crypter.Decrypt(out, out_len, back, &back_len));
}

}  // namespace
