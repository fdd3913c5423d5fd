#include "core/storage/sqlite/database_cipher_settings.h"

DatabaseCipherSettings& DatabaseCipherSettings::Current() {
  static DatabaseCipherSettings settings;
  return settings;
}
