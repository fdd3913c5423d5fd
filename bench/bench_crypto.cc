// Cipher and digest throughput on 1 KB and 1 MB inputs: ours next to
// OpenSSL's EVP in the same run, with the ratio (our time / OpenSSL's time)
// printed at the end. TEA has no peer (the scheme is the system's own).
#include <benchmark/benchmark.h>
#include <openssl/evp.h>

#include <cstdint>
#include <string>
#include <vector>

#include "bench/support/ratio_reporter.h"
#include "core/foundation/buffer/nq_copy_on_write_buffer.h"
#include "core/foundation/crypto/aes_cbc.h"
#include "core/foundation/crypto/md5.h"
#include "core/foundation/crypto/sm4.h"
#include "core/foundation/crypto/tea.h"

namespace {

// Every cipher here uses this key, and kIv is the only IV. Setup and timed loop must agree on
// both, or the decrypt benchmarks would not be undoing what their setup encrypted.
const uint8_t kKey[16] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
const uint8_t kIv[16] = {16, 15, 14, 13, 12, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1};

// Byte i is the low eight bits of i * 31 + 7: 7, 38, 69 and so on, with i = 9 giving 286, stored
// as 30. The bytes depend on n alone, so ours and the peer work on identical data.
std::vector<uint8_t> Input(size_t n) {
  std::vector<uint8_t> v(n);
  for (size_t i = 0; i < n; ++i) v[i] = static_cast<uint8_t>(i * 31 + 7);
  return v;
}

// Call it after the loop, when iterations() is the final count. Callers pass the plaintext size
// even when decrypting, so padding does not inflate the rate: 1000 passes over 1024 bytes count as
// 1,024,000.
void SetBytes(benchmark::State& state, size_t n) {
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(n));
}

// One EVP cipher pass over |in| (PKCS#7 padding on, as ours).
void EvpCipher(const EVP_CIPHER* cipher, bool encrypt, const std::vector<uint8_t>& in, std::vector<uint8_t>& out,
               const uint8_t* iv) {
  // The context is made and freed within the pass, so each timed call also pays for allocation and
  // key setup.
  EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
  EVP_CipherInit_ex(ctx, cipher, nullptr, kKey, iv, encrypt ? 1 : 0);
  int n = 0, m = 0;
  EVP_CipherUpdate(ctx, out.data(), &n, in.data(), static_cast<int>(in.size()));
  // Final appends after the n bytes Update wrote. Encrypting 1024 bytes gives 1024 from Update and
  // one 16-byte padding block from Final, 1040 in all, which is why callers allocate in.size() +
  // 16.
  EVP_CipherFinal_ex(ctx, out.data() + n, &m);
  EVP_CIPHER_CTX_free(ctx);
}

void BM_Ours_Tea_Encrypt(benchmark::State& state) {
  const auto in = Input(state.range(0));
  // Allocated before the loop, so the timing covers only the cipher call.
  std::vector<uint8_t> out(TeaEncryptedLength(static_cast<int>(in.size())));
  for (auto _ : state) {
    int len = 0;
    TeaEncrypt(in.data(), static_cast<int>(in.size()), kKey, out.data(), &len);
    benchmark::DoNotOptimize(out.data());
  }
  SetBytes(state, in.size());
}

void BM_Ours_Tea_Decrypt(benchmark::State& state) {
  const auto in = Input(state.range(0));
  std::vector<uint8_t> cipher(TeaEncryptedLength(static_cast<int>(in.size())));
  int cipher_len = 0;
  // The ciphertext is made once, untimed; cipher_len then tells each decrypt how much of the
  // buffer to read.
  TeaEncrypt(in.data(), static_cast<int>(in.size()), kKey, cipher.data(), &cipher_len);
  std::vector<uint8_t> out(in.size());
  for (auto _ : state) {
    // Passed by pointer, so it is set to the full capacity again on each pass and nothing carries
    // over from the last call.
    int len = static_cast<int>(out.size());
    benchmark::DoNotOptimize(TeaDecrypt(cipher.data(), cipher_len, kKey, out.data(), &len));
  }
  SetBytes(state, in.size());
}

void BM_Ours_Sm4Ecb_Encrypt(benchmark::State& state) {
  const auto in = Input(state.range(0));
  // PKCS#7 adds a whole block when the input is already a multiple of 16, as both registered sizes
  // are, hence the 16 spare bytes.
  std::vector<uint8_t> out(in.size() + 16);
  for (auto _ : state) {
    size_t len = out.size();
    benchmark::DoNotOptimize(Sm4EcbEncrypt(in.data(), in.size(), out.data(), &len, kKey));
  }
  SetBytes(state, in.size());
}

void BM_OpenSsl_Sm4Ecb_Encrypt(benchmark::State& state) {
  const auto in = Input(state.range(0));
  std::vector<uint8_t> out(in.size() + 16);
  for (auto _ : state) {
    // ECB chains nothing between blocks, so there is no IV to pass.
    EvpCipher(EVP_sm4_ecb(), true, in, out, nullptr);
    benchmark::DoNotOptimize(out.data());
  }
  SetBytes(state, in.size());
}

void BM_Ours_Sm4Gcm_Encrypt(benchmark::State& state) {
  const auto in = Input(state.range(0));
  std::vector<uint8_t> out(in.size() + 16);
  uint8_t tag[16];
  for (auto _ : state) {
    size_t len = out.size(), tag_len = 16;
    benchmark::DoNotOptimize(
        Sm4GcmEncryptShortIv(in.data(), in.size(), out.data(), &len, tag, &tag_len, kKey, kIv, kIv, 16));
  }
  SetBytes(state, in.size());
}

void BM_Ours_Sm4Gcm_Decrypt(benchmark::State& state) {
  const auto in = Input(state.range(0));
  std::vector<uint8_t> cipher(in.size() + 16), out(in.size() + 16);
  uint8_t tag[16];
  // cipher_len goes in as the buffer's size and is afterwards the ciphertext length for every
  // decrypt. The tag is kept as well: GCM decryption checks it, so key, IV and additional data
  // below must match those used here.
  size_t cipher_len = cipher.size(), tag_len = 16;
  Sm4GcmEncryptShortIv(in.data(), in.size(), cipher.data(), &cipher_len, tag, &tag_len, kKey, kIv, kIv, 16);
  for (auto _ : state) {
    size_t len = out.size();
    benchmark::DoNotOptimize(
        Sm4GcmDecryptShortIv(cipher.data(), cipher_len, out.data(), &len, tag, 16, kKey, kIv, kIv, 16));
  }
  SetBytes(state, in.size());
}

// OpenSSL 3.0 has no SM4-GCM; the closest peer is its SM4-CTR plus its own
// GHASH, which we do not have separately. Skipped when the cipher is absent.
void BM_OpenSsl_Sm4Gcm_Encrypt(benchmark::State& state) {
  // A fetched cipher is owned by the caller, so it is released after the loop, once no context
  // uses it.
  EVP_CIPHER* gcm = EVP_CIPHER_fetch(nullptr, "SM4-GCM", nullptr);
  if (gcm == nullptr) {
    state.SkipWithError("OpenSSL has no SM4-GCM");
    // After SkipWithError this loop runs no iterations; the return then keeps the null cipher away
    // from the code below.
    for (auto _ : state) {
    }
    return;
  }
  const auto in = Input(state.range(0));
  std::vector<uint8_t> out(in.size() + 16);
  for (auto _ : state) {
    EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
    // The order matters: choose the cipher, set the IV length to 8, and only then give key and IV.
    // GCM would otherwise assume 12 bytes; here it takes just the first 8 of kIv.
    EVP_EncryptInit_ex(ctx, gcm, nullptr, nullptr, nullptr);
    EVP_CIPHER_CTX_ctrl(ctx, EVP_CTRL_GCM_SET_IVLEN, 8, nullptr);
    EVP_EncryptInit_ex(ctx, nullptr, nullptr, kKey, kIv);
    int n = 0;
    // A null output pointer marks these 16 bytes as additional data: authenticated, not encrypted.
    // The n it sets is overwritten by the next call.
    EVP_EncryptUpdate(ctx, nullptr, &n, kIv, 16);
    EVP_EncryptUpdate(ctx, out.data(), &n, in.data(), static_cast<int>(in.size()));
    // GCM does not pad, so Final adds no ciphertext. The address out.data() + n is worked out
    // before the call stores its own count in n.
    EVP_EncryptFinal_ex(ctx, out.data() + n, &n);
    EVP_CIPHER_CTX_free(ctx);
  }
  EVP_CIPHER_free(gcm);
  SetBytes(state, in.size());
}

void BM_Ours_Aes128Cbc_Encrypt(benchmark::State& state) {
  const auto in = Input(state.range(0));
  // The explicit length makes the string exactly 16 bytes, whatever values the key holds.
  const std::string key(reinterpret_cast<const char*>(kKey), 16);
  im::basic::NQCopyOnWriteBuffer out;
  for (auto _ : state) {
    uint8_t iv[16];
    // Each pass starts from a fresh copy of kIv, so whatever a call leaves in iv cannot reach the
    // next one. The copy is timed, but is only 16 bytes.
    std::copy(kIv, kIv + 16, iv);
    benchmark::DoNotOptimize(AesCbcEncrypt(in.data(), in.size(), &out, key, iv));
  }
  SetBytes(state, in.size());
}

void BM_OpenSsl_Aes128Cbc_Encrypt(benchmark::State& state) {
  const auto in = Input(state.range(0));
  std::vector<uint8_t> out(in.size() + 16);
  for (auto _ : state) {
    EvpCipher(EVP_aes_128_cbc(), true, in, out, kIv);
    benchmark::DoNotOptimize(out.data());
  }
  SetBytes(state, in.size());
}

void BM_Ours_Aes128Cbc_Decrypt(benchmark::State& state) {
  const auto in = Input(state.range(0));
  const std::string key(reinterpret_cast<const char*>(kKey), 16);
  im::basic::NQCopyOnWriteBuffer cipher, out;
  uint8_t iv[16];
  std::copy(kIv, kIv + 16, iv);
  AesCbcEncrypt(in.data(), in.size(), &cipher, key, iv);
  for (auto _ : state) {
    // The setup encryption was also handed this array. Restoring kIv before each pass matters
    // because in CBC a different IV would garble the first decrypted block.
    std::copy(kIv, kIv + 16, iv);
    benchmark::DoNotOptimize(AesCbcDecrypt(cipher.cdata(), cipher.size(), &out, key, iv));
  }
  SetBytes(state, in.size());
}

void BM_OpenSsl_Aes128Cbc_Decrypt(benchmark::State& state) {
  const auto in = Input(state.range(0));
  std::vector<uint8_t> cipher(in.size() + 16), out(in.size() + 16);
  // EvpCipher later reads the whole vector as ciphertext, so the padded output must fill it
  // exactly: 1024 + 16 = 1040. An input size that is not a multiple of 16 would leave unused bytes
  // at the end and break the decryption.
  EvpCipher(EVP_aes_128_cbc(), true, in, cipher, kIv);
  for (auto _ : state) {
    EvpCipher(EVP_aes_128_cbc(), false, cipher, out, kIv);
    benchmark::DoNotOptimize(out.data());
  }
  SetBytes(state, in.size());
}

void BM_Ours_Md5(benchmark::State& state) {
  const auto in = Input(state.range(0));
  std::string digest;
  for (auto _ : state) benchmark::DoNotOptimize(Md5Digest(in.data(), in.size(), &digest));
  SetBytes(state, in.size());
}

void BM_OpenSsl_Md5(benchmark::State& state) {
  const auto in = Input(state.range(0));
  unsigned char digest[16];
  unsigned int len = 0;
  // The one-shot call sets up, hashes and finishes in one go; an MD5 digest is 16 bytes, the size
  // of the array.
  for (auto _ : state) benchmark::DoNotOptimize(EVP_Digest(in.data(), in.size(), digest, &len, EVP_md5(), nullptr));
  SetBytes(state, in.size());
}

// Each benchmark is named "<operation>/ours" or "<operation>/peer" (OpenSSL),
// so the shared reporter pairs them and prints our time over OpenSSL's.
#define CRYPTO_BENCH(fn, name) BENCHMARK(fn)->Name(name)->Arg(1024)->Arg(1 << 20)
// Each registration runs at 1024 and 1,048,576 bytes. The part of the name before the slash must
// be spelled the same for both sides to be paired.
CRYPTO_BENCH(BM_Ours_Tea_Encrypt, "tea_encrypt/ours");
CRYPTO_BENCH(BM_Ours_Tea_Decrypt, "tea_decrypt/ours");
CRYPTO_BENCH(BM_Ours_Sm4Ecb_Encrypt, "sm4_ecb_encrypt/ours");
CRYPTO_BENCH(BM_OpenSsl_Sm4Ecb_Encrypt, "sm4_ecb_encrypt/peer");
CRYPTO_BENCH(BM_Ours_Sm4Gcm_Encrypt, "sm4_gcm_encrypt/ours");
CRYPTO_BENCH(BM_OpenSsl_Sm4Gcm_Encrypt, "sm4_gcm_encrypt/peer");
// Registered without a peer, so its throughput appears but there is nothing to divide by.
CRYPTO_BENCH(BM_Ours_Sm4Gcm_Decrypt, "sm4_gcm_decrypt/ours");
CRYPTO_BENCH(BM_Ours_Aes128Cbc_Encrypt, "aes128_cbc_encrypt/ours");
CRYPTO_BENCH(BM_OpenSsl_Aes128Cbc_Encrypt, "aes128_cbc_encrypt/peer");
CRYPTO_BENCH(BM_Ours_Aes128Cbc_Decrypt, "aes128_cbc_decrypt/ours");
CRYPTO_BENCH(BM_OpenSsl_Aes128Cbc_Decrypt, "aes128_cbc_decrypt/peer");
CRYPTO_BENCH(BM_Ours_Md5, "md5/ours");
CRYPTO_BENCH(BM_OpenSsl_Md5, "md5/peer");

}  // namespace

int main(int argc, char** argv) { return nerova::bench::RunWithRatios(argc, argv); }
