/*
 * Joins app ID, hex user ID and salt into one text and digests it.
 */
#include "core/storage/sqlite/database_key.h"

#include "core/foundation/crypto/md5.h"
#include "core/foundation/util/common_util.h"

std::string DeriveDatabaseKey(uint32_t app_id, const std::string& user_id, const std::string& salt) {
  // App 7 and user "ab" give "7_6162_" followed by the salt.
  std::string text = std::to_string(app_id) + "_" + CommonUtil::HexEncode(user_id.data(), user_id.size()) +
                     "_" + salt;
  std::string digest;
  if (!DigestWithoutLastByte(text.data(), static_cast<int>(text.size()), &digest, nullptr)) return std::string();
  return digest;
}
