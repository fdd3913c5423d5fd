/*
 * Builds one of four page ciphers from a checked type, key and settings, then applies it to
 * buffers. Key schedules and the XOR pad are prepared once in Create; Transform only reads them,
 * copying the IV to the stack on each call, so calls share no changing state. A failed Create
 * returns null and the half-built object frees its contexts.
 */
#include "core/storage/sqlite/page_cipher.h"

#include <cstring>

#include "core/storage/sqlite/sm4_page_transform.h"

namespace {
// Pages are 1024 bytes; larger transforms take the byte-wise path.
constexpr std::size_t kXorPadSize = 4096;
}  // namespace

std::unique_ptr<PageCipher> PageCipher::Create(uint32_t type, const std::string& key,
                                               const DatabaseCipherSettings& settings,
                                               std::string* error) {
  auto fail = [error](const char* why) {
    if (error) *error = why;
    return nullptr;
  };
  if (type < 1 || type > 4) return fail("unknown encryption type");
  if (key.empty()) return fail("empty database key");
  // Type 1 takes a key of one byte or more, since it repeats it; the others read exactly 16 bytes
  // through a bare pointer, so this check bounds those reads.
  if (type != 1 && key.size() < 16) return fail("database key shorter than 16 bytes");
  // Transform copies a fixed 8 or 16 IV bytes without looking at the length, so a wrong size must
  // stop here.
  if (type == 2 && settings.xtea_iv.size() != 8) return fail("XTEA IV is not 8 bytes");
  if (type == 4 && settings.aes_iv.size() != 16) return fail("AES IV is not 16 bytes");
  std::unique_ptr<PageCipher> cipher(new PageCipher(type, key));
  cipher->settings_ = settings;
  const auto* k = reinterpret_cast<const unsigned char*>(cipher->key_.data());
  if (type == 4) {
    if (mbedtls_aes_setkey_enc(&cipher->aes_enc_, k, 128) != 0 ||
        mbedtls_aes_setkey_dec(&cipher->aes_dec_, k, 128) != 0) {
      return fail("AES key schedule failed");
    }
    if (AesNiCbcAvailable()) cipher->aes_ni_ = std::make_unique<AesNiKeySchedule>(k);
  } else if (type == 1) {
    // Whole key copies are appended until the pad is full, then cut: a 5-byte key is added 820
    // times (4100 bytes) and trimmed to 4096. Pad byte i is key byte i mod 5, so both XOR paths in
    // Transform agree.
    cipher->xor_pad_.reserve(kXorPadSize);
    while (cipher->xor_pad_.size() < kXorPadSize) cipher->xor_pad_ += cipher->key_;
    cipher->xor_pad_.resize(kXorPadSize);
  } else if (type == 2) {
    mbedtls_xtea_setup(&cipher->xtea_, k);
  }
  return cipher;
}

// All contexts are initialised whatever the type, so the destructor can free them all even when
// Create fails early.
PageCipher::PageCipher(uint32_t type, std::string key) : type_(type), key_(std::move(key)) {
  mbedtls_aes_init(&aes_enc_);
  mbedtls_aes_init(&aes_dec_);
  mbedtls_xtea_init(&xtea_);
}

PageCipher::~PageCipher() {
  mbedtls_aes_free(&aes_enc_);
  mbedtls_aes_free(&aes_dec_);
  mbedtls_xtea_free(&xtea_);
}

int PageCipher::Transform(int mode, const uint8_t* in, std::size_t size, uint8_t* out) const {
  if (size % 8 != 0) return 2;
  switch (static_cast<PageCipherType>(type_)) {
    case PageCipherType::kXor: {
      if (size <= xor_pad_.size()) {
        const auto* pad = reinterpret_cast<const uint8_t*>(xor_pad_.data());
        for (std::size_t i = 0; i < size; ++i) out[i] = in[i] ^ pad[i];
        return 0;
      }
      const std::size_t n = key_.size();
      const auto* k = reinterpret_cast<const uint8_t*>(key_.data());
      for (std::size_t i = 0, j = 0; i < size; ++i) {
        out[i] = in[i] ^ k[j];
        if (++j == n) j = 0;
      }
      return 0;
    }
    case PageCipherType::kXtea: {
      unsigned char iv[8];
      // CBC overwrites the IV it is given, so it works on a copy; settings_ keeps the starting
      // value for the next unit.
      std::memcpy(iv, settings_.xtea_iv.data(), sizeof(iv));  // 8 bytes, checked at creation
      // mbedTLS takes a non-const context although CBC does not change it.
      mbedtls_xtea_crypt_cbc(const_cast<mbedtls_xtea_context*>(&xtea_),
                             mode == 1 ? MBEDTLS_XTEA_ENCRYPT : MBEDTLS_XTEA_DECRYPT, size, iv,
                             in, out);
      return 0;
    }
    case PageCipherType::kSm4:
      Sm4PageTransform(mode, reinterpret_cast<const uint8_t*>(key_.data()), in, size, out);
      return 0;
    case PageCipherType::kAes: {
      // The test above lets 24 bytes through, but AES needs whole 16-byte blocks.
      if (size % 16 != 0) return 2;
      unsigned char iv[16];
      std::memcpy(iv, settings_.aes_iv.data(), sizeof(iv));
      // CBC decryption of a page runs several blocks at once on the AES
      // instructions; mbedTLS handles one block per step.
      if (aes_ni_) {
        if (mode == 1) {
          aes_ni_->CbcEncrypt(iv, in, out, size / 16);
        } else {
          aes_ni_->CbcDecrypt(iv, in, out, size / 16);
        }
        return 0;
      }
      // CBC decryption needs the inverse key schedule, hence two contexts.
      mbedtls_aes_context* ctx = const_cast<mbedtls_aes_context*>(mode == 1 ? &aes_enc_ : &aes_dec_);
      mbedtls_aes_crypt_cbc(ctx, mode == 1 ? MBEDTLS_AES_ENCRYPT : MBEDTLS_AES_DECRYPT, size, iv,
                            in, out);
      return 0;
    }
    default:
      if (in != out) std::memmove(out, in, size);
      return 0;
  }
}
