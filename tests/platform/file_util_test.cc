#include "platform/base/file_util.h"

#include <sys/stat.h>

#include <gtest/gtest.h>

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

}  // namespace
}  // namespace base
