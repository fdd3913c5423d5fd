/*
 * Creates a uniquely named folder and deletes it with its contents in the destructor, or, for an
 * object that is never destroyed, from a process exit handler that walks a shared, mutex-guarded
 * list of paths.
 */
#include "testing/support/temp_dir.h"

#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <vector>
#include <stdexcept>

namespace nerova::testing {

TempDir::TempDir() {
  const char* base = std::getenv("TMPDIR");
  // An empty TMPDIR counts as unset. mkdtemp overwrites the six X characters in place, so the
  // string must be writable.
  std::string tmpl = std::string(base && *base ? base : "/tmp") + "/nerova-test-XXXXXX";
  if (::mkdtemp(tmpl.data()) == nullptr) std::abort();
  path_ = tmpl;
}

TempDir::~TempDir() {
  std::error_code ec;
  std::filesystem::remove_all(path_, ec);
}

namespace {

std::mutex& ExitFoldersMutex() {
  // Never freed, so the exit handler can still lock it whatever the order of static destruction.
  static auto* mutex = new std::mutex();
  return *mutex;
}

std::vector<std::string>& ExitFolders() {
  static auto* folders = new std::vector<std::string>();
  return *folders;
}

void RemoveExitFolders() {
  std::lock_guard<std::mutex> lock(ExitFoldersMutex());
  for (const std::string& folder : ExitFolders()) {
    std::error_code ec;
    std::filesystem::remove_all(folder, ec);
  }
}

}  // namespace

void TempDir::RemoveAtExit() const {
  std::lock_guard<std::mutex> lock(ExitFoldersMutex());
  // Nothing leaves the list, so it is empty only before the first call and the handler is
  // registered once.
  if (ExitFolders().empty()) std::atexit(RemoveExitFolders);
  ExitFolders().push_back(path_);
}

bool TempDir::HoldsNameEndingWith(const std::string& suffix) const {
  std::error_code ec;
  for (const auto& entry : std::filesystem::directory_iterator(path_, ec)) {
    const std::string name = entry.path().filename().string();
    // The size check comes first because the unsigned subtraction would wrap for a name shorter
    // than the suffix.
    if (name.size() >= suffix.size() && name.compare(name.size() - suffix.size(), suffix.size(), suffix) == 0) {
      return true;
    }
  }
  return false;
}

}  // namespace nerova::testing
