// SM4 against the standard's example vectors, OpenSSL's SM4-ECB (in-process,
// through EVP) on longer inputs, and GCM against the published SM4-GCM
// vector and OpenSSL's AES-GCM (the same mode core run over AES).
#include "core/foundation/crypto/sm4.h"

#include <mbedtls/aes.h>
#include <openssl/evp.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/foundation/crypto/gcm_core.h"
#include "core/foundation/crypto/sm4_block.h"
#include "testing/support/hex_bytes.h"

namespace {

using nerova::testing::HexBytes;

using Sm4Bytes = std::vector<uint8_t>;

// Takes the generator by reference, so calls continue one sequence; with the fixed seeds in the
// tests every run sees the same data.
Sm4Bytes Random(size_t n, std::mt19937& rng) {
  Sm4Bytes b(n);
  for (auto& c : b) c = uint8_t(rng());
  return b;
}

// OpenSSL as the reference peer. |padding| selects PKCS#7.
Sm4Bytes OpenSslSm4Ecb(const Sm4Bytes& key, const Sm4Bytes& in, bool encrypt, bool padding) {
  EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
  EXPECT_EQ(EVP_CipherInit_ex(ctx, EVP_sm4_ecb(), nullptr, key.data(), nullptr, encrypt ? 1 : 0), 1);
  // With padding off, EVP_CipherFinal_ex fails unless the input is whole blocks, so callers pass
  // multiples of 16 in that case.
  EVP_CIPHER_CTX_set_padding(ctx, padding ? 1 : 0);
  // Sixteen spare bytes hold the padding block. For 17 bytes of input Update writes 16 and Final
  // another 16, so the result is cut to n + m = 32.
  Sm4Bytes out(in.size() + 16);
  int n = 0, m = 0;
  EXPECT_EQ(EVP_CipherUpdate(ctx, out.data(), &n, in.data(), int(in.size())), 1);
  EXPECT_EQ(EVP_CipherFinal_ex(ctx, out.data() + n, &m), 1);
  EVP_CIPHER_CTX_free(ctx);
  out.resize(n + m);
  return out;
}

const char kStdKey[] = "0123456789abcdeffedcba9876543210";

TEST(Sm4Test, StandardExampleVectors) {
  const Sm4Bytes key = HexBytes(kStdKey);
  Sm4Bytes out(16);
  size_t out_len = out.size();
  ASSERT_EQ(Sm4EcbEncryptNoPadding(key.data(), 16, out.data(), &out_len, key.data()), kSm4Ok);
  EXPECT_EQ(out, HexBytes("681edf34d206965e86b3e94f536e4246"));
  Sm4Bytes back(16);
  out_len = back.size();
  ASSERT_EQ(Sm4EcbDecryptNoPadding(out.data(), 16, back.data(), &out_len, key.data()), kSm4Ok);
  EXPECT_EQ(back, key);

  // The standard's second example: the same block enciphered 1,000,000 times.
  const Sm4Block cipher(key.data(), false);
  uint8_t block[16];
  std::memcpy(block, key.data(), 16);
  // Each round feeds its output back in, with input and output in the same buffer, so Crypt has to
  // work in place.
  for (int i = 0; i < 1000000; ++i) cipher.Crypt(block, block);
  EXPECT_EQ(Sm4Bytes(block, block + 16), HexBytes("595298c7c6fd271f0402f804c33d3f66"));
}

TEST(Sm4Test, EcbMatchesOpenSsl) {
  std::mt19937 rng(7);
  // Lengths on both sides of the block edge: 15, 16 and 17 pad to 16, 32 and 32 bytes, and 4103
  // leaves 7 bytes over after 256 blocks.
  for (size_t n : {1u, 15u, 16u, 17u, 255u, 256u, 4096u, 4103u}) {
    const Sm4Bytes key = Random(16, rng), plain = Random(n, rng);
    Sm4Bytes out(n + 16);
    // |out_len| goes in as the capacity and comes back as the number of bytes written.
    size_t out_len = out.size();
    ASSERT_EQ(Sm4EcbEncrypt(plain.data(), n, out.data(), &out_len, key.data()), kSm4Ok) << n;
    out.resize(out_len);
    EXPECT_EQ(out, OpenSslSm4Ecb(key, plain, true, true)) << n;
    Sm4Bytes back(out.size());
    size_t back_len = back.size();
    ASSERT_EQ(Sm4EcbDecrypt(out.data(), out.size(), back.data(), &back_len, key.data()), kSm4Ok);
    back.resize(back_len);
    EXPECT_EQ(back, plain);

    if (n % 16 == 0) {
      Sm4Bytes raw(n);
      size_t raw_len = n;
      ASSERT_EQ(Sm4EcbEncryptNoPadding(plain.data(), n, raw.data(), &raw_len, key.data()), kSm4Ok);
      EXPECT_EQ(raw, OpenSslSm4Ecb(key, plain, true, false));
      // In place, as the page cipher uses it.
      Sm4Bytes page = raw;
      // |raw_len| still holds n from the encryption, which is the capacity this call needs.
      ASSERT_EQ(Sm4EcbDecryptNoPadding(page.data(), n, page.data(), &raw_len, key.data()), kSm4Ok);
      EXPECT_EQ(page, plain);
    }
  }
}

TEST(Sm4Test, EcbLengthsAndPadding) {
  const Sm4Bytes key = HexBytes(kStdKey);
  Sm4Bytes sixteen(16, 'a'), out(64), raw(64);
  size_t out_len = out.size();
  ASSERT_EQ(Sm4EcbEncrypt(sixteen.data(), 16, out.data(), &out_len, key.data()), kSm4Ok);
  ASSERT_EQ(out_len, 32u);
  size_t raw_len = raw.size();
  // Decrypting without padding leaves the padding visible: 16 bytes of plaintext gain a full block
  // of sixteen 0x10 bytes, so the padded length is 32.
  ASSERT_EQ(Sm4EcbDecryptNoPadding(out.data(), 32, raw.data(), &raw_len, key.data()), kSm4Ok);
  EXPECT_EQ(Sm4Bytes(raw.begin() + 16, raw.begin() + 32), Sm4Bytes(16, 0x10));
  out_len = out.size();
  ASSERT_EQ(Sm4EcbEncrypt(sixteen.data(), 1, out.data(), &out_len, key.data()), kSm4Ok);
  EXPECT_EQ(out_len, 16u);

  // A block that is all padding leaves no plaintext: rejected, zeroed.
  Sm4Bytes only_pad(16, 0x10), enc(16), dec(16, 0xEE);
  size_t enc_len = 16, dec_len = 16;
  ASSERT_EQ(Sm4EcbEncryptNoPadding(only_pad.data(), 16, enc.data(), &enc_len, key.data()), kSm4Ok);
  EXPECT_EQ(Sm4EcbDecrypt(enc.data(), 16, dec.data(), &dec_len, key.data()), kSm4BadPadding);
  EXPECT_EQ(dec_len, 0u);
  // The 0xEE the buffer started with is gone, so the failed call cleared it.
  EXPECT_EQ(dec, Sm4Bytes(16, 0));

  // Capacity one byte short of the padded length: out_len stays.
  out_len = 31;
  EXPECT_EQ(Sm4EcbEncrypt(sixteen.data(), 16, out.data(), &out_len, key.data()), kSm4BadLength);
  EXPECT_EQ(out_len, 31u);

  // Length 0 everywhere, length 17 where a multiple of 16 is needed.
  using Fn = int (*)(const uint8_t*, size_t, uint8_t*, size_t*, const uint8_t*);
  // The casts give the four functions one type to loop over. Here |out_len| is set to 0 on
  // failure, unlike the short capacity above, which left it at 31.
  for (Fn fn : {Fn(&Sm4EcbEncrypt), Fn(&Sm4EcbDecrypt), Fn(&Sm4EcbEncryptNoPadding), Fn(&Sm4EcbDecryptNoPadding)}) {
    out_len = out.size();
    EXPECT_EQ(fn(sixteen.data(), 0, out.data(), &out_len, key.data()), kSm4BadLength);
    EXPECT_EQ(out_len, 0u);
  }
  // Sm4EcbEncrypt is left out because padding lets it take 17 bytes.
  for (Fn fn : {Fn(&Sm4EcbDecrypt), Fn(&Sm4EcbDecryptNoPadding), Fn(&Sm4EcbEncryptNoPadding)}) {
    out_len = out.size();
    EXPECT_EQ(fn(out.data(), 17, raw.data(), &out_len, key.data()), kSm4BadLength);
  }
}

// Adapts mbedTLS to the block function GcmCore calls. |ctx| must hold an encryption key schedule:
// GCM runs the block cipher forwards only, for opening as well as sealing. The const_cast lets the
// const |ctx| reach a call that takes a non-const context.
void AesBlock(const void* ctx, const uint8_t* in, uint8_t* out) {
  mbedtls_aes_crypt_ecb(const_cast<mbedtls_aes_context*>(static_cast<const mbedtls_aes_context*>(ctx)),
                        MBEDTLS_AES_ENCRYPT, in, out);
}

void Sm4BlockFn(const void* ctx, const uint8_t* in, uint8_t* out) { static_cast<const Sm4Block*>(ctx)->Crypt(in, out); }

// Runs the mode core without padding: ciphertext followed by the 16-byte tag.
Sm4Bytes GcmSeal(GcmCore::BlockFunction fn, const void* ctx, const Sm4Bytes& iv, const Sm4Bytes& aad, const Sm4Bytes& plain) {
  // The order of calls matters: the tag hashes additional data before ciphertext, and
  // HashCiphertext needs the bytes that Crypt has just written. Finish then puts the tag right
  // behind them, in the 16 bytes reserved at the end.
  GcmCore gcm(fn, ctx);
  gcm.Start(iv.data(), iv.size());
  gcm.AddAad(aad.data(), aad.size());
  Sm4Bytes out(plain.size() + 16);
  gcm.Crypt(plain.data(), plain.size(), out.data());
  gcm.HashCiphertext(out.data(), plain.size());
  gcm.Finish(out.data() + plain.size());
  return out;
}

TEST(GcmCoreTest, MatchesOpenSslAesGcmForIvAndDataLengths) {
  std::mt19937 rng(11);
  // A 12-byte IV goes into the first counter block directly, while the other lengths go through
  // GHASH; 60 bytes make that three full blocks and a partial one.
  for (size_t iv_len : {8u, 12u, 16u, 1u, 60u}) {
    for (size_t n : {0u, 1u, 16u, 31u, 100u}) {
      // n % 21 gives additional data of 0, 1, 16, 10 and 16 bytes, so empty, partial and full
      // blocks are covered.
      const Sm4Bytes key = Random(16, rng), iv = Random(iv_len, rng), aad = Random(n % 21, rng), plain = Random(n, rng);
      mbedtls_aes_context aes;
      mbedtls_aes_init(&aes);
      mbedtls_aes_setkey_enc(&aes, key.data(), 128);
      const Sm4Bytes ours = GcmSeal(&AesBlock, &aes, iv, aad, plain);
      mbedtls_aes_free(&aes);

      EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
      EVP_EncryptInit_ex(ctx, EVP_aes_128_gcm(), nullptr, nullptr, nullptr);
      // The IV length has to be set between choosing the cipher and loading the IV, because
      // OpenSSL otherwise expects 12 bytes.
      EVP_CIPHER_CTX_ctrl(ctx, EVP_CTRL_GCM_SET_IVLEN, int(iv_len), nullptr);
      EVP_EncryptInit_ex(ctx, nullptr, nullptr, key.data(), iv.data());
      int len = 0;
      if (!aad.empty()) EVP_EncryptUpdate(ctx, nullptr, &len, aad.data(), int(aad.size()));
      Sm4Bytes theirs(n + 16);
      if (n > 0) EVP_EncryptUpdate(ctx, theirs.data(), &len, plain.data(), int(n));
      // In GCM Final writes no data but completes the tag, which can be fetched only afterwards.
      EVP_EncryptFinal_ex(ctx, theirs.data() + n, &len);
      EVP_CIPHER_CTX_ctrl(ctx, EVP_CTRL_GCM_GET_TAG, 16, theirs.data() + n);
      EVP_CIPHER_CTX_free(ctx);
      EXPECT_EQ(ours, theirs) << "iv " << iv_len << " n " << n;
    }
  }
}

TEST(Sm4GcmTest, PublishedSm4GcmVector) {
  // The SM4-GCM example of the TLS 1.3 ShangMi cipher suites (RFC 8998).
  const Sm4Bytes key = HexBytes("0123456789abcdeffedcba9876543210");
  const Sm4Bytes iv = HexBytes("00001234567800000000abcd");
  const Sm4Bytes aad = HexBytes("feedfacedeadbeeffeedfacedeadbeefabaddad2");
  const Sm4Bytes plain = HexBytes(
      "aaaaaaaaaaaaaaaabbbbbbbbbbbbbbbbccccccccccccccccdddddddddddddddd"
      "eeeeeeeeeeeeeeeeffffffffffffffffeeeeeeeeeeeeeeeeaaaaaaaaaaaaaaaa");
  const Sm4Bytes cipher = HexBytes(
      "17f399f08c67d5ee19d0dc9969c4bb7d5fd46fd3756489069157b282bb200735"
      "d82710ca5c22f0ccfa7cbf93d496ac15a56834cbcf98c397b4024a2691233b8d");
  const Sm4Bytes tag = HexBytes("83de3541e4c2b58177e065a9bf7b62ec");
  const Sm4Block block(key.data(), false);
  Sm4Bytes sealed = GcmSeal(&Sm4BlockFn, &block, iv, aad, plain);
  EXPECT_EQ(Sm4Bytes(sealed.begin(), sealed.begin() + 64), cipher);
  EXPECT_EQ(Sm4Bytes(sealed.begin() + 64, sealed.end()), tag);

  // The padded mode: the same key stream, then one more block of padding.
  Sm4Bytes out(80), our_tag(16);
  size_t out_len = out.size(), tag_len = 16;
  ASSERT_EQ(Sm4GcmEncrypt(plain.data(), 64, out.data(), &out_len, our_tag.data(), &tag_len, key.data(), iv.data(),
                          12, aad.data(), aad.size()),
            kSm4Ok);
  EXPECT_EQ(out_len, 80u);
  // Only the ciphertext is compared. The tag covers the padding block too, 80 bytes instead of 64,
  // so it differs from the published one.
  EXPECT_EQ(Sm4Bytes(out.begin(), out.begin() + 64), cipher);
}

TEST(Sm4GcmTest, RoundTripTagChecksAndLengths) {
  std::mt19937 rng(3);
  const Sm4Bytes key = Random(16, rng), iv = Random(16, rng), aad = Random(16, rng);
  for (size_t n : {1u, 15u, 16u, 33u, 1000u}) {
    const Sm4Bytes plain = Random(n, rng);
    Sm4Bytes out(n + 16), tag(16);
    size_t out_len = out.size(), tag_len = tag.size();
    ASSERT_EQ(Sm4GcmEncryptShortIv(plain.data(), n, out.data(), &out_len, tag.data(), &tag_len, key.data(), iv.data(),
                                   aad.data(), aad.size()),
              kSm4Ok);
    Sm4Bytes back(out_len);
    size_t back_len = back.size();
    ASSERT_EQ(Sm4GcmDecryptShortIv(out.data(), out_len, back.data(), &back_len, tag.data(), 16, key.data(), iv.data(),
                                   aad.data(), aad.size()),
              kSm4Ok);
    back.resize(back_len);
    EXPECT_EQ(back, plain);

    // One flipped bit of ciphertext, tag or additional data: -40002 with the
    // output untouched.
    for (int which = 0; which < 3; ++which) {
      // Fresh copies, so that each try has just one flipped bit.
      Sm4Bytes c = out, t = tag, a = aad;
      (which == 0 ? c[n / 2] : which == 1 ? t[5] : a[0]) ^= 0x04;
      Sm4Bytes sink(out_len, 0xEE);
      // 1234 and the 0xEE fill are markers: a failed tag check must leave both as they were.
      size_t sink_len = 1234;
      EXPECT_EQ(Sm4GcmDecryptShortIv(c.data(), out_len, sink.data(), &sink_len, t.data(), 16, key.data(), iv.data(),
                                     a.data(), a.size()),
                kSm4TagMismatch);
      EXPECT_EQ(sink_len, 1234u);
      EXPECT_EQ(sink, Sm4Bytes(out_len, 0xEE));
    }
  }

  // 12-byte IV (J0 = IV || 1) and 8-byte IV (J0 from GHASH) differ.
  const Sm4Bytes plain(16, 'x');
  Sm4Bytes c12(32), c8(32), tag(16);
  size_t len12 = 32, len8 = 32, tag_len = 16;
  // Both calls read the same |iv| and differ only in taking 12 or 8 bytes of it.
  Sm4GcmEncrypt(plain.data(), 16, c12.data(), &len12, tag.data(), &tag_len, key.data(), iv.data(), 12, nullptr, 0);
  Sm4GcmEncrypt(plain.data(), 16, c8.data(), &len8, tag.data(), &tag_len, key.data(), iv.data(), 8, nullptr, 0);
  EXPECT_NE(c12, c8);

  // Tag capacity 20 writes 16; 0 fails after the ciphertext is written.
  Sm4Bytes big_tag(20, 0), out(32, 0);
  size_t out_len = 32;
  tag_len = 20;
  ASSERT_EQ(Sm4GcmEncrypt(plain.data(), 16, out.data(), &out_len, big_tag.data(), &tag_len, key.data(), iv.data(), 12,
                          nullptr, 0),
            kSm4Ok);
  EXPECT_EQ(tag_len, 16u);
  // The last four bytes of the larger buffer stay zero, as the tag is never longer than 16.
  EXPECT_EQ(Sm4Bytes(big_tag.begin() + 16, big_tag.end()), Sm4Bytes(4, 0));
  Sm4Bytes out2(32, 0);
  out_len = 32;
  tag_len = 0;
  // Same key, IV and plaintext as the call before, so the full ciphertext must appear although the
  // result is an error. With capacity 0, |big_tag| keeps the tag that the decryptions below use.
  EXPECT_EQ(Sm4GcmEncrypt(plain.data(), 16, out2.data(), &out_len, big_tag.data(), &tag_len, key.data(), iv.data(),
                          12, nullptr, 0),
            kSm4TagLengthZero);
  EXPECT_EQ(out2, out);
  // A truncated tag is checked over its own length.
  Sm4Bytes back(32);
  size_t back_len = 32;
  EXPECT_EQ(Sm4GcmDecrypt(out.data(), 32, back.data(), &back_len, big_tag.data(), 4, key.data(), iv.data(), 12,
                          nullptr, 0),
            kSm4Ok);
  back_len = 32;
  // A tag length of 0 is an error, not a check that passes for want of bytes.
  EXPECT_EQ(Sm4GcmDecrypt(out.data(), 32, back.data(), &back_len, big_tag.data(), 0, key.data(), iv.data(), 12,
                          nullptr, 0),
            kSm4TagLengthZero);
  back_len = 32;
  // 17 bytes are not whole blocks of padded ciphertext. This failure sets |back_len| to 0, whereas
  // a tag mismatch leaves it alone.
  EXPECT_EQ(Sm4GcmDecrypt(out.data(), 17, back.data(), &back_len, big_tag.data(), 16, key.data(), iv.data(), 12,
                          nullptr, 0),
            kSm4BadLength);
  EXPECT_EQ(back_len, 0u);
}

}  // namespace
