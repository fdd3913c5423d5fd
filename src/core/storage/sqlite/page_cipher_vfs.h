// A SQLite VFS that enciphers the files of one keyed database on their way to
// the disk and deciphers them on the way back, layered over the default VFS
// ("unix"). Each instance registers under a name of its own; a connection
// chooses it with sqlite3_open_v2(path, ..., name). What goes through it:
//   - the database file: every 1024-byte unit, the file header included, so
//     the file has no readable SQLite header;
//   - its write-ahead log: the 32-byte log header and the 24-byte frame
//     headers (page number, commit size, salts and checksums, which SQLite
//     needs to find and check frames) stay as they are; every frame's page
//     is enciphered;
//   - its rollback journal: every page image (the record header, checksum and
//     journal header stay as they are);
//   - temporary files (sorters, statement journals, VACUUM's copy): enciphered
//     by offset with a random key of their own, as they never outlive the
//     connection.
// Memory mapping is refused (xFetch hands out no pages), so every page passes
// through the cipher.
// Owned by the store whose connection uses it; destroy it only after that
// connection is closed. The VFS itself is thread-safe (each file handle is
// used by one connection at a time, as SQLite guarantees).
#ifndef NEROVA_CORE_STORAGE_SQLITE_PAGE_CIPHER_VFS_H_
#define NEROVA_CORE_STORAGE_SQLITE_PAGE_CIPHER_VFS_H_

#include <sqlite3.h>

#include <memory>
#include <string>

#include "core/storage/sqlite/page_cipher.h"

class PageCipherVfs {
 public:
  // Registers the VFS; returns null when there is no default VFS or the
  // registration fails.
  static std::unique_ptr<PageCipherVfs> Create(std::unique_ptr<PageCipher> cipher);
  ~PageCipherVfs();
  PageCipherVfs(const PageCipherVfs&) = delete;
  PageCipherVfs& operator=(const PageCipherVfs&) = delete;

  // The registered name to pass to sqlite3_open_v2.
  const char* name() const { return name_.c_str(); }
  const PageCipher& cipher() const { return *cipher_; }

  // What every VFS and file call reaches through the VFS's pAppData.
  struct Context {
    sqlite3_vfs* base;
    const PageCipher* cipher;
  };

 private:
  PageCipherVfs(std::unique_ptr<PageCipher> cipher, sqlite3_vfs* base, std::string name);

  const std::unique_ptr<PageCipher> cipher_;
  sqlite3_vfs* const base_;
  const std::string name_;
  Context context_;
  sqlite3_vfs vfs_;
};

#endif  // NEROVA_CORE_STORAGE_SQLITE_PAGE_CIPHER_VFS_H_
