// RelationshipManager's brief profiles for the other modules over a real
// database: the messages of a burst from a new sender each ask for the
// sender's cached profile, and the store is read once for him, not once per
// message.
#include <gtest/gtest.h>

#include <future>
#include <memory>
#include <string>

#include "core/relationship/manager/relationship_manager.h"
#include "core/storage/database/database.h"
#include "platform/base/bind.h"
#include "platform/base/io_task_runner.h"
#include "testing/support/task_environment.h"
#include "testing/support/temp_dir.h"

namespace {

class RelationshipManagerProfilesTest : public ::testing::Test {
 protected:
  RelationshipManagerProfilesTest() {
    auto env = std::make_shared<DefaultDatabaseEnvironment>();
    env->SetEncryption({4, ""});
    database_ = std::make_unique<Database>(env);
    bool done = false;
    database_->Init(dir_.path(), 1400000000, "alice",
                    base::BindOnce([](bool* done, int, const std::string&) { *done = true; }, &done));
    EXPECT_TRUE(env_.RunUntil([&] { return done; }));
    manager_ = std::make_unique<RelationshipManager>(database_.get());
  }
  ~RelationshipManagerProfilesTest() override {
    manager_.reset();
    bool done = false;
    database_->Uninit(base::BindOnce([](bool* done, int, const std::string&) { *done = true; }, &done));
    EXPECT_TRUE(env_.RunUntil([&] { return done; }));
  }

  // Holds "db_thread" until the returned promise is set, so that the
  // statements asked for meanwhile stay queued and can be counted.
  std::promise<void> HoldDatabaseThread() {
    std::promise<void> release;
    auto holding = std::make_shared<std::promise<void>>();
    std::future<void> held = holding->get_future();
    database_->db_task_runner()->PostTask(
        FROM_HERE, base::BindOnce(
                       [](std::shared_ptr<std::promise<void>> holding, std::shared_future<void> released) {
                         holding->set_value();
                         released.wait();
                       },
                       holding, release.get_future().share()));
    held.wait();
    return release;
  }
  // The statements waiting for "db_thread".
  size_t QueuedStatements() const { return database_->db_task_runner()->AsIoTaskRunner()->GetPendingTaskCount(); }

  base::test::TaskEnvironment env_;
  nerova::testing::TempDir dir_;
  std::unique_ptr<Database> database_;
  std::unique_ptr<RelationshipManager> manager_;
};

TEST_F(RelationshipManagerProfilesTest, ABurstOfQuestionsForAnUnknownSenderReadsTheStoreOnce) {
  std::promise<void> release = HoldDatabaseThread();
  size_t before = QueuedStatements();
  for (int message = 0; message < 100; ++message) {
    EXPECT_TRUE(manager_->GetCachedUsersBriefInfo({"bob", "carol"}).empty());
  }
  // One statement reads both.
  EXPECT_EQ(QueuedStatements(), before + 1);
  release.set_value();
  ASSERT_TRUE(env_.RunUntil([&] { return manager_->cache().missing_size() == 2; }));

  // Known to be missing: not read again. A user not asked for before is,
  // once.
  release = HoldDatabaseThread();
  before = QueuedStatements();
  EXPECT_TRUE(manager_->GetCachedUsersBriefInfo({"bob"}).empty());
  EXPECT_EQ(QueuedStatements(), before);
  EXPECT_TRUE(manager_->GetCachedUsersBriefInfo({"dave"}).empty());
  EXPECT_TRUE(manager_->GetCachedUsersBriefInfo({"dave", "bob"}).empty());
  EXPECT_EQ(QueuedStatements(), before + 1);
  release.set_value();
  ASSERT_TRUE(env_.RunUntil([&] { return manager_->cache().missing_size() == 3; }));
}

}  // namespace
