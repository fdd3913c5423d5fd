/*
 * Enciphers and deciphers strings with single DES, each 8-byte block on its own with no chaining,
 * so equal blocks give equal output. Both directions empty the output first, then check the key
 * size, set up an mbedTLS context and walk the blocks.
 */
#include "core/foundation/crypto/des_ecb.h"

#include <mbedtls/des.h>

#include <cstdint>

namespace {

constexpr size_t kDesBlock = 8;

class DesContext {
 public:
  DesContext() { mbedtls_des_init(&ctx_); }
  ~DesContext() { mbedtls_des_free(&ctx_); }
  DesContext(const DesContext&) = delete;
  DesContext& operator=(const DesContext&) = delete;
  mbedtls_des_context* get() { return &ctx_; }

 private:
  mbedtls_des_context ctx_;
};

unsigned char* Bytes(std::string& s) { return reinterpret_cast<unsigned char*>(s.data()); }

}  // namespace

bool DesEcbEncrypt(std::string_view data, std::string* out, std::string_view key) {
  if (out == nullptr) return false;
  // Happens before |data| is read, so |data| must not be a view of *out.
  out->clear();
  if (key.size() != kDesBlock) return false;
  // 5 bytes get 3 of fill; 8 bytes get a full 8, so the last byte is a count in every case.
  const size_t pad = kDesBlock - data.size() % kDesBlock;
  std::string padded(data);
  padded.append(pad, static_cast<char>(pad));

  DesContext ctx;
  mbedtls_des_setkey_enc(ctx.get(), reinterpret_cast<const unsigned char*>(key.data()));
  out->resize(padded.size());
  for (size_t i = 0; i < padded.size(); i += kDesBlock) {
    mbedtls_des_crypt_ecb(ctx.get(), Bytes(padded) + i, Bytes(*out) + i);
  }
  return true;
}

bool DesEcbDecrypt(std::string_view data, std::string* out, std::string_view key) {
  if (out == nullptr) return false;
  out->clear();
  if (key.size() != kDesBlock || data.size() % kDesBlock != 0) return false;

  DesContext ctx;
  mbedtls_des_setkey_dec(ctx.get(), reinterpret_cast<const unsigned char*>(key.data()));
  out->resize(data.size());
  for (size_t i = 0; i < data.size(); i += kDesBlock) {
    mbedtls_des_crypt_ecb(ctx.get(), reinterpret_cast<const unsigned char*>(data.data()) + i, Bytes(*out) + i);
  }
  // Empty input succeeds with empty output, and back() needs at least one byte.
  if (!out->empty()) {
    // Only the last byte is looked at. With 16 bytes out, a 5 leaves 11, while a 20 exceeds the
    // length and leaves all 16.
    const int p = static_cast<int8_t>(out->back());
    if (p >= 0 && static_cast<size_t>(p) <= out->size()) out->resize(out->size() - p);
  }
  return true;
}
