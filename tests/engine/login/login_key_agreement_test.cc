// The login module's key agreement on the worker thread: a login that
// starts before the keys are back waits for them and then logs in with one
// ticket exchange; keys that a busy worker holds back too long are made on
// the logic thread; an agreement that Uninit overtook is dropped, and the
// next Init agrees anew.
#include <gtest/gtest.h>

#include <memory>

#include "core/engine/login/login.h"
#include "platform/base/bind.h"
#include "platform/base/location.h"
#include "platform/base/thread.h"
#include "platform/base/time_delta.h"
#include "platform/base/waitable_event.h"
#include "tests/engine/login/login_test_fixture.h"

namespace login_test {
namespace {

class LoginKeyAgreementTest : public LoginTest {
 protected:
  void SetUp() override {
    LoginTest::SetUp();
    ASSERT_TRUE(worker_.Start());
    // A login module whose agreements queue on a worker the test holds.
    login_ = std::make_unique<Login>(&observer_, connection_.get(), database_.get(), worker_.task_runner());
    HoldWorker();
  }

  void TearDown() override {
    release_.Signal();
    LoginTest::TearDown();
  }

  // The worker runs nothing more until ReleaseWorker.
  void HoldWorker() {
    worker_.task_runner()->PostTask(FROM_HERE,
                                    base::BindOnce([](base::WaitableEvent* release) { release->Wait(); }, &release_));
  }
  void ReleaseWorker() { release_.Signal(); }

  base::WaitableEvent release_;
  base::Thread worker_{"key_agreement_test_worker"};
};

TEST_F(LoginKeyAgreementTest, ALoginBeforeTheKeysWaitsForThem) {
  login_->Init();
  EXPECT_TRUE(login_->IsKeyAgreementPending());
  Done done;
  login_->AddLoginRequest(UserId(), UserSig(), done.Callback());
  // The database opens meanwhile; nothing goes to the server without keys.
  RoundTrip();
  env_.RunUntilIdle();
  EXPECT_EQ(server_->ticket_exchanges(), 0u);
  EXPECT_EQ(done.runs, 0);

  ReleaseWorker();
  ASSERT_TRUE(WaitFor([&] { return done.runs > 0; }));
  EXPECT_EQ(done.code, 0);
  EXPECT_FALSE(login_->IsKeyAgreementPending());
  EXPECT_EQ(server_->ticket_exchanges(), 1u);
  EXPECT_EQ(login_->GetLoginStatus(), Login::kStatusLogined);
}

TEST_F(LoginKeyAgreementTest, KeysLateFromABusyWorkerAreMadeOnTheLogicThread) {
  login_->Init();
  Done done;
  login_->AddLoginRequest(UserId(), UserSig(), done.Callback());
  env_.FastForwardBy(base::Milliseconds(Login::kKeyAgreementWaitMs - 1));
  EXPECT_TRUE(login_->IsKeyAgreementPending());
  EXPECT_EQ(server_->ticket_exchanges(), 0u);

  // The worker stays busy: the wait ends and the login goes on with keys
  // made here.
  env_.FastForwardBy(base::Milliseconds(1));
  EXPECT_FALSE(login_->IsKeyAgreementPending());
  ASSERT_TRUE(WaitFor([&] { return done.runs > 0; }));
  EXPECT_EQ(done.code, 0);
  EXPECT_EQ(server_->ticket_exchanges(), 1u);

  // The worker's late keys are dropped: the session goes on under the keys
  // it logged in with, and a logout and a new login work.
  ReleaseWorker();
  RoundTrip();
  env_.RunUntilIdle();
  EXPECT_EQ(LogoutAndWait().code, 0);
  EXPECT_EQ(LoginAndWait().code, 0);
  EXPECT_EQ(server_->ticket_exchanges(), 2u);
}

TEST_F(LoginKeyAgreementTest, AnAgreementOvertakenByUninitIsDropped) {
  login_->Init();
  Done dropped;
  login_->AddLoginRequest(UserId(), UserSig(), dropped.Callback());
  login_->Uninit();
  EXPECT_FALSE(login_->IsKeyAgreementPending());
  EXPECT_EQ(dropped.code, 6013);

  // Both agreements finish; only the second Init's is waited for, and the
  // first one's late keys start no ticket exchange for the dropped login.
  login_->Init();
  ReleaseWorker();
  ASSERT_TRUE(WaitFor([&] { return !login_->IsKeyAgreementPending(); }));
  RoundTrip();
  EXPECT_EQ(server_->ticket_exchanges(), 0u);
  EXPECT_EQ(dropped.runs, 1);
  EXPECT_EQ(LoginAndWait().code, 0);
  EXPECT_EQ(server_->ticket_exchanges(), 1u);
}

}  // namespace
}  // namespace login_test
