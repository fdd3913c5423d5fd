// UserConfig's key/value store served by the database service: statements on
// "db_thread" against the user's main database file in a temporary folder,
// answers on the test's (logic) thread.
#include "core/storage/config/user_config_main_database.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <future>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "core/storage/config/user_config.h"
#include "core/storage/database/database.h"
#include "platform/base/bind.h"
#include "platform/base/location.h"
#include "platform/base/thread.h"
#include "testing/support/task_environment.h"
#include "testing/support/temp_dir.h"

namespace {

constexpr uint32_t kUserConfigMainDatabaseAppId = 1400000000;

struct Reply {
  int32_t code = -1;
  std::string message;
  uint64_t number = 0;
  std::string text;
};

class UserConfigMainDatabaseTest : public ::testing::Test {
 protected:
  int InitDatabase(Database* db, const std::string& user) {
    int code = -1;
    db->Init(dir_.path(), kUserConfigMainDatabaseAppId, user,
             base::BindOnce([](int* out, int c, const std::string&) { *out = c; }, &code));
    EXPECT_TRUE(env_.RunUntil([&code] { return code != -1; }));
    return code;
  }

  void UninitDatabase(Database* db) {
    bool done = false;
    db->Uninit(base::BindOnce([](bool* d, int, const std::string&) { *d = true; }, &done));
    EXPECT_TRUE(env_.RunUntil([&done] { return done; }));
  }

  std::optional<Reply> ReadNumber(UserConfig* config, const std::string& key) {
    std::optional<Reply> reply;
    config->ReadNumberValue(key, base::BindOnce(
                                     [](std::optional<Reply>* out, int32_t code, const std::string& message,
                                        uint64_t value) { *out = Reply{code, message, value, {}}; },
                                     &reply));
    EXPECT_TRUE(env_.RunUntil([&reply] { return reply.has_value(); }));
    return reply;
  }

  std::optional<Reply> ReadString(UserConfig* config, const std::string& key) {
    std::optional<Reply> reply;
    config->ReadStringValue(key, base::BindOnce(
                                     [](std::optional<Reply>* out, int32_t code, const std::string& message,
                                        const std::string& value) { *out = Reply{code, message, 0, value}; },
                                     &reply));
    EXPECT_TRUE(env_.RunUntil([&reply] { return reply.has_value(); }));
    return reply;
  }

  base::test::TaskEnvironment env_;
  nerova::testing::TempDir dir_;
};

TEST_F(UserConfigMainDatabaseTest, ValuesGoThroughTheDatabaseThreadAndPersist) {
  auto database = std::make_unique<Database>(std::make_shared<DefaultDatabaseEnvironment>());
  UserConfigMainDatabase main_database(database.get());
  UserConfig config;
  config.SetDatabase(&main_database);

  // Before the user's databases are open the service answers for them.
  auto early = ReadNumber(&config, "conversation_last_timestamp");
  EXPECT_EQ(early->code, 7010);
  EXPECT_EQ(early->message, "database is not inited");

  ASSERT_EQ(InitDatabase(database.get(), "alice"), 0);
  config.SetNumberValue("conversation_last_timestamp", 0x8000000000000001ull);
  config.SetStringValue("synchronize_c2c_cookie", std::string("co\0kie'; drop table userconfig; --", 35));
  // Reads are queued behind the writes on the one database thread.
  EXPECT_EQ(ReadNumber(&config, "conversation_last_timestamp")->number, 0x8000000000000001ull);
  EXPECT_EQ(ReadString(&config, "synchronize_c2c_cookie")->text,
            std::string("co\0kie'; drop table userconfig; --", 35));
  auto absent = ReadString(&config, "conversation_group_list");
  EXPECT_EQ(absent->code, 7011);
  EXPECT_EQ(absent->message, "not found");

  // Closed and reopened in a new service: the values are in the user's file.
  UninitDatabase(database.get());
  database = std::make_unique<Database>(std::make_shared<DefaultDatabaseEnvironment>());
  UserConfigMainDatabase reopened(database.get());
  config.SetDatabase(&reopened);
  ASSERT_EQ(InitDatabase(database.get(), "alice"), 0);
  EXPECT_EQ(ReadNumber(&config, "conversation_last_timestamp")->number, 0x8000000000000001ull);
  auto other_user = std::make_unique<Database>(std::make_shared<DefaultDatabaseEnvironment>());
  UserConfigMainDatabase bobs(other_user.get());
  UserConfig bob_config;
  bob_config.SetDatabase(&bobs);
  ASSERT_EQ(InitDatabase(other_user.get(), "bob"), 0);
  EXPECT_EQ(ReadNumber(&bob_config, "conversation_last_timestamp")->code, 7011);
  UninitDatabase(other_user.get());
  UninitDatabase(database.get());
}

// The process-wide service answers on the logic thread of its first Init for
// the life of the process, as the engine's logic thread lives as long. The
// test of it runs its steps on a thread that also lives for the process, so
// every run of it in one process (the binary run whole, repeated) meets the
// thread the service took.
base::scoped_refptr<base::SingleThreadTaskRunner> ProcessLogicRunner() {
  static base::Thread* const thread = [] {
    auto* logic = new base::Thread("process_logic");
    logic->StartAndWaitForTesting();
    return logic;
  }();
  return thread->task_runner();
}

// Runs |step| on the process's logic thread and waits for what it hands to
// its callback; nothing when no answer came within 10 s.
template <typename Answer>
std::optional<Answer> OnProcessLogicThread(std::function<void(std::function<void(Answer)>)> step) {
  auto promise = std::make_shared<std::promise<Answer>>();
  std::future<Answer> answer = promise->get_future();
  ProcessLogicRunner()->PostTask(
      FROM_HERE, base::BindOnce(
                     [](std::function<void(std::function<void(Answer)>)> step,
                        std::shared_ptr<std::promise<Answer>> promise) {
                       step([promise](Answer value) { promise->set_value(std::move(value)); });
                     },
                     std::move(step), promise));
  if (answer.wait_for(std::chrono::seconds(10)) != std::future_status::ready) return std::nullopt;
  return answer.get();
}

TEST_F(UserConfigMainDatabaseTest, ByDefaultTheProcessWideServiceAnswers) {
  // Made, used and destroyed on the logic thread; shared so that a step
  // still queued when the test gives up finds it.
  auto config = std::make_shared<std::unique_ptr<UserConfig>>();
  Database* database = Database::GetInstance();
  const std::string folder = dir_.path();
  auto read_order = [config](std::function<void(Reply)> done) {
    (*config)->ReadStringValue("conversation_group_order_data",
                               base::BindOnce(
                                   [](std::function<void(Reply)> done, int32_t code, const std::string& message,
                                      const std::string& value) { done(Reply{code, message, 0, value}); },
                                   std::move(done)));
  };
  auto code_of = [](std::function<void(int)> done) {
    return base::BindOnce([](std::function<void(int)> done, int code, const std::string&) { done(code); },
                          std::move(done));
  };

  EXPECT_EQ(OnProcessLogicThread<int>([=](std::function<void(int)> done) {
              *config = std::make_unique<UserConfig>();
              database->Init(folder, kUserConfigMainDatabaseAppId, "carol", code_of(std::move(done)));
            }),
            std::optional<int>(0));
  std::optional<Reply> stored = OnProcessLogicThread<Reply>([=](std::function<void(Reply)> done) {
    (*config)->SetStringValue("conversation_group_order_data", "order");
    read_order(std::move(done));
  });
  ASSERT_TRUE(stored.has_value());
  EXPECT_EQ(stored->text, "order");
  EXPECT_TRUE(OnProcessLogicThread<int>(
                  [=](std::function<void(int)> done) { database->Uninit(code_of(std::move(done))); })
                  .has_value());
  std::optional<Reply> closed = OnProcessLogicThread<Reply>(read_order);
  ASSERT_TRUE(closed.has_value());
  EXPECT_EQ(closed->code, 7010);
  EXPECT_TRUE(OnProcessLogicThread<bool>([config](std::function<void(bool)> done) {
                config->reset();
                done(true);
              }).has_value());
}

}  // namespace
