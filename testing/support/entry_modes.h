// What a test needs to check that the library keeps its files private: every
// entry under a folder with its mode, and which of them are not private.
#ifndef NEROVA_TESTING_SUPPORT_ENTRY_MODES_H_
#define NEROVA_TESTING_SUPPORT_ENTRY_MODES_H_

#include <map>
#include <string>
#include <vector>

namespace nerova::testing {

// Every entry below |root| (|root| itself left out), by its path relative to
// |root|, with its st_mode. Symbolic links are listed, not followed.
std::map<std::string, unsigned> EntryModes(const std::string& root);

// The entries among |modes| whose permission bits are not the library's:
// 0600 for a regular file, 0700 for a folder; anything else is never
// private. Each as "<path> <octal mode>".
std::vector<std::string> EntriesNotPrivate(const std::map<std::string, unsigned>& modes);

}  // namespace nerova::testing

#endif  // NEROVA_TESTING_SUPPORT_ENTRY_MODES_H_
