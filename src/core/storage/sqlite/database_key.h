// The page-cipher key of a user's databases when the app gives none: the 16
// raw MD5 bytes of "<app ID>_<user ID as lower-case hex>_<salt>", digested
// without its last character (the digest routine's rule, which stored
// databases depend on). Thread-safe, no state.
#ifndef NEROVA_CORE_STORAGE_SQLITE_DATABASE_KEY_H_
#define NEROVA_CORE_STORAGE_SQLITE_DATABASE_KEY_H_

#include <cstdint>
#include <string>

// Empty on a digest failure.
std::string DeriveDatabaseKey(uint32_t app_id, const std::string& user_id, const std::string& salt);

#endif  // NEROVA_CORE_STORAGE_SQLITE_DATABASE_KEY_H_
