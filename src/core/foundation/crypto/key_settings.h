// KeySettings: the one place that holds every built-in key, IV, additional-
// data constant and salt of the library. Each value starts at its built-in
// default and can be replaced at run time (an app that talks to its own
// servers, or a test that plays them, sets its own values); nothing else in
// the library spells such a constant out.
//
// Process-wide; every getter and setter is safe on any thread. Values are
// byte strings (binary keys are held raw, not as hex).
//
// To add a setting: add a KeyId before kCount and its default row in
// key_settings.cc.
#ifndef NEROVA_CORE_FOUNDATION_CRYPTO_KEY_SETTINGS_H_
#define NEROVA_CORE_FOUNDATION_CRYPTO_KEY_SETTINGS_H_

#include <array>
#include <cstddef>
#include <mutex>
#include <string>
#include <string_view>

enum class KeyId : int {
  // 16-byte TEA key of packets of encrypt type 2 ("TEA(empty key)").
  kPacketFixedTeaKey,
  // 16-byte IV and 16-byte additional data of SM4-GCM packets (type 5).
  kPacketSm4GcmIv,
  kPacketSm4GcmAad,
  // 16-byte IV of AES-128-CBC packets (type 6).
  kPacketAesIv,
  // 8-byte DES key that enciphers HTTP-DNS queries and answers.
  kHttpDnsKey,
  // The server's public key for the login key agreement: an uncompressed
  // secp192k1 point as 98 hexadecimal characters.
  kServerPublicKey,
  // The salt of the database key derived when the app configures none: a
  // 36-character GUID-form text.
  kDatabaseKeySalt,
  // Fixed IVs of the database page ciphers: 8 bytes for XTEA-CBC (type 2),
  // 16 bytes for AES-128-CBC (type 4), restarted for every page.
  kDatabasePageXteaIv,
  kDatabasePageAesIv,
  // The salt under which the keys that seal login tickets at rest are
  // derived from the app's database key or the installation key.
  kLoginTicketKeySalt,
  // 16-byte IV of the AES-128-CBC cipher of the sensitive-word cache file
  // (by default the same bytes as kPacketAesIv).
  kSensitiveWordCacheIv,
  kCount,
};

class KeySettings {
 public:
  static KeySettings& GetInstance();

  KeySettings();
  KeySettings(const KeySettings&) = delete;
  KeySettings& operator=(const KeySettings&) = delete;

  // The current value (a copy, so it stays valid whatever happens next).
  std::string Get(KeyId id) const;
  // Replaces the value for every later Get.
  void Set(KeyId id, std::string value);
  // Back to the built-in default: one setting, or all of them.
  void Reset(KeyId id);
  void ResetAll();

  // The built-in default of a setting.
  static std::string_view Default(KeyId id);
  // The name of a setting for logs ("packet_aes_iv"); never its value.
  static std::string_view Name(KeyId id);

 private:
  static constexpr size_t kSize = static_cast<size_t>(KeyId::kCount);

  mutable std::mutex mutex_;
  std::array<std::string, kSize> values_;  // guarded by mutex_
};

#endif  // NEROVA_CORE_FOUNDATION_CRYPTO_KEY_SETTINGS_H_
