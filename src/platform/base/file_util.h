// Whole-file helpers used across the library: read a file into memory, write
// one (optionally atomically, through a temporary file and a rename), and
// create folders. Safe on any thread; no state.
//
// What the library creates belongs to its user alone: files are created with
// mode 0600 and folders with 0700, whatever the process umask. What creates
// a file or a folder in the library goes through the functions here; the
// files SQLite adds beside a database take the mode of a database file made
// here.
#ifndef NEROVA_PLATFORM_BASE_FILE_UTIL_H_
#define NEROVA_PLATFORM_BASE_FILE_UTIL_H_

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace base {

inline constexpr unsigned kPrivateFileMode = 0600;
inline constexpr unsigned kPrivateDirectoryMode = 0700;

// Opens |path| with |flags| (the access mode plus any of O_APPEND, O_TRUNC,
// O_NOFOLLOW, O_EXCL), creating it when missing with mode 0600 exactly: a
// umask cannot widen it, and one that takes the user's own bits away does
// not stick to a file created here. An existing file is opened as it is and
// keeps its mode. The descriptor is close-on-exec. Returns -1 with errno set
// on failure.
int OpenPrivateFile(const std::string& path, int flags);

// Reads the whole file. Returns false (and leaves |contents| empty) when the
// file cannot be opened or read, or is larger than |max_size| bytes.
bool ReadFileToString(const std::string& path, std::string* contents,
                      std::size_t max_size = SIZE_MAX);

// Writes |data| to |path|, replacing what was there; a new file gets mode
// 0600. Returns false on any error; a partial file may remain.
bool WriteFile(const std::string& path, std::string_view data);

// Writes |data| to a temporary file beside |path| with |mode| permissions,
// syncs it and renames it over |path|, so a reader (or a crash) sees either
// the old file or the new one, never a mix. Returns false on any error and
// leaves the old file untouched.
bool WriteFileAtomically(const std::string& path, std::string_view data, unsigned mode = 0600);

// Creates |path| and every missing parent with mode 0700 (folders that
// already exist keep theirs). True when the folder exists afterwards.
bool CreateDirectory(const std::string& path);

bool PathExists(const std::string& path);
bool DirectoryExists(const std::string& path);

// Size of a regular file, or nothing when it does not exist.
std::optional<int64_t> GetFileSize(const std::string& path);

// Removes a file (not a folder). True when it is gone afterwards.
bool DeleteFile(const std::string& path);

}  // namespace base

#endif  // NEROVA_PLATFORM_BASE_FILE_UTIL_H_
