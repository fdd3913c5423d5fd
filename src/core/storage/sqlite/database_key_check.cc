/*
 * Keeps a small record from which a key can be tested without opening the database. Write draws a
 * fresh salt and stores the magic, the salt and a MAC made with the key; Check reads the salt
 * back, computes the MAC again and compares. Both go through Mac, so a change to its input makes
 * existing records report kDiffers.
 */
#include "core/storage/sqlite/database_key_check.h"

#include <mbedtls/md.h>

#include "core/foundation/crypto/random_bytes.h"
#include "platform/base/file_util.h"

namespace {

constexpr std::string_view kMagic = "NKC1";
constexpr size_t kSaltLength = 16;
constexpr size_t kMacLength = 32;
// 4 + 16 + 32 = 52 bytes, with no separators; Check cuts the parts out by these offsets.
constexpr size_t kFileLength = kMagic.size() + kSaltLength + kMacLength;

// HMAC-SHA-256 under |key| of salt | type; empty on failure.
std::string Mac(std::string_view key, std::string_view salt, uint32_t type) {
  std::string input(salt);
  // Appends the type with its highest byte first, so the bytes do not depend on the platform: type
  // 2 adds 00 00 00 02.
  for (int shift = 24; shift >= 0; shift -= 8) input.push_back(static_cast<char>((type >> shift) & 0xFF));
  std::string mac(kMacLength, '\0');
  const mbedtls_md_info_t* sha256 = mbedtls_md_info_from_type(MBEDTLS_MD_SHA256);
  if (sha256 == nullptr ||
      mbedtls_md_hmac(sha256, reinterpret_cast<const unsigned char*>(key.data()), key.size(),
                      reinterpret_cast<const unsigned char*>(input.data()), input.size(),
                      reinterpret_cast<unsigned char*>(mac.data())) != 0) {
    return std::string();
  }
  return mac;
}

// Compares in time that does not depend on where the bytes differ.
bool SameBytes(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  unsigned char diff = 0;
  for (size_t i = 0; i < a.size(); ++i) diff |= static_cast<unsigned char>(a[i] ^ b[i]);
  return diff == 0;
}

}  // namespace

DatabaseKeyCheck::Verdict DatabaseKeyCheck::Check(const std::string& db_path, uint32_t type,
                                                  std::string_view key) {
  std::string contents;
  if (!base::ReadFileToString(PathFor(db_path), &contents, kFileLength) || contents.size() != kFileLength ||
      std::string_view(contents).substr(0, kMagic.size()) != kMagic) {
    return Verdict::kNone;
  }
  const std::string_view salt = std::string_view(contents).substr(kMagic.size(), kSaltLength);
  const std::string mac = Mac(key, salt, type);
  // A failed computation says nothing about the key, so it must not count as kDiffers.
  if (mac.empty()) return Verdict::kNone;
  const std::string_view stored = std::string_view(contents).substr(kMagic.size() + kSaltLength);
  return SameBytes(stored, mac) ? Verdict::kMatches : Verdict::kDiffers;
}

bool DatabaseKeyCheck::Write(const std::string& db_path, uint32_t type, std::string_view key) {
  std::string salt(kSaltLength, '\0');
  // Without random bytes nothing is written, and an earlier record stays in place.
  if (!FillRandomBytes(reinterpret_cast<uint8_t*>(salt.data()), salt.size())) return false;
  const std::string mac = Mac(key, salt, type);
  if (mac.empty()) return false;
  return base::WriteFileAtomically(PathFor(db_path), std::string(kMagic) + salt + mac, 0600);
}
