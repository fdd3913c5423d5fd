// Known-answer tests for the mbedTLS-backed helpers, from published
// references (RFC 1321, NIST SP 800-38A, the classic DES worked example), and
// the key agreement checked against OpenSSL as the peer.
#include <mbedtls/aes.h>
#include <openssl/ec.h>
#include <openssl/ecdh.h>
#include <openssl/md5.h>
#include <openssl/obj_mac.h>

#include <cstring>
#include <fstream>
#include <random>
#include <set>
#include <thread>
#include <vector>
#include <string>

#include <gtest/gtest.h>

#include "core/foundation/crypto/aes_cbc.h"
#include "core/foundation/crypto/aes_ni_cbc.h"
#include "core/foundation/crypto/des_ecb.h"
#include "core/foundation/crypto/ecdh_session_key.h"
#include "core/foundation/crypto/key_settings.h"
#include "core/foundation/crypto/md5.h"
#include "testing/support/hex_bytes.h"
#include "testing/support/temp_dir.h"

namespace {

using im::basic::NQCopyOnWriteBuffer;
using nerova::testing::HexString;

std::string ToHex(const std::string& bytes) {
  static const char* digits = "0123456789abcdef";
  std::string out;
  // The loop variable must be unsigned: with a signed char a byte such as 0xd4 would be negative
  // and index outside the table. Here it gives 'd' and '4'.
  for (unsigned char c : bytes) out += {digits[c >> 4], digits[c & 15]};
  return out;
}

// The size is passed because cipher text may hold zero bytes.
std::string Str(const NQCopyOnWriteBuffer& b) { return std::string(reinterpret_cast<const char*>(b.cdata()), b.size()); }

struct Md5Case {
  const char* input;
  const char* digest;
};
// RFC 1321, appendix A.5.
const Md5Case kRfc1321[] = {
    {"", "d41d8cd98f00b204e9800998ecf8427e"},
    {"a", "0cc175b9c0f1b6a831c399e269772661"},
    {"abc", "900150983cd24fb0d6963f7d28e17f72"},
    {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
    {"abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b"},
    {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789", "d174ab98d277d9f5a5611c2c9f419d9f"},
    {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
     "57edf4a22be3c955ac49da2e2107b67a"},
};

TEST(Md5Test, Rfc1321SuiteForBuffersAndFiles) {
  nerova::testing::TempDir dir;
  for (const Md5Case& c : kRfc1321) {
    std::string digest;
    // Md5Digest returns 16 raw bytes, hence ToHex, while Md5File returns hex text already.
    ASSERT_TRUE(Md5Digest(c.input, std::strlen(c.input), &digest));
    EXPECT_EQ(ToHex(digest), c.digest) << c.input;

    std::string path = dir.Child("f");
    // The temporary stream closes at the end of the statement, so the data is on file before
    // Md5File opens it. Opening also truncates what the previous round left under the same name.
    std::ofstream(path, std::ios::binary) << c.input;
    std::string hex, error;
    ASSERT_TRUE(Md5File(path, &hex, &error)) << error;
    EXPECT_EQ(hex, c.digest) << c.input;
  }
  // Several read chunks.
  std::string big(100000, 'x');
  std::string path = dir.Child("big");
  std::ofstream(path, std::ios::binary) << big;
  std::string hex, error, raw;
  ASSERT_TRUE(Md5File(path, &hex, &error));
  ASSERT_TRUE(Md5Digest(big.data(), big.size(), &raw));
  // There is no published digest for this input, so the file and buffer paths are checked against
  // each other; a mistake at a chunk border would make them differ.
  EXPECT_EQ(hex, ToHex(raw));

  EXPECT_FALSE(Md5File("", &hex, &error));
  EXPECT_EQ(error, "file path is empty");
  EXPECT_FALSE(Md5File(dir.Child("missing"), &hex, &error));
  EXPECT_EQ(error, "file open failed");
  EXPECT_FALSE(Md5File(dir.path(), &hex, &error));  // a folder opens but cannot be read
  EXPECT_EQ(error, "file read failed");
}

TEST(Md5Test, DigestWithoutLastByteLeavesTheLastByteOut) {
  std::string digest, error;
  ASSERT_TRUE(DigestWithoutLastByte("abc", 3, &digest, &error));
  EXPECT_EQ(ToHex(digest), "187ef4436122d1cc2f40dc2b92f0eba0");  // MD5("ab")
  // One byte less one leaves nothing, so the result is the digest of empty input, the first row of
  // the table. The error pointer may be null.
  ASSERT_TRUE(DigestWithoutLastByte("a", 1, &digest, nullptr));
  EXPECT_EQ(ToHex(digest), kRfc1321[0].digest);

  EXPECT_FALSE(DigestWithoutLastByte(nullptr, 3, &digest, &error));
  EXPECT_EQ(error, "input content is null");
  // Zero has to be refused: size - 1 would wrap around to a huge length.
  EXPECT_FALSE(DigestWithoutLastByte("abc", 0, &digest, &error));
  EXPECT_EQ(error, "input content_size is 0");
  EXPECT_FALSE(DigestWithoutLastByte("abc", 3, nullptr, &error));
  EXPECT_EQ(error, "output md5 is null");
  // A failure without an error pointer must not write through it.
  EXPECT_FALSE(DigestWithoutLastByte("abc", 0, &digest, nullptr));
}

// NIST SP 800-38A, F.2.1 / F.2.2 (CBC-AES128).
const char kAesKey[] = "2b3f4c92420bce57e3989dce43c2c7c5";
const char kAesIv[] = "000102030405060708090a0b0c0d0e0f";
const char kAesPlain[] =
    "6bc1bee22e409f96e93d7e117393172aae2d8a571e03ac9c9eb76fac45af8e51"
    "30c81c46a35ce411e5fbc1191a0a52eff69f2445df4f9b17ad2b417be66c3710";
// The expected text covers the four plaintext blocks; the padding block that the helper adds is
// not part of it.
const char kAesCipher[] =
    "7649abac8119b246cee98e9b12e9197d5086cb9b507219ee95db113a917678b2"
    "73bed6b8e3c1743b7116e69e222295163ff1caa1681fac09120eca307586e1a7";

TEST(AesCbcTest, NistVectorsWithPadding) {
  const std::string key = HexString(kAesKey), plain = HexString(kAesPlain);
  // Not const, since encryption and decryption write the chaining value back through the pointer.
  std::string iv = HexString(kAesIv);
  NQCopyOnWriteBuffer out;
  ASSERT_TRUE(AesCbcEncrypt(plain.data(), plain.size(), &out, key, reinterpret_cast<uint8_t*>(iv.data())));
  ASSERT_EQ(out.size(), 80u);  // a whole block of padding follows
  EXPECT_EQ(ToHex(Str(out).substr(0, 64)), kAesCipher);
  EXPECT_EQ(ToHex(iv), ToHex(Str(out).substr(64)));  // the IV ends as the last cipher block

  // The IV now holds the last cipher block. Decryption must start from the original one, or the
  // first plaintext block would come out wrong.
  iv.replace(0, 16, HexString(kAesIv));  // same storage: the IV pointers stay valid
  NQCopyOnWriteBuffer back;
  ASSERT_TRUE(AesCbcDecrypt(out.cdata(), out.size(), &back, key, reinterpret_cast<uint8_t*>(iv.data())));
  EXPECT_EQ(Str(back), plain);

  for (size_t n : {1u, 15u, 16u, 17u}) {
    iv.replace(0, 16, HexString(kAesIv));  // same storage: the IV pointers stay valid
    ASSERT_TRUE(AesCbcEncrypt(plain.data(), n, &out, key, reinterpret_cast<uint8_t*>(iv.data())));
    // Padding adds 1 to 16 bytes: 1 and 15 bytes fill one block, while 16 and 17 need two.
    EXPECT_EQ(out.size(), (n / 16 + 1) * 16) << n;
  }
}

TEST(AesCbcTest, RejectsBadArgumentsAndPadding) {
  const std::string key = HexString(kAesKey);
  std::string iv = HexString(kAesIv);
  auto* ivp = reinterpret_cast<uint8_t*>(iv.data());
  NQCopyOnWriteBuffer out;
  EXPECT_FALSE(AesCbcEncrypt(nullptr, 16, &out, key, ivp));
  EXPECT_FALSE(AesCbcEncrypt("x", 0, &out, key, ivp));
  EXPECT_FALSE(AesCbcEncrypt("x", 1, &out, "", ivp));
  EXPECT_FALSE(AesCbcEncrypt("x", 1, &out, "short key", ivp));  // would be read past its end
  // 15 bytes are not a whole number of blocks, so they cannot be cipher text.
  EXPECT_FALSE(AesCbcDecrypt("0123456789abcde", 15, &out, key, ivp));

  // Forge plaintext endings by enciphering without padding through the
  // NIST vector (its cipher blocks decipher to the known plaintext), then
  // check each ending: last byte 17, 0, and a mismatching run.
  for (const char* ending : {"11", "00", "0203"}) {
    // The filler brings the text to exactly 32 bytes: 31 before a one-byte ending, 30 before
    // "0203". The final 03 claims three padding bytes, but the byte before it is 02.
    std::string plain(32 - std::strlen(ending) / 2, 'p');
    plain += HexString(ending);
    NQCopyOnWriteBuffer enc;
    iv.replace(0, 16, HexString(kAesIv));  // same storage: the IV pointers stay valid
    // The 32 bytes become 48, as a correct padding block is added behind the forged ending.
    ASSERT_TRUE(AesCbcEncrypt(plain.data(), plain.size(), &enc, key, ivp));
    iv.replace(0, 16, HexString(kAesIv));  // same storage: the IV pointers stay valid
    NQCopyOnWriteBuffer dec;
    // Drop the padding block so the forged ending is what decryption sees.
    EXPECT_FALSE(AesCbcDecrypt(enc.cdata(), 32, &dec, key, ivp)) << ending;
    // The output stays empty, so no badly padded plaintext reaches the caller.
    EXPECT_TRUE(dec.empty());
  }
}

// The processor path must agree with mbedTLS (used where the instructions
// are missing) for every block count around the eight-block stride, in place
// and out of place.
TEST(AesCbcTest, ProcessorPathMatchesMbedTls) {
  if (!AesNiCbcAvailable()) GTEST_SKIP() << "no AES instructions";
  // A fixed seed gives the same keys and texts in each run, so a failure can be repeated.
  std::mt19937 rng(5);
  for (size_t blocks : {1u, 7u, 8u, 9u, 16u, 17u, 100u}) {
    std::vector<uint8_t> key(16), iv(16), plain(blocks * 16);
    for (auto* v : {&key, &iv, &plain}) {
      for (auto& b : *v) b = uint8_t(rng());
    }
    mbedtls_aes_context aes;
    mbedtls_aes_init(&aes);
    // mbedTLS takes the key length in bits: 16 bytes are 128.
    mbedtls_aes_setkey_enc(&aes, key.data(), 128);
    // The IV is copied because mbedTLS overwrites it with the last cipher block, which the
    // processor path must reproduce.
    std::vector<uint8_t> want(plain.size()), want_iv = iv;
    mbedtls_aes_crypt_cbc(&aes, MBEDTLS_AES_ENCRYPT, plain.size(), want_iv.data(), plain.data(), want.data());
    mbedtls_aes_free(&aes);

    std::vector<uint8_t> got(plain.size()), got_iv = iv;
    // The last argument counts blocks, not bytes, and no padding is added at this level.
    AesNiCbcEncrypt(key.data(), got_iv.data(), plain.data(), got.data(), blocks);
    EXPECT_EQ(got, want) << blocks;
    EXPECT_EQ(got_iv, want_iv) << blocks;

    std::vector<uint8_t> back = got, back_iv = iv;
    // Each cipher block is also needed to decipher the one after it, so with output over input it
    // has to be kept before it is overwritten.
    AesNiCbcDecrypt(key.data(), back_iv.data(), back.data(), back.data(), blocks);  // in place
    EXPECT_EQ(back, plain) << blocks;
    // Decryption too leaves the last cipher block as the IV, so a long text can be continued from
    // there.
    EXPECT_EQ(back_iv, want_iv) << blocks;
  }
}

TEST(DesEcbTest, PublishedVectorAndPadding) {
  // Key 133457799BBCDFF1, plaintext 0123456789ABCDEF -> 85E813540F0AB405.
  const std::string key = HexString("133457799bbcdff1");
  std::string out;
  ASSERT_TRUE(DesEcbEncrypt(HexString("0123456789abcdef"), &out, key));
  ASSERT_EQ(out.size(), 16u);
  // The plaintext fills one 8-byte block and a whole padding block follows, making 16 bytes; just
  // the first half is in the published vector.
  EXPECT_EQ(ToHex(out.substr(0, 8)), "85e813540f0ab405");
  std::string back;
  ASSERT_TRUE(DesEcbDecrypt(out, &back, key));
  EXPECT_EQ(ToHex(back), "0123456789abcdef");

  ASSERT_TRUE(DesEcbEncrypt("", &out, key));
  // Empty input still gives one block, made of padding alone, so that decryption can tell it from
  // missing data.
  EXPECT_EQ(out.size(), 8u);
  ASSERT_TRUE(DesEcbDecrypt(out, &back, key));
  EXPECT_EQ(back, "");
  // 15 characters leave room for a single byte of padding.
  ASSERT_TRUE(DesEcbEncrypt("www.example.com", &out, "8bytekey"));
  ASSERT_TRUE(DesEcbDecrypt(out, &back, "8bytekey"));
  EXPECT_EQ(back, "www.example.com");

  EXPECT_FALSE(DesEcbEncrypt("x", &out, "short"));
  // The output still held the previous cipher text; a refused key must clear it.
  EXPECT_TRUE(out.empty());
  // Cipher text has to be a whole number of 8-byte blocks.
  EXPECT_FALSE(DesEcbDecrypt("7 bytes", &back, "8bytekey"));
}

TEST(EcdhTest, SessionKeyMatchesOpenSslPeer) {
  EC_KEY* server = EC_KEY_new_by_curve_name(NID_secp192k1);
  ASSERT_TRUE(server != nullptr && EC_KEY_generate_key(server) == 1);
  const EC_GROUP* group = EC_KEY_get0_group(server);
  // An uncompressed point is a format byte and two 24-byte coordinates: 1 + 24 + 24 = 49.
  unsigned char server_point[49];
  ASSERT_EQ(EC_POINT_point2oct(group, EC_KEY_get0_public_key(server), POINT_CONVERSION_UNCOMPRESSED, server_point,
                               sizeof(server_point), nullptr),
            49u);

  std::string own_public, session_key;
  ASSERT_EQ(EcdhComputeSessionKey(server_point, sizeof(server_point), &own_public, &session_key), 0);
  ASSERT_EQ(own_public.size(), 25u);
  // A compressed point is a format byte and x: 1 + 24 = 25. The format byte, 2 or 3, tells which
  // of the two possible y values belongs to x.
  EXPECT_TRUE(own_public[0] == 0x02 || own_public[0] == 0x03);
  ASSERT_EQ(session_key.size(), 16u);

  // The server side: read our compressed point, derive x, MD5 it.
  EC_POINT* client = EC_POINT_new(group);
  ASSERT_EQ(EC_POINT_oct2point(group, client, reinterpret_cast<const unsigned char*>(own_public.data()),
                               own_public.size(), nullptr),
            1);
  unsigned char secret[24];
  // Without a derivation function OpenSSL hands out the bare x coordinate, 24 bytes; the MD5 below
  // turns it into the 16-byte key.
  ASSERT_EQ(ECDH_compute_key(secret, sizeof(secret), client, server, nullptr), 24);
  unsigned char expect[16];
  MD5(secret, sizeof(secret), expect);
  EXPECT_EQ(ToHex(session_key), ToHex(std::string(reinterpret_cast<char*>(expect), 16)));
  EC_POINT_free(client);
  EC_KEY_free(server);

  // Compressed, truncated and off-curve peers fail and leave the outputs.
  std::string keep_public = "unchanged", keep_key = "unchanged";
  unsigned char compressed[25];
  std::memcpy(compressed, own_public.data(), 25);
  // These bytes are a valid point of the curve, so it is the compressed form that is refused here.
  EXPECT_EQ(EcdhComputeSessionKey(compressed, 25, &keep_public, &keep_key), 1);
  EXPECT_EQ(EcdhComputeSessionKey(server_point, 48, &keep_public, &keep_key), 1);
  // Changing the lowest bit of y takes the point off the curve while its length and format byte
  // stay right. It comes last because it spoils the server's point for further use.
  server_point[48] ^= 1;
  EXPECT_EQ(EcdhComputeSessionKey(server_point, 49, &keep_public, &keep_key), 1);
  EXPECT_EQ(keep_public, "unchanged");
  EXPECT_EQ(keep_key, "unchanged");

  std::string random1, random2;
  ASSERT_EQ(GenerateRandomKey16(&random1), 0);
  ASSERT_EQ(GenerateRandomKey16(&random2), 0);
  EXPECT_EQ(random1.size(), 16u);
  EXPECT_NE(random1, random2);
}

// The session key the OpenSSL server derives from |client_point|, hex.
std::string PeerSessionKey(EC_KEY* server, const std::string& client_point) {
  const EC_GROUP* group = EC_KEY_get0_group(server);
  EC_POINT* client = EC_POINT_new(group);
  // Stays empty when the point cannot be read or the agreement fails, so a comparison with a real
  // session key then fails.
  std::string key;
  if (EC_POINT_oct2point(group, client, reinterpret_cast<const unsigned char*>(client_point.data()),
                         client_point.size(), nullptr) == 1) {
    unsigned char secret[24];
    unsigned char digest[16];
    if (ECDH_compute_key(secret, sizeof(secret), client, server, nullptr) == 24) {
      MD5(secret, sizeof(secret), digest);
      key = ToHex(std::string(reinterpret_cast<char*>(digest), 16));
    }
  }
  EC_POINT_free(client);
  return key;
}

// The curve is shared by the process (its generator's table is made once):
// agreements on several threads at once, and again with the table made,
// each draw a fresh key pair and agree with the peer.
TEST(EcdhTest, ConcurrentAndRepeatedAgreementsEachMatchThePeer) {
  EC_KEY* server = EC_KEY_new_by_curve_name(NID_secp192k1);
  ASSERT_TRUE(server != nullptr && EC_KEY_generate_key(server) == 1);
  unsigned char server_point[49];
  ASSERT_EQ(EC_POINT_point2oct(EC_KEY_get0_group(server), EC_KEY_get0_public_key(server),
                               POINT_CONVERSION_UNCOMPRESSED, server_point, sizeof(server_point), nullptr),
            49u);
  constexpr int kThreads = 4;
  constexpr int kRounds = 3;
  struct Outcome {
    // 0 means success, so the default shows a round that never stored its result.
    int code = -1;
    std::string own_public;
    std::string session_key;
  };
  // Sized before the threads start: each round writes to its own slot, so no lock is needed and
  // the vector never reallocates under a running thread.
  std::vector<Outcome> outcomes(kThreads * kRounds);
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    // The thread number is captured by value because the loop goes on changing it. The other
    // locals are captured by reference, which holds since the threads are joined while they still
    // exist.
    threads.emplace_back([&, t] {
      for (int r = 0; r < kRounds; ++r) {
        // Thread 2 in round 1 writes slot 2 * 3 + 1 = 7.
        Outcome& o = outcomes[t * kRounds + r];
        o.code = EcdhComputeSessionKey(server_point, sizeof(server_point), &o.own_public, &o.session_key);
      }
    });
  }
  // The results may be read only after the join, which makes the threads' writes visible here.
  for (std::thread& thread : threads) thread.join();
  std::set<std::string> points;
  for (const Outcome& o : outcomes) {
    ASSERT_EQ(o.code, 0);
    EXPECT_EQ(ToHex(o.session_key), PeerSessionKey(server, o.own_public));
    points.insert(o.own_public);
  }
  // A set drops duplicates, so 12 entries for 12 rounds mean that no key pair was used twice.
  EXPECT_EQ(points.size(), outcomes.size());
  EC_KEY_free(server);
}

TEST(EcdhTest, BuiltInServerKeyIsAUsablePoint) {
  // The setting is hex text, so its 98 digits give the 49 bytes of an uncompressed point.
  const std::string point = HexString(KeySettings::GetInstance().Get(KeyId::kServerPublicKey));
  ASSERT_EQ(point.size(), 49u);
  std::string own_public, session_key;
  // A mistyped digit would most likely put the point off the curve, and the call would return 1 as
  // in the test above.
  EXPECT_EQ(EcdhComputeSessionKey(point.data(), point.size(), &own_public, &session_key), 0);
}

TEST(KeySettingsTest, SetGetResetAndDefaults) {
  // A local object, so the changes below do not reach the shared instance that other tests read.
  KeySettings settings;
  // kCount closes the enumeration; an id added before it is covered here without further changes
  // and needs a name.
  for (int i = 0; i < static_cast<int>(KeyId::kCount); ++i) {
    auto id = static_cast<KeyId>(i);
    EXPECT_EQ(settings.Get(id), KeySettings::Default(id));
    EXPECT_FALSE(KeySettings::Name(id).empty());
  }
  // These lengths are pinned so that a new default of another size fails here; 16 is one AES
  // block.
  EXPECT_EQ(settings.Get(KeyId::kPacketAesIv).size(), 16u);
  EXPECT_EQ(settings.Get(KeyId::kHttpDnsKey).size(), 8u);
  EXPECT_EQ(settings.Get(KeyId::kDatabaseKeySalt).size(), 36u);
  settings.Set(KeyId::kHttpDnsKey, "abcdefgh");
  EXPECT_EQ(settings.Get(KeyId::kHttpDnsKey), "abcdefgh");
  // Reset brings the default back; it does not leave the setting empty.
  settings.Reset(KeyId::kHttpDnsKey);
  EXPECT_EQ(settings.Get(KeyId::kHttpDnsKey), KeySettings::Default(KeyId::kHttpDnsKey));
}

}  // namespace
