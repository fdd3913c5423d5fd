#include "core/storage/sqlite/page_cipher_vfs.h"

#include <sqlite3.h>

#include <gtest/gtest.h>

#include "platform/base/file_util.h"
#include "testing/support/temp_dir.h"

namespace {

const std::string kKey = "0123456789abcdef";

std::unique_ptr<PageCipherVfs> MakeVfs(uint32_t type, const std::string& key) {
  std::string error;
  auto cipher = PageCipher::Create(type, key, DatabaseCipherSettings(), &error);
  EXPECT_TRUE(cipher) << error;
  return PageCipherVfs::Create(std::move(cipher));
}

int Exec(sqlite3* db, const char* sql) { return sqlite3_exec(db, sql, nullptr, nullptr, nullptr); }

TEST(PageCipherTest, XorOfTheHeaderIsTheHeaderXorTheKey) {
  auto cipher = PageCipher::Create(1, kKey, DatabaseCipherSettings(), nullptr);
  ASSERT_TRUE(cipher);
  uint8_t page[1024] = "SQLite format 3";
  uint8_t out[1024];
  ASSERT_EQ(cipher->Transform(1, page, sizeof(page), out), 0);
  for (int i = 0; i < 16; ++i) EXPECT_EQ(out[i], page[i] ^ static_cast<uint8_t>(kKey[i]));
  EXPECT_EQ(cipher->Transform(1, page, 12, out), 2);
}

TEST(PageCipherTest, RefusesKeysTheCiphersCannotUse) {
  std::string error;
  EXPECT_FALSE(PageCipher::Create(4, "short", DatabaseCipherSettings(), &error));
  EXPECT_FALSE(error.empty());
  EXPECT_FALSE(PageCipher::Create(2, "", DatabaseCipherSettings(), nullptr));
  EXPECT_FALSE(PageCipher::Create(9, kKey, DatabaseCipherSettings(), nullptr));
  EXPECT_TRUE(PageCipher::Create(1, "k", DatabaseCipherSettings(), nullptr));
}

TEST(PageCipherTest, CbcTypesRoundTripAndRestartPerPage) {
  for (uint32_t type : {2u, 4u}) {
    auto cipher = PageCipher::Create(type, kKey, DatabaseCipherSettings(), nullptr);
    ASSERT_TRUE(cipher);
    uint8_t page[1024];
    for (int i = 0; i < 1024; ++i) page[i] = static_cast<uint8_t>(i * 7);
    uint8_t a[1024], b[1024], back[1024];
    cipher->Transform(1, page, 1024, a);
    cipher->Transform(1, page, 1024, b);
    EXPECT_EQ(0, memcmp(a, b, 1024));
    EXPECT_NE(0, memcmp(a, page, 1024));
    cipher->Transform(0, a, 1024, back);
    EXPECT_EQ(0, memcmp(back, page, 1024));
  }
}

bool FileHasSqliteHeader(const std::string& path) {
  std::string bytes;
  base::ReadFileToString(path, &bytes);
  return bytes.find("SQLite format 3") != std::string::npos;
}

// The VFS alone, driven by plain SQLite calls: rows written through it come
// back, the files carry no readable header, another key is refused.
TEST(PageCipherVfsTest, RoundTripAndWrongKeyForEveryType) {
  for (uint32_t type : {1u, 2u, 4u}) {
    SCOPED_TRACE(type);
    nerova::testing::TempDir dir;
    const std::string path = dir.Child("x.db");
    auto vfs = MakeVfs(type, kKey);
    ASSERT_TRUE(vfs);
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, vfs->name()),
              SQLITE_OK);
    ASSERT_EQ(Exec(db, "PRAGMA page_size=1024;PRAGMA journal_mode=WAL;"
                       "create table t(a integer primary key, b text);"), SQLITE_OK);
    ASSERT_EQ(Exec(db, "begin;"), SQLITE_OK);
    for (int i = 0; i < 500; ++i) {
      std::string sql = "insert into t(b) values('row " + std::to_string(i) + " SQLite format 3');";
      ASSERT_EQ(Exec(db, sql.c_str()), SQLITE_OK);
    }
    ASSERT_EQ(Exec(db, "commit;"), SQLITE_OK);
    EXPECT_FALSE(FileHasSqliteHeader(path + "-wal"));
    ASSERT_EQ(Exec(db, "PRAGMA wal_checkpoint(TRUNCATE);"), SQLITE_OK);
    EXPECT_FALSE(FileHasSqliteHeader(path));
    sqlite3_close(db);

    auto wrong = MakeVfs(type, "fedcba9876543210");
    ASSERT_EQ(sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE, wrong->name()), SQLITE_OK);
    EXPECT_EQ(Exec(db, "select count(*) from t;"), SQLITE_NOTADB);
    sqlite3_close(db);

    ASSERT_EQ(sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE, vfs->name()), SQLITE_OK);
    sqlite3_stmt* stmt = nullptr;
    ASSERT_EQ(sqlite3_prepare_v2(db, "select count(*), max(length(b)) from t;", -1, &stmt, nullptr), SQLITE_OK);
    ASSERT_EQ(sqlite3_step(stmt), SQLITE_ROW);
    EXPECT_EQ(sqlite3_column_int(stmt, 0), 500);
    sqlite3_finalize(stmt);
    sqlite3_close(db);
  }
}

}  // namespace
