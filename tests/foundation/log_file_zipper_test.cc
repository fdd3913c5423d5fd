/*
 * Packs log files into a zip, reads the archive back through minizip's unzip calls, and checks
 * which files are gone after an upload result. The Logger tests depend on order: OpenLogs makes
 * the current file and lists the directory, ZipLogFiles packs that set, and OnUploadLogFileDone
 * then gets the same archive path and set. Result 0 stands for success and 1 for failure.
 */
#include "core/foundation/log/log_file_zipper.h"

#include <unzip.h>

#include <gtest/gtest.h>

#include <ctime>
#include <map>
#include <string>

#include "core/foundation/log/logger.h"
#include "foundation/log_test_util.h"
#include "platform/base/file_util.h"
#include "testing/support/temp_dir.h"

namespace {

// Every entry of |zip_path|: name → content.
std::map<std::string, std::string> ReadZip(const std::string& zip_path) {
  std::map<std::string, std::string> entries;
  unzFile zip = unzOpen64(zip_path.c_str());
  // An archive that cannot be opened yields an empty map, so callers see it as a failed size
  // check.
  if (zip == nullptr) return entries;
  for (int rc = unzGoToFirstFile(zip); rc == UNZ_OK; rc = unzGoToNextFile(zip)) {
    char name[256];
    unz_file_info64 info;
    unzGetCurrentFileInfo64(zip, &info, name, sizeof(name), nullptr, 0, nullptr, 0);
    EXPECT_EQ(info.compression_method, static_cast<uLong>(Z_DEFLATED));
    std::string content;
    unzOpenCurrentFile(zip);
    char buf[4096];
    // unzReadCurrentFile returns 0 at the end of an entry and a negative code on error. Both end
    // the loop, so a damaged entry shows up as content that is too short.
    int n;
    while ((n = unzReadCurrentFile(zip, buf, sizeof(buf))) > 0) content.append(buf, n);
    unzCloseCurrentFile(zip);
    entries[name] = content;
  }
  unzClose(zip);
  return entries;
}

// Points |logger| at |dir| (its current file made) and lists the log files
// there into *files.
void OpenLogs(Logger* logger, const std::string& dir, std::set<std::string>* files) {
  logger->SetConsoleLogEnabled(false);
  logger->SetLogDir(dir);
  logger->FlushAppender();
  logger->ListLogFiles(files);
}

TEST(LogFileZipperTest, PacksEveryFileUnderItsName) {
  nerova::testing::TempDir dir;
  const std::string a = dir.Child("nerova_C_20230810.vrail");
  const std::string b = dir.Child("nerova_C_20230811.vrail");
  std::string big(300000, '\0');
  // The low byte of i * 7 runs through all 256 values, zero bytes included, before it repeats. At
  // 300000 bytes the entry also takes more than one 4096-byte read to get back.
  for (std::size_t i = 0; i < big.size(); ++i) big[i] = static_cast<char>(i * 7);
  ASSERT_TRUE(base::WriteFile(a, "first file"));
  ASSERT_TRUE(base::WriteFile(b, big));
  const std::string zip_path = dir.Child("out.zip");
  ASSERT_TRUE(LogFileZipper::Zip({a, b}, zip_path));
  const auto entries = ReadZip(zip_path);
  ASSERT_EQ(entries.size(), 2u);
  EXPECT_EQ(entries.at("nerova_C_20230810.vrail"), "first file");
  EXPECT_EQ(entries.at("nerova_C_20230811.vrail"), big);

  // A file that cannot be opened ends the packing; what came before stays.
  ASSERT_TRUE(LogFileZipper::Zip({a, dir.Child("nerova_C_20230810_gone.vrail"), b}, zip_path));
  // The same path held two entries before, so a count of 1 also shows that the old archive is
  // replaced, not extended.
  EXPECT_EQ(ReadZip(zip_path).size(), 1u);
  EXPECT_FALSE(LogFileZipper::Zip({a}, dir.Child("no/such/folder/out.zip")));
}

TEST(LogFileZipperTest, ZipPathNamesTheUserAndBothTimes) {
  struct tm tm_value = {};
  tm_value.tm_year = 2023 - 1900;
  tm_value.tm_mon = 7;
  tm_value.tm_mday = 11;
  tm_value.tm_hour = 9;
  // With -1, mktime works out daylight saving itself, so the 09:00 set above is local time, as in
  // the expected name.
  tm_value.tm_isdst = -1;
  const int64_t now = mktime(&tm_value);
  EXPECT_EQ(LogFileZipper::MakeZipPath("/logs", 144115, now - 7200, now),
            "/logs/nerova_144115_20230811070000_20230811090000.zip");
}

TEST(LogFileZipperTest, UploadResultDecidesWhatIsDeleted) {
  nerova::testing::TempDir dir;
  Logger logger;
  std::set<std::string> files;
  OpenLogs(&logger, dir.path(), &files);
  ASSERT_EQ(files.size(), 1u);
  std::string zip_path;
  ASSERT_TRUE(logger.ZipLogFiles(files, 7, time(nullptr), time(nullptr) - 7200, &zip_path));
  EXPECT_EQ(zip_path.rfind(dir.path() + "/nerova_7_", 0), 0u);
  EXPECT_EQ(ReadZip(zip_path).size(), 1u);
  logger.OnUploadLogFileDone(zip_path, files, 1);  // failed: the logs stay
  EXPECT_FALSE(base::PathExists(zip_path));
  EXPECT_TRUE(base::PathExists(*files.begin()));
  // The failed upload removed the archive, so it has to be packed again; the set still holds
  // because the log was kept.
  ASSERT_TRUE(logger.ZipLogFiles(files, 7, time(nullptr), 0, &zip_path));
  logger.OnUploadLogFileDone(zip_path, files, 0);
  EXPECT_FALSE(base::PathExists(zip_path));
  EXPECT_FALSE(base::PathExists(*files.begin()));
  logger.CloseAppender();
}

// Only what the archive holds was uploaded. Lines that reach the current log
// file while the upload runs are not in it and must not be deleted with it;
// a file packed whole is deleted as before.
TEST(LogFileZipperTest, LinesWrittenDuringTheUploadSurviveIt) {
  nerova::testing::TempDir dir;
  const std::string old_file = dir.Child("nerova_C_20230810.vrail");
  ASSERT_TRUE(base::WriteFile(old_file, "an older day"));
  Logger logger;
  std::set<std::string> files;
  OpenLogs(&logger, dir.path(), &files);
  ASSERT_EQ(files.size(), 2u);
  const std::string current = logger.appender_for_testing()->CurrentLogFilePath();
  ASSERT_EQ(files.count(current), 1u);
  std::string zip_path;
  ASSERT_TRUE(logger.ZipLogFiles(files, 7, time(nullptr), 0, &zip_path));

  logger.LogLine(kLogError, "upload_test.cc", "Upload", 1, "logged while uploading");
  // Gets the new line into the file before the result is reported, so that the file on disk has
  // grown since it was packed.
  logger.FlushAppender();
  logger.OnUploadLogFileDone(zip_path, files, 0);

  EXPECT_FALSE(base::PathExists(zip_path));
  EXPECT_FALSE(base::PathExists(old_file));
  ASSERT_TRUE(base::PathExists(current));
  EXPECT_NE(logtest::ReadText(current).find("logged while uploading"), std::string::npos);
  logger.CloseAppender();
}

}  // namespace
