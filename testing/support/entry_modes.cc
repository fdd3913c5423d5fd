/*
 * Walks a folder tree into a map of path to st_mode, then filters such a map by exact permission
 * bits; the map is all the two steps share.
 */
#include "testing/support/entry_modes.h"

#include <sys/stat.h>

#include <cstdio>
#include <filesystem>

namespace nerova::testing {

std::map<std::string, unsigned> EntryModes(const std::string& root) {
  std::map<std::string, unsigned> modes;
  std::error_code ec;
  for (auto it = std::filesystem::recursive_directory_iterator(root, ec);
       !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
    struct stat st;
    const std::string path = it->path().string();
    // An entry gone since the walk listed it is passed over.
    if (::lstat(path.c_str(), &st) != 0) continue;
    modes[std::filesystem::relative(it->path(), root).string()] = st.st_mode;
  }
  return modes;
}

std::vector<std::string> EntriesNotPrivate(const std::map<std::string, unsigned>& modes) {
  std::vector<std::string> faults;
  for (const auto& [path, mode] : modes) {
    // The mask keeps setuid, setgid and sticky too: a folder at 02700 fails the test and prints as
    // 42700.
    const unsigned permissions = mode & 07777;
    const bool is_private = (S_ISREG(mode) && permissions == 0600) || (S_ISDIR(mode) && permissions == 0700);
    if (is_private) continue;
    char octal[16];
    std::snprintf(octal, sizeof(octal), "%o", mode);
    faults.push_back(path + " " + octal);
  }
  return faults;
}

}  // namespace nerova::testing
