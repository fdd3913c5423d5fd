// The default folders for data and logs, laid out as on the phone under a home
// directory. The home directory is $HOME (or the account's home from the
// password database when $HOME is unset) unless the app sets one with
// SetHomeDirectory. Every function may be called from any thread.
#ifndef NEROVA_PLATFORM_SYSTEM_APP_DIRECTORIES_H_
#define NEROVA_PLATFORM_SYSTEM_APP_DIRECTORIES_H_

#include <string>

namespace platform {

// Replaces the home directory for every later call; an empty text returns to
// $HOME. A trailing "/" is dropped.
void SetHomeDirectory(const std::string& home);

// The home directory in use, without a trailing "/"; empty when none is known.
std::string GetHomeDirectory();

// Home followed by "/Documents/com_ormel_nerova_data/".
std::string GetDataDirectory();

// Home followed by "/Library/Caches/com_ormel_nerova_log/".
std::string GetLogDirectory();

}  // namespace platform

#endif  // NEROVA_PLATFORM_SYSTEM_APP_DIRECTORIES_H_
