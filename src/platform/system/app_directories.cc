#include "platform/system/app_directories.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <mutex>
#include <optional>
#include <vector>

namespace platform {
namespace {

std::mutex& HomeMutex() {
  static std::mutex mutex;
  return mutex;
}

// Set by SetHomeDirectory; empty optional means $HOME. Guarded by HomeMutex().
std::optional<std::string>& HomeOverride() {
  static std::optional<std::string>* const home = new std::optional<std::string>();
  return *home;
}

std::string WithoutTrailingSlash(std::string path) {
  while (!path.empty() && path.back() == '/') path.pop_back();
  return path;
}

std::string HomeFromPasswordDatabase() {
  long size = sysconf(_SC_GETPW_R_SIZE_MAX);
  std::vector<char> buffer(size > 0 ? static_cast<std::size_t>(size) : 16384);
  passwd entry{};
  passwd* found = nullptr;
  if (getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &found) != 0 || found == nullptr ||
      found->pw_dir == nullptr) {
    return std::string();
  }
  return found->pw_dir;
}

// An XDG base directory without a trailing "/": |value| (the variable's value,
// null when unset) when it is an absolute path, else |home| followed by
// |default_below_home|. The base directory rules ask to ignore a relative
// value.
std::string XdgBaseDirectory(const char* value, const std::string& home, const char* default_below_home) {
  if (value != nullptr && value[0] == '/') return WithoutTrailingSlash(value);
  return home + default_below_home;
}

}  // namespace

void SetHomeDirectory(const std::string& home) {
  std::lock_guard<std::mutex> lock(HomeMutex());
  if (home.empty()) {
    HomeOverride().reset();
  } else {
    HomeOverride() = WithoutTrailingSlash(home);  // "/" becomes "", the root
  }
}

std::string GetHomeDirectory() {
  {
    std::lock_guard<std::mutex> lock(HomeMutex());
    if (HomeOverride().has_value()) return *HomeOverride();
  }
  // getenv is read without a lock: the library never changes the environment.
  const char* env = std::getenv("HOME");
  if (env != nullptr && env[0] != '\0') return WithoutTrailingSlash(env);
  return WithoutTrailingSlash(HomeFromPasswordDatabase());
}

std::string GetDataDirectory() {
  return XdgBaseDirectory(std::getenv("XDG_DATA_HOME"), GetHomeDirectory(), "/.local/share") +
         "/com_ormel_nerova_data/";
}

std::string GetLogDirectory() {
  return XdgBaseDirectory(std::getenv("XDG_CACHE_HOME"), GetHomeDirectory(), "/.cache") + "/com_ormel_nerova_log/";
}

}  // namespace platform
