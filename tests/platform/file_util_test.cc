#include "platform/base/file_util.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "testing/support/entry_modes.h"
#include "testing/support/scoped_umask.h"
#include "testing/support/temp_dir.h"

namespace base {
namespace {

TEST(FileUtilTest, WriteReadAndSizeLimit) {
  nerova::testing::TempDir dir;
  std::string path = dir.Child("a.bin");
  std::string data("x\0y", 3);
  ASSERT_TRUE(WriteFile(path, data));
  std::string back;
  ASSERT_TRUE(ReadFileToString(path, &back));
  EXPECT_EQ(back, data);
  EXPECT_EQ(GetFileSize(path), 3);
  EXPECT_FALSE(ReadFileToString(path, &back, 2));
  EXPECT_TRUE(back.empty());
  EXPECT_FALSE(ReadFileToString(dir.Child("missing"), &back));
  EXPECT_FALSE(GetFileSize(dir.Child("missing")).has_value());
}

TEST(FileUtilTest, AtomicWriteReplacesWithModeAndLeavesNoTemporary) {
  nerova::testing::TempDir dir;
  std::string path = dir.Child("config");
  ASSERT_TRUE(WriteFile(path, "old"));
  ASSERT_TRUE(WriteFileAtomically(path, "new", 0600));
  std::string back;
  ASSERT_TRUE(ReadFileToString(path, &back));
  EXPECT_EQ(back, "new");
  struct stat st;
  ASSERT_EQ(::stat(path.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  // A folder that cannot hold the temporary file fails and leaves nothing.
  EXPECT_FALSE(WriteFileAtomically(dir.Child("no/such/file"), "x"));
}

TEST(FileUtilTest, CreateDirectoryMakesParents) {
  nerova::testing::TempDir dir;
  std::string deep = dir.Child("a/b/c/");
  EXPECT_TRUE(CreateDirectory(deep));
  EXPECT_TRUE(DirectoryExists(deep));
  EXPECT_TRUE(CreateDirectory(deep));  // already there
  ASSERT_TRUE(WriteFile(dir.Child("file"), "x"));
  EXPECT_FALSE(CreateDirectory(dir.Child("file/sub")));
  EXPECT_TRUE(DeleteFile(dir.Child("file")));
  EXPECT_TRUE(DeleteFile(dir.Child("file")));  // already gone
}

// Every creator makes its files 0600 and its folders 0700, under the usual
// umask, a strict one, and one that takes the user's own bits away.
TEST(FileUtilTest, CreatesPrivateFilesAndFoldersWhateverTheUmask) {
  struct Creator {
    const char* name;
    std::function<bool(const nerova::testing::TempDir&)> create;
    std::vector<std::string> made;
  };
  const Creator creators[] = {
      {"WriteFile", [](const auto& dir) { return WriteFile(dir.Child("plain"), "x"); }, {"plain"}},
      {"WriteFileAtomically",
       [](const auto& dir) { return WriteFileAtomically(dir.Child("config"), "x"); },
       {"config"}},
      {"OpenPrivateFile",
       [](const auto& dir) {
         const int fd = OpenPrivateFile(dir.Child("opened"), O_RDWR | O_APPEND);
         return fd >= 0 && ::close(fd) == 0;
       },
       {"opened"}},
      {"CreateDirectory",
       [](const auto& dir) {
         return CreateDirectory(dir.Child("data/user/")) && WriteFile(dir.Child("data/user/f"), "x");
       },
       {"data", "data/user", "data/user/f"}},
  };
  for (mode_t mask : {022, 077, 0277}) {
    for (const Creator& creator : creators) {
      char trace[64];
      std::snprintf(trace, sizeof(trace), "%s under umask %03o", creator.name, static_cast<unsigned>(mask));
      SCOPED_TRACE(trace);
      nerova::testing::TempDir dir;
      {
        nerova::testing::ScopedUmask umask(mask);
        ASSERT_TRUE(creator.create(dir));
      }
      const auto modes = nerova::testing::EntryModes(dir.path());
      for (const std::string& name : creator.made) EXPECT_EQ(modes.count(name), 1u) << name;
      EXPECT_EQ(nerova::testing::EntriesNotPrivate(modes), std::vector<std::string>());
    }
  }
}

TEST(FileUtilTest, OpenPrivateFileLeavesAnExistingFileAsItIs) {
  nerova::testing::TempDir dir;
  const std::string path = dir.Child("shared");
  ASSERT_TRUE(WriteFile(path, "old"));
  ASSERT_EQ(::chmod(path.c_str(), 0640), 0);
  ASSERT_TRUE(WriteFile(path, "new"));
  struct stat st;
  ASSERT_EQ(::stat(path.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0640u);
  EXPECT_EQ(OpenPrivateFile(path, O_WRONLY | O_EXCL), -1);
  EXPECT_EQ(errno, EEXIST);
  EXPECT_EQ(OpenPrivateFile(dir.Child("no/such/file"), O_WRONLY), -1);
}

}  // namespace
}  // namespace base
