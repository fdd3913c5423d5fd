// The default folders for data and logs. The phone keeps them in its app's
// data folder ("Documents") and caches folder ("Library/Caches"); on Linux
// these are the XDG base directories $XDG_DATA_HOME and $XDG_CACHE_HOME, with
// their defaults "<home>/.local/share" and "<home>/.cache" when a variable is
// unset, empty or not an absolute path. The home directory is $HOME (or the
// account's home from the password database when $HOME is unset) unless the
// app sets one with SetHomeDirectory. Every function may be called from any
// thread.
#ifndef NEROVA_PLATFORM_SYSTEM_APP_DIRECTORIES_H_
#define NEROVA_PLATFORM_SYSTEM_APP_DIRECTORIES_H_

#include <string>

namespace platform {

// Replaces the home directory for every later call; an empty text returns to
// $HOME. A trailing "/" is dropped.
void SetHomeDirectory(const std::string& home);

// The home directory in use, without a trailing "/"; empty when none is known.
std::string GetHomeDirectory();

// $XDG_DATA_HOME (default "<home>/.local/share") followed by
// "/com_ormel_nerova_data/".
std::string GetDataDirectory();

// $XDG_CACHE_HOME (default "<home>/.cache") followed by
// "/com_ormel_nerova_log/".
std::string GetLogDirectory();

}  // namespace platform

#endif  // NEROVA_PLATFORM_SYSTEM_APP_DIRECTORIES_H_
