/*
 * Reads the salt and both vectors from the KeySettings singleton in one call.
 */
#include "core/storage/sqlite/database_cipher_settings.h"

#include "core/foundation/crypto/key_settings.h"

DatabaseCipherSettings DatabaseCipherSettings::FromKeySettings() {
  KeySettings& keys = KeySettings::GetInstance();
  // Filled by position: the order must follow the struct's fields.
  return {keys.Get(KeyId::kDatabaseKeySalt), keys.Get(KeyId::kDatabasePageXteaIv), keys.Get(KeyId::kDatabasePageAesIv)};
}
