// A folder under the system's temporary folder that lives as long as the
// object; tests put their real files (databases, logs, configuration) there.
#ifndef NEROVA_TESTING_SUPPORT_TEMP_DIR_H_
#define NEROVA_TESTING_SUPPORT_TEMP_DIR_H_

#include <string>

namespace nerova::testing {

class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::string& path() const { return path_; }
  // |name| joined under the folder.
  std::string Child(const std::string& name) const { return path_ + "/" + name; }
  // True when an entry directly in the folder has a name ending in |suffix|.
  bool HoldsNameEndingWith(const std::string& suffix) const;
  // For a folder owned by a fixture that is never freed (it must outlive
  // threads that run until the process ends): removes the folder when the
  // process exits normally.
  void RemoveAtExit() const;

 private:
  std::string path_;
};

}  // namespace nerova::testing

#endif  // NEROVA_TESTING_SUPPORT_TEMP_DIR_H_
