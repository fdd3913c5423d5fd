// DatabaseKeyCheck: the key check value of an enciphered database, kept in a
// small side file "<database>-keycheck" (mode 0600) written when the store is
// first opened with its key. When the database no longer reads, it tells a
// wrong key or cipher type (the check differs: the file must stay) from a
// damaged file (the check matches: the key is the one the store was made
// with, so the file itself is broken).
//
// Layout: "NKC1" | salt (16 random bytes) | HMAC-SHA-256 under the key of
// salt | cipher type (32-bit big-endian), 52 bytes. It tells no more about
// the key than the enciphered pages already do.
//
// Stateless; used by SqliteStore on the database thread. Keys are never
// logged.
#ifndef NEROVA_CORE_STORAGE_SQLITE_DATABASE_KEY_CHECK_H_
#define NEROVA_CORE_STORAGE_SQLITE_DATABASE_KEY_CHECK_H_

#include <cstdint>
#include <string>
#include <string_view>

class DatabaseKeyCheck {
 public:
  enum class Verdict {
    kNone,     // no side file, or one that is not of this layout
    kMatches,  // the store was made with this key and type
    kDiffers,  // the store was made with another key or type
  };

  static constexpr char kSuffix[] = "-keycheck";

  DatabaseKeyCheck() = delete;

  static std::string PathFor(const std::string& db_path) { return db_path + kSuffix; }
  // Compares |type| and |key| with the side file of |db_path|.
  static Verdict Check(const std::string& db_path, uint32_t type, std::string_view key);
  // Writes the side file of |db_path| for |type| and |key| (atomically, mode
  // 0600). False when no salt could be had or the write failed.
  static bool Write(const std::string& db_path, uint32_t type, std::string_view key);
};

#endif  // NEROVA_CORE_STORAGE_SQLITE_DATABASE_KEY_CHECK_H_
