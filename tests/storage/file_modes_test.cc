// The storage keeps what it creates to the user: its folders 0700 and its
// files 0600 (databases and the log, shared-memory and journal files SQLite
// adds beside them, enciphered or not, and the configuration file), under
// the common umask 022 that would otherwise let every local user read them.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/foundation/util/common_util.h"
#include "core/storage/config/system_config.h"
#include "core/storage/database/database.h"
#include "core/storage/database/database_environment.h"
#include "core/storage/sqlite/sqlite_store.h"
#include "platform/base/bind.h"
#include "testing/support/entry_modes.h"
#include "testing/support/scoped_umask.h"
#include "testing/support/task_environment.h"
#include "testing/support/temp_dir.h"

namespace {

constexpr uint32_t kFileModesAppId = 1400000000;

// What a creator made: the paths that must exist, and whatever keeps its
// files open while their modes are read (a log file goes away on close).
struct Made {
  std::vector<std::string> paths;
  std::shared_ptr<void> open;
};

TEST(StorageFileModesTest, CreatedFilesAndFoldersArePrivate) {
  base::test::TaskEnvironment task_env;
  // The database service: data folder, user folder, both stores in WAL mode
  // with their tables written.
  auto database = [&task_env](uint32_t cipher_type) {
    return [&task_env, cipher_type](const std::string& root) -> Made {
      auto env = std::make_shared<DefaultDatabaseEnvironment>();
      env->SetEncryption({cipher_type, ""});
      auto db = std::make_shared<Database>(env);
      int code = -1;
      const std::string data = root + "/Documents/data";
      db->Init(data, kFileModesAppId, "alice",
               base::BindOnce([](int* out, int c, const std::string&) { *out = c; }, &code));
      if (!task_env.RunUntil([&code] { return code != -1; }) || code != Database::kSuccess) return {};
      const std::string user = data + "/" + std::to_string(kFileModesAppId) + "_" + CommonUtil::HexEncode("alice", 5);
      const std::string main = user + (cipher_type == 0 ? "/im.db" : "/im_pro.db");
      const std::string msg = user + (cipher_type == 0 ? "/msg_0.db" : "/msg_0_pro.db");
      return {{root + "/Documents", data, user, main, main + "-wal", main + "-shm", msg, msg + "-wal",
               msg + "-shm"},
              db};
    };
  };
  // One store switched to a rollback journal that stays after the commit.
  auto journaled_store = [](uint32_t cipher_type) {
    return [cipher_type](const std::string& root) -> Made {
      auto store = std::make_shared<SqliteStore>();
      store->SetEncryption({cipher_type, ""});
      const std::string path = root + "/journaled.db";
      if (!store->Open(path, kFileModesAppId, "alice", nullptr, false) ||
          !store->Execute("PRAGMA journal_mode=PERSIST;", false) ||
          !store->Execute("create table t(a); insert into t values (1);", false)) {
        return {};
      }
      return {{path, path + "-journal"}, store};
    };
  };
  const struct {
    const char* name;
    std::function<Made(const std::string& root)> create;
  } creators[] = {
      {"database service, plain", database(0)},
      {"database service, enciphered", database(2)},
      {"rollback journal, plain", journaled_store(0)},
      {"rollback journal, enciphered", journaled_store(2)},
      {"configuration folder and file",
       [](const std::string& root) -> Made {
         SystemConfig config;
         config.Init(kFileModesAppId, root + "/init/config", false);
         if (!config.InternalSave()) return {};
         return {{root + "/init", root + "/init/config", config.GetConfigFilePath()}, nullptr};
       }},
  };
  for (const auto& creator : creators) {
    SCOPED_TRACE(creator.name);
    nerova::testing::TempDir dir;
    Made made;
    {
      nerova::testing::ScopedUmask umask(022);
      made = creator.create(dir.path());
    }
    ASSERT_FALSE(made.paths.empty());
    const auto modes = nerova::testing::EntryModes(dir.path());
    for (const std::string& path : made.paths) {
      EXPECT_EQ(modes.count(path.substr(dir.path().size() + 1)), 1u) << path;
    }
    EXPECT_EQ(nerova::testing::EntriesNotPrivate(modes), std::vector<std::string>());
  }
}

}  // namespace
