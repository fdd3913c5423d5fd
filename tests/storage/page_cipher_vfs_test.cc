/*
 * Checks the page cipher at two levels: PageCipher::Transform on buffers in memory, and
 * PageCipherVfs underneath real SQLite connections. Transform enciphers when its first argument is
 * 1 and deciphers when it is 0. For the VFS, a cipher built from a type and a key is moved into
 * it, and a connection picks that cipher by passing the VFS name to sqlite3_open_v2. SQLite then
 * works on plain pages while the files hold enciphered ones.
 */
#include "core/storage/sqlite/page_cipher_vfs.h"

#include <sqlite3.h>

#include <gtest/gtest.h>

#include "core/foundation/util/common_util.h"
#include "core/storage/sqlite/database_key.h"
#include "platform/base/file_util.h"
#include "testing/support/temp_dir.h"

namespace {

const std::string kKey = "0123456789abcdef";

// A refused type or key is reported with its error text but does not end the test here: gtest's
// ASSERT macros need a function that returns void.
std::unique_ptr<PageCipherVfs> MakeVfs(uint32_t type, const std::string& key) {
  std::string error;
  auto cipher = PageCipher::Create(type, key, DatabaseCipherSettings::FromKeySettings(), &error);
  EXPECT_TRUE(cipher) << error;
  return PageCipherVfs::Create(std::move(cipher));
}

int Exec(sqlite3* db, const char* sql) { return sqlite3_exec(db, sql, nullptr, nullptr, nullptr); }

TEST(PageCipherTest, XorOfTheHeaderIsTheHeaderXorTheKey) {
  auto cipher = PageCipher::Create(1, kKey, DatabaseCipherSettings::FromKeySettings(), nullptr);
  ASSERT_TRUE(cipher);
  uint8_t page[1024] = "SQLite format 3";
  uint8_t out[1024];
  ASSERT_EQ(cipher->Transform(1, page, sizeof(page), out), 0);
  // The 15 characters and their terminating zero fill 16 bytes, one per key byte. Byte 0 is 'S'
  // 0x53 ^ '0' 0x30 = 0x63; byte 15 is 0 ^ 'f', the key byte itself.
  for (int i = 0; i < 16; ++i) EXPECT_EQ(out[i], page[i] ^ static_cast<uint8_t>(kKey[i]));
  // A length of 12 bytes is refused with code 2, even for XOR.
  EXPECT_EQ(cipher->Transform(1, page, 12, out), 2);
}

std::string Hex(const uint8_t* p, size_t n) { return CommonUtil::HexEncode(p, n); }

// Golden values from independent tools: MD5 of the key text without its last
// character, AES-128-CBC of a zero page (openssl enc -nopad), SM4's standard
// test block.
TEST(PageCipherTest, GoldenVectors) {
  EXPECT_EQ(CommonUtil::HexEncode(DeriveDatabaseKey(1400000000, "alice", "F0C5C04B-FC70-4765-BC07-5CC3B93DE0C4").data(), 16),
            "66aa4bc8f7e9949a30f4bdc9688b78bc");

  auto aes = PageCipher::Create(4, kKey, DatabaseCipherSettings::FromKeySettings(), nullptr);
  ASSERT_TRUE(aes);
  uint8_t zero[1024] = {};
  uint8_t out[1024];
  aes->Transform(1, zero, sizeof(zero), out);
  EXPECT_EQ(Hex(out, 16), "b6ce7641e88b232f1c5b96a256040be9");
  // Offset 1008 is the last 16-byte block. Its plain text is zero like the first block's, yet the
  // result differs because CBC feeds each block into the next.
  EXPECT_EQ(Hex(out + 1008, 16), "08447fe5d9ccba51ad36929113c50b46");

  const std::string sm4_key("\x01\x23\x45\x67\x89\xab\xcd\xef\xfe\xdc\xba\x98\x76\x54\x32\x10", 16);
  auto sm4 = PageCipher::Create(3, sm4_key, DatabaseCipherSettings::FromKeySettings(), nullptr);
  ASSERT_TRUE(sm4);
  uint8_t page[1024];
  for (size_t i = 0; i < sizeof(page); ++i) page[i] = static_cast<uint8_t>(sm4_key[i % 16]);
  sm4->Transform(1, page, sizeof(page), out);
  EXPECT_EQ(Hex(out, 16), "681edf34d206965e86b3e94f536e4246");
  // The last block enciphers exactly like the first, since type 3 does not chain blocks.
  EXPECT_EQ(Hex(out + 1008, 16), "681edf34d206965e86b3e94f536e4246");
  uint8_t back[1024];
  sm4->Transform(0, out, sizeof(out), back);
  EXPECT_EQ(0, memcmp(back, page, sizeof(page)));
}

TEST(PageCipherTest, RefusesKeysTheCiphersCannotUse) {
  std::string error;
  EXPECT_FALSE(PageCipher::Create(4, "short", DatabaseCipherSettings::FromKeySettings(), &error));
  EXPECT_FALSE(error.empty());
  // The error pointer may be null even when creation fails.
  EXPECT_FALSE(PageCipher::Create(2, "", DatabaseCipherSettings::FromKeySettings(), nullptr));
  EXPECT_FALSE(PageCipher::Create(9, kKey, DatabaseCipherSettings::FromKeySettings(), nullptr));
  EXPECT_TRUE(PageCipher::Create(1, "k", DatabaseCipherSettings::FromKeySettings(), nullptr));
}

TEST(PageCipherTest, CbcTypesRoundTripAndRestartPerPage) {
  for (uint32_t type : {2u, 4u}) {
    auto cipher = PageCipher::Create(type, kKey, DatabaseCipherSettings::FromKeySettings(), nullptr);
    ASSERT_TRUE(cipher);
    uint8_t page[1024];
    for (int i = 0; i < 1024; ++i) page[i] = static_cast<uint8_t>(i * 7);
    uint8_t a[1024], b[1024], back[1024];
    cipher->Transform(1, page, 1024, a);
    cipher->Transform(1, page, 1024, b);
    // One cipher object must carry nothing over from the previous page, because SQLite reads and
    // rewrites pages in any order.
    EXPECT_EQ(0, memcmp(a, b, 1024));
    EXPECT_NE(0, memcmp(a, page, 1024));
    cipher->Transform(0, a, 1024, back);
    EXPECT_EQ(0, memcmp(back, page, 1024));
  }
}

// Searches the whole file, not just its start, so row text left in the clear is found too: the
// rows below contain the same words.
bool FileHasSqliteHeader(const std::string& path) {
  std::string bytes;
  base::ReadFileToString(path, &bytes);
  return bytes.find("SQLite format 3") != std::string::npos;
}

// The VFS alone, driven by plain SQLite calls: rows written through it come
// back, the files carry no readable header, another key is refused.
TEST(PageCipherVfsTest, RoundTripAndWrongKeyForEveryType) {
  for (uint32_t type : {1u, 2u, 3u, 4u}) {
    SCOPED_TRACE(type);
    nerova::testing::TempDir dir;
    const std::string path = dir.Child("x.db");
    auto vfs = MakeVfs(type, kKey);
    ASSERT_TRUE(vfs);
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, vfs->name()),
              SQLITE_OK);
    // The page size has to be set before WAL mode and the first table, after which SQLite would
    // keep the old size.
    ASSERT_EQ(Exec(db, "PRAGMA page_size=1024;PRAGMA journal_mode=WAL;"
                       "create table t(a integer primary key, b text);"), SQLITE_OK);
    ASSERT_EQ(Exec(db, "begin;"), SQLITE_OK);
    for (int i = 0; i < 500; ++i) {
      std::string sql = "insert into t(b) values('row " + std::to_string(i) + " SQLite format 3');";
      ASSERT_EQ(Exec(db, sql.c_str()), SQLITE_OK);
    }
    ASSERT_EQ(Exec(db, "commit;"), SQLITE_OK);
    // Looked at before the checkpoint, which copies the pages into the main file and cuts the log
    // to zero bytes.
    EXPECT_FALSE(FileHasSqliteHeader(path + "-wal"));
    ASSERT_EQ(Exec(db, "PRAGMA wal_checkpoint(TRUNCATE);"), SQLITE_OK);
    EXPECT_FALSE(FileHasSqliteHeader(path));
    sqlite3_close(db);

    auto wrong = MakeVfs(type, "fedcba9876543210");
    // Opening succeeds even with the wrong key, as SQLite reads the header only when the first
    // statement needs it.
    ASSERT_EQ(sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE, wrong->name()), SQLITE_OK);
    EXPECT_EQ(Exec(db, "select count(*) from t;"), SQLITE_NOTADB);
    sqlite3_close(db);

    ASSERT_EQ(sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE, vfs->name()), SQLITE_OK);
    sqlite3_stmt* stmt = nullptr;
    // max(length(b)) makes the query read the text of each row, not just count entries.
    ASSERT_EQ(sqlite3_prepare_v2(db, "select count(*), max(length(b)) from t;", -1, &stmt, nullptr), SQLITE_OK);
    ASSERT_EQ(sqlite3_step(stmt), SQLITE_ROW);
    EXPECT_EQ(sqlite3_column_int(stmt, 0), 500);
    sqlite3_finalize(stmt);
    sqlite3_close(db);
  }
}

}  // namespace
