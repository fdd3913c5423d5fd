// The key check value beside an enciphered database: it tells a damaged file
// (moved aside and recreated like a damaged plain file) from a wrong key or
// cipher type (refused, nothing moved or counted), and stores from before it
// existed get one from their right key.
#include <sys/stat.h>

#include <memory>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/storage/sqlite/database_key_check.h"
#include "core/storage/sqlite/sqlite_store.h"
#include "platform/base/file_util.h"
#include "storage/store_test_util.h"
#include "testing/support/temp_dir.h"

namespace {

using base::Value;
using Verdict = DatabaseKeyCheck::Verdict;

std::string Read(const std::string& path) {
  std::string bytes;
  base::ReadFileToString(path, &bytes);
  return bytes;
}

// Random bytes over the whole file, its size kept.
std::string Scramble(const std::string& path) {
  std::string bytes = Read(path);
  std::mt19937 random(7);
  for (char& c : bytes) c = static_cast<char>(random());
  EXPECT_TRUE(base::WriteFile(path, bytes));
  return bytes;
}

// A store with one row, closed; the caller's key and type.
void MakeStore(const std::string& path, const DatabaseEncryption& encryption) {
  SqliteStore store;
  store.SetEncryption(encryption);
  ASSERT_TRUE(store.Open(path, 1, "u", nullptr, false));
  ASSERT_TRUE(store.Execute("create table t(a); insert into t values ('row');", false));
}

size_t Rows(SqliteStore* store) {
  Value out(Value::Type::LIST);
  if (!store->Select("select a from t;", &out)) return 0;
  return out.GetList().size();
}

struct Recorder {
  std::shared_ptr<DatabaseCorruptInfo> Info(uint64_t count, uint64_t limit) {
    auto info = std::make_shared<DatabaseCorruptInfo>();
    info->corrupt_count = count;
    info->corrupt_limit = limit;
    info->on_corrupt = [this](int code, const std::string&, const std::string&, uint64_t n) {
      events.push_back("corrupt " + std::to_string(code) + " " + std::to_string(n));
    };
    info->on_open_succeeded = [this] { events.push_back("reset"); };
    return info;
  }
  std::vector<std::string> events;
};

// Every enciphered setup: the derived key and a key of the app's.
template <typename Body>
void ForEachEncipheredSetup(Body body) {
  StoreSetup setup;
  while (setup.Next()) {
    SCOPED_TRACE(setup.Describe());
    body(setup.encryption());
  }
}

TEST(SqliteStoreKeyCheckTest, RandomBytesOverAnEncipheredStoreAreDamageMovedAsideAndRecreated) {
  ForEachEncipheredSetup([](const DatabaseEncryption& encryption) {
    nerova::testing::TempDir dir;
    const std::string path = dir.Child("im_pro.db");
    MakeStore(path, encryption);
    const std::string check_path = DatabaseKeyCheck::PathFor(path);
    struct stat st;
    ASSERT_EQ(::stat(check_path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    const std::string check = Read(check_path);
    const std::string damaged = Scramble(path);

    // Below the limit: counted on the open and on its retry, the file stays.
    Recorder early;
    SqliteStore store;
    store.SetEncryption(encryption);
    EXPECT_FALSE(store.Open(path, 1, "u", early.Info(0, 3), false));
    EXPECT_EQ(early.events, (std::vector<std::string>{"corrupt 26 1", "corrupt 26 2"}));
    EXPECT_EQ(Read(path), damaged);

    // At the limit: moved aside with its key check, and a fresh store opens.
    Recorder at_limit;
    ASSERT_TRUE(store.Open(path, 1, "u", at_limit.Info(2, 3), false));
    EXPECT_EQ(at_limit.events, (std::vector<std::string>{"corrupt 26 3", "reset"}));
    EXPECT_EQ(Read(path + ".corrupt"), damaged);
    EXPECT_EQ(Read(path + ".corrupt" + DatabaseKeyCheck::kSuffix), check);
    EXPECT_EQ(Rows(&store), 0u);
    ASSERT_TRUE(store.Execute("create table t(a); insert into t values ('new');", false));
    store.Close();
    // The fresh store has a check value of its own, which its key passes.
    EXPECT_NE(Read(check_path), check);
    ASSERT_TRUE(store.Open(path, 1, "u", nullptr, false));
    EXPECT_EQ(Rows(&store), 1u);
  });
}

TEST(SqliteStoreKeyCheckTest, WrongKeyOrTypeIsRefusedBeforeTheFileIsTouched) {
  ForEachEncipheredSetup([](const DatabaseEncryption& encryption) {
    nerova::testing::TempDir dir;
    const std::string path = dir.Child("im_pro.db");
    MakeStore(path, encryption);
    const std::string check = Read(DatabaseKeyCheck::PathFor(path));
    for (bool damaged : {false, true}) {
      SCOPED_TRACE(damaged);
      const std::string bytes = damaged ? Scramble(path) : Read(path);
      for (const DatabaseEncryption& other :
           {DatabaseEncryption{encryption.type, "another key 0123456"},
            DatabaseEncryption{encryption.type == 4 ? 2u : 4u, encryption.key}}) {
        Recorder recorder;
        SqliteStore store;
        store.SetEncryption(other);
        EXPECT_FALSE(store.Open(path, 1, "u", recorder.Info(5, 3), false));
        EXPECT_TRUE(recorder.events.empty());
        EXPECT_EQ(Read(path), bytes);
        EXPECT_EQ(Read(DatabaseKeyCheck::PathFor(path)), check);
        EXPECT_FALSE(base::PathExists(path + ".corrupt"));
      }
      if (!damaged) {
        SqliteStore store;
        store.SetEncryption(encryption);
        ASSERT_TRUE(store.Open(path, 1, "u", nullptr, false));
        EXPECT_EQ(Rows(&store), 1u);
      }
    }
  });
}

TEST(SqliteStoreKeyCheckTest, AStoreFromBeforeTheCheckGetsOneFromItsRightKey) {
  ForEachEncipheredSetup([](const DatabaseEncryption& encryption) {
    nerova::testing::TempDir dir;
    const std::string path = dir.Child("im_pro.db");
    MakeStore(path, encryption);
    ASSERT_TRUE(base::DeleteFile(DatabaseKeyCheck::PathFor(path)));

    // Without a check value a wrong key fails as it always did, and leaves
    // no check value behind.
    Recorder recorder;
    SqliteStore wrong;
    wrong.SetEncryption({encryption.type, "another key 0123456"});
    EXPECT_FALSE(wrong.Open(path, 1, "u", recorder.Info(0, 1), false));
    EXPECT_TRUE(recorder.events.empty());
    EXPECT_FALSE(base::PathExists(DatabaseKeyCheck::PathFor(path)));

    SqliteStore store;
    store.SetEncryption(encryption);
    ASSERT_TRUE(store.Open(path, 1, "u", nullptr, false));
    EXPECT_EQ(Rows(&store), 1u);
    store.Close();
    ASSERT_TRUE(base::PathExists(DatabaseKeyCheck::PathFor(path)));
    EXPECT_EQ(DatabaseKeyCheck::Check(path, encryption.type + 1, "whatever"), Verdict::kDiffers);

    // From now on damage is told from a wrong key.
    Scramble(path);
    Recorder damage;
    ASSERT_TRUE(store.Open(path, 1, "u", damage.Info(0, 1), false));
    EXPECT_EQ(damage.events, (std::vector<std::string>{"corrupt 26 1", "reset"}));
    EXPECT_TRUE(base::PathExists(path + ".corrupt"));
  });
}

TEST(SqliteStoreKeyCheckTest, AStaleCheckBesideNoDataIsReplaced) {
  nerova::testing::TempDir dir;
  const std::string path = dir.Child("im_pro.db");
  ASSERT_TRUE(DatabaseKeyCheck::Write(path, 4, "a key of an earlier store"));
  SqliteStore store;
  store.SetEncryption({4, "the key of the new store"});
  ASSERT_TRUE(store.Open(path, 1, "u", nullptr, false));
  EXPECT_EQ(DatabaseKeyCheck::Check(path, 4, "the key of the new store"), Verdict::kMatches);

  // A check file that is not of the layout counts as none.
  ASSERT_TRUE(base::WriteFile(DatabaseKeyCheck::PathFor(path), "NKC1 short"));
  EXPECT_EQ(DatabaseKeyCheck::Check(path, 4, "the key of the new store"), Verdict::kNone);
}

}  // namespace
