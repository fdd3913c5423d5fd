#include "core/storage/sqlite/database_key.h"

#include <mbedtls/md5.h>

#include "core/foundation/util/common_util.h"

std::string DeriveDatabaseKey(uint32_t app_id, const std::string& user_id, const std::string& salt) {
  std::string text = std::to_string(app_id) + "_" + CommonUtil::HexEncode(user_id.data(), user_id.size()) +
                     "_" + salt;
  unsigned char digest[16];
  if (mbedtls_md5_ret(reinterpret_cast<const unsigned char*>(text.data()), text.size() - 1, digest) != 0) {
    return std::string();
  }
  return std::string(reinterpret_cast<const char*>(digest), sizeof(digest));
}
