// The logger and the file helpers keep what they create to the user: files
// 0600 and folders 0700, under the common umask 022 that would otherwise let
// every local user read them.
#include <ctime>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/foundation/buffer/nq_copy_on_write_buffer.h"
#include "core/foundation/log/logger.h"
#include "core/foundation/util/common_util.h"
#include "testing/support/entry_modes.h"
#include "testing/support/scoped_umask.h"
#include "testing/support/temp_dir.h"

namespace {

// Each creator works in a temporary folder of its own, whose entries are then checked twice: the
// reported paths must be among them, and none may be open to others. Without the first check, a
// creator that wrote elsewhere would pass.
TEST(FoundationFileModesTest, CreatedFilesAndFoldersArePrivate) {
  struct Creator {
    const char* name;
    // Makes its files under |root|; returns the paths it made, or nothing
    // when it failed.
    std::function<std::vector<std::string>(const std::string& root)> create;
  };
  const Creator creators[] = {
      {"logger: log folders, daily log file, buffer cache and upload zip",
       [](const std::string& root) -> std::vector<std::string> {
         Logger logger;
         logger.SetConsoleLogEnabled(false);
         logger.SetLogDir(root + "/Library/Caches/logs");
         logger.FlushAppender();
         const std::string daily = logger.appender_for_testing()->CurrentLogFilePath();
         const std::string cache = logger.appender_for_testing()->CacheFilePath();
         std::set<std::string> files;
         logger.ListLogFiles(&files);
         std::string zip;
         const bool zipped = logger.ZipLogFiles(files, 7, time(nullptr), time(nullptr) - 60, &zip);
         logger.CloseAppender();
         // An empty result signals failure to the loop below, which asserts on it.
         if (files.empty() || !zipped) return {};
         return {root + "/Library", root + "/Library/Caches/logs", daily, cache, zip};
       }},
      {"CommonUtil folders and saved buffers",
       [](const std::string& root) -> std::vector<std::string> {
         // The closing slash lets the file name be appended directly; the loop strips it again
         // before the lookup.
         const std::string folder = root + "/Documents/data/";
         im::basic::NQCopyOnWriteBuffer buffer(16);
         if (!CommonUtil::CreateDirectory(folder) ||
             !CommonUtil::SaveBufferToFile(folder + "saved", buffer)) {
           return {};
         }
         return {root + "/Documents", folder, folder + "saved"};
       }},
  };
  for (const Creator& creator : creators) {
    SCOPED_TRACE(creator.name);
    nerova::testing::TempDir dir;
    std::vector<std::string> made;
    {
      // Under 022 a file requested as 0666 ends up 0644 and a folder requested as 0777 ends up
      // 0755, so relying on default modes would show. The inner braces limit the mask to the
      // creation step.
      nerova::testing::ScopedUmask umask(022);
      made = creator.create(dir.path());
    }
    // ASSERT leaves the test here, so creators after a failed one do not run.
    ASSERT_FALSE(made.empty());
    const auto modes = nerova::testing::EntryModes(dir.path());
    for (const std::string& path : made) {
      // The extra 1 skips the slash after the root: root + "/Documents/data/" becomes
      // "Documents/data/", then "Documents/data".
      std::string relative = path.substr(dir.path().size() + 1);
      if (!relative.empty() && relative.back() == '/') relative.pop_back();
      EXPECT_EQ(modes.count(relative), 1u) << relative;
    }
    // This looks at the whole listing, so entries the creator did not report count too.
    EXPECT_EQ(nerova::testing::EntriesNotPrivate(modes), std::vector<std::string>());
  }
}

}  // namespace
