/*
 * Keeps one current value per KeyId in an array behind a mutex, filled at construction from a
 * compile-time table of built-in values and log names. The numeric value of the id is the index
 * into both the table and the array, which is why the table's size and order are checked when
 * compiling. Set and the resets change only the array, so Default gives the built-in value even
 * after a setting has been replaced.
 */
#include "core/foundation/crypto/key_settings.h"

#include <utility>

namespace {

struct DefaultRow {
  KeyId id;
  std::string_view name;
  // Binary rows pass an explicit length, because a view made from the literal alone would end at
  // its first zero byte.
  std::string_view value;
};

// The built-in values. Binary values are written as escaped bytes so that
// they are used raw, without a decoding step that could fail.
constexpr DefaultRow kDefaults[] = {
    {KeyId::kPacketFixedTeaKey, "packet_fixed_tea_key",
     std::string_view("\xec\x28\x56\x37\xea\xe7\xbb\xde\x84\x8c\x01\x2f\xe4\xbd\xb1\xed", 16)},
    {KeyId::kPacketSm4GcmIv, "packet_sm4_gcm_iv",
     std::string_view("\x28\xe1\x52\xed\xf6\x3b\x00\xbf\x20\x67\xed\xfd\x1f\x1b\x37\xdd", 16)},
    {KeyId::kPacketSm4GcmAad, "packet_sm4_gcm_aad",
     std::string_view("\x08\x05\x66\x06\x7f\x26\xa3\xeb\x93\xc9\xf6\x31\xce\xce\x88\xc7", 16)},
    {KeyId::kPacketAesIv, "packet_aes_iv",
     std::string_view("\xf0\x21\xb0\x19\x71\x6d\xf8\x12\xdc\xd2\x87\x56\x47\x7a\x50\x1b", 16)},
    {KeyId::kHttpDnsKey, "http_dns_key", "PDeNkfuK"},
    {KeyId::kServerPublicKey, "server_public_key",
     "04506700b5aff88d44fb77fe8c7f9c31cda1cafa841b4b05ba4759dd815601b9d69f7d473206c50aa5fef4515a4d10109f"},
    {KeyId::kDatabaseKeySalt, "database_key_salt", "6F1C2A9E-3B7D-4C52-9A0E-D81B5F47C3A6"},
    {KeyId::kDatabasePageXteaIv, "database_page_xtea_iv", std::string_view("\x3a\x91\x5c\xe2\x07\xb4\x6d\xf8", 8)},
    {KeyId::kDatabasePageAesIv, "database_page_aes_iv",
     std::string_view("\xc4\x1e\x77\x2b\x98\x0d\xe5\x63\x4f\xa0\x3c\xd9\x16\x8b\x52\xef", 16)},
    {KeyId::kLoginTicketKeySalt, "login_ticket_key_salt", "9D4B7E21-6A3C-4F08-B15E-C2A87D90F36B"},
    {KeyId::kSensitiveWordCacheIv, "sensitive_word_cache_iv",
     std::string_view("\xf0\x21\xb0\x19\x71\x6d\xf8\x12\xdc\xd2\x87\x56\x47\x7a\x50\x1b", 16)},
};

// The array size comes from the rows, so a KeyId added without a row stops the build here.
static_assert(std::size(kDefaults) == static_cast<size_t>(KeyId::kCount), "one default per setting");

// Lookups go by position and do not compare the id, so two swapped rows would give each setting
// the other's value and name.
constexpr bool RowsInOrder() {
  for (size_t i = 0; i < std::size(kDefaults); ++i) {
    if (static_cast<size_t>(kDefaults[i].id) != i) return false;
  }
  return true;
}
static_assert(RowsInOrder(), "default rows follow the KeyId order");

// An id outside the table, kCount or a negative one (which becomes a huge size_t), maps to row 0,
// which keeps the array accesses in bounds.
size_t Index(KeyId id) {
  auto i = static_cast<size_t>(id);
  return i < std::size(kDefaults) ? i : 0;
}

}  // namespace

KeySettings& KeySettings::GetInstance() {
  static KeySettings* instance = new KeySettings();  // never destroyed: used until exit
  return *instance;
}

KeySettings::KeySettings() { ResetAll(); }

std::string KeySettings::Get(KeyId id) const {
  std::lock_guard<std::mutex> lock(mutex_);
  return values_[Index(id)];
}

void KeySettings::Set(KeyId id, std::string value) {
  std::lock_guard<std::mutex> lock(mutex_);
  values_[Index(id)] = std::move(value);
}

// Takes no lock itself: Set locks the mutex, which is not recursive, so holding it here would
// deadlock.
void KeySettings::Reset(KeyId id) { Set(id, std::string(Default(id))); }

void KeySettings::ResetAll() {
  // Held across the whole loop, so no Get or Set of another thread runs between two of the values.
  std::lock_guard<std::mutex> lock(mutex_);
  for (size_t i = 0; i < kSize; ++i) values_[i] = std::string(kDefaults[i].value);
}

// The view points into a string literal, so it needs no lock and stays valid until the process
// ends.
std::string_view KeySettings::Default(KeyId id) { return kDefaults[Index(id)].value; }

std::string_view KeySettings::Name(KeyId id) { return kDefaults[Index(id)].name; }
