// Whole-file helpers used across the library: read a file into memory, write
// one (optionally atomically, through a temporary file and a rename), and
// create folders. Safe on any thread; no state.
#ifndef NEROVA_PLATFORM_BASE_FILE_UTIL_H_
#define NEROVA_PLATFORM_BASE_FILE_UTIL_H_

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace base {

// Reads the whole file. Returns false (and leaves |contents| empty) when the
// file cannot be opened or read, or is larger than |max_size| bytes.
bool ReadFileToString(const std::string& path, std::string* contents,
                      std::size_t max_size = SIZE_MAX);

// Writes |data| to |path|, replacing what was there. Returns false on any
// error; a partial file may remain.
bool WriteFile(const std::string& path, std::string_view data);

// Writes |data| to a temporary file beside |path| with |mode| permissions,
// syncs it and renames it over |path|, so a reader (or a crash) sees either
// the old file or the new one, never a mix. Returns false on any error and
// leaves the old file untouched.
bool WriteFileAtomically(const std::string& path, std::string_view data, unsigned mode = 0600);

// Creates |path| and every missing parent (mode 0755). True when the folder
// exists afterwards.
bool CreateDirectory(const std::string& path);

bool PathExists(const std::string& path);
bool DirectoryExists(const std::string& path);

// Size of a regular file, or nothing when it does not exist.
std::optional<int64_t> GetFileSize(const std::string& path);

// Removes a file (not a folder). True when it is gone afterwards.
bool DeleteFile(const std::string& path);

}  // namespace base

#endif  // NEROVA_PLATFORM_BASE_FILE_UTIL_H_
