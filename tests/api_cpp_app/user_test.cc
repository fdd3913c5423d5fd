// The user operations of V2KEVManager through libnerova.so: argument errors
// answered 6017 at once on the calling thread, the login user's own profile
// and status set and read back through the local test service, and the
// modify flag sending only the fields it names.
#include <nerova/V2KEVManager.h>

#include <functional>
#include <string>

#include "tests/api_cpp_app/app_fixture.h"

namespace app_test {
namespace {

class UserTest : public AppTest {
 protected:
  void SetUp() override {
    AppTest::SetUp();
    ASSERT_TRUE(Init());
    ASSERT_TRUE(LogIn("alice"));
  }

  // Waits for |callback|'s one report on the main queue; its code.
  template <typename Recorder>
  int Answer(const Recorder& callback) {
    if (!callback.Wait()) return -1;
    EXPECT_TRUE(DrainMainQueue());
    EXPECT_EQ(callback.calls(), 1);
    EXPECT_TRUE(callback.all_on_main_queue());
    return callback.code();
  }
};

TEST_F(UserTest, ArgumentErrorsAnswerAtOnce) {
  const NQV2KEVStringVector none;
  V2KEVUserFullInfo unchanged;
  unchanged.nickName = "set but not flagged";
  V2KEVUserStatus no_text;
  struct Case {
    const char* text;
    std::function<const ReportLog*()> call;
  };
  RecordingValueCallback<NQV2KEVUserFullInfoVector> infos;
  RecordingValueCallback<NQV2KEVUserStatusVector> statuses;
  RecordingCallback plain[4];
  const Case cases[] = {
      {"userIDList is empty", [&] { manager_->GetUsersInfo(none, &infos); return &infos; }},
      {"no userinfo changed", [&] { manager_->SetSelfInfo(unchanged, &plain[0]); return &plain[0]; }},
      {"userIDList is empty", [&] { manager_->SubscribeUserInfo(none, &plain[1]); return &plain[1]; }},
      {"userIDList is empty", [&] { manager_->GetUserStatus(none, &statuses); return &statuses; }},
      {"status.customStatus is empty", [&] { manager_->SetSelfStatus(no_text, &plain[2]); return &plain[2]; }},
      {"userIDList is empty", [&] { manager_->SubscribeUserStatus(none, &plain[3]); return &plain[3]; }},
  };
  for (const Case& c : cases) {
    const ReportLog* log = c.call();
    ASSERT_EQ(log->calls(), 1) << c.text;  // during the call
    EXPECT_EQ(log->code(), 6017) << c.text;
    EXPECT_EQ(log->desc(), c.text);
    EXPECT_FALSE(log->all_on_main_queue()) << c.text;
  }
  // Without a callback nothing happens.
  manager_->GetUsersInfo(none, nullptr);
  manager_->SetSelfStatus(no_text, nullptr);

  // The unsubscribe calls pass an empty list on: the engine answers.
  RecordingCallback unsubscribed;
  manager_->UnsubscribeUserStatus(none, &unsubscribed);
  EXPECT_GE(Answer(unsubscribed), 0);
}

TEST_F(UserTest, OwnProfileAndStatusAreSetAndReadBack) {
  // Only the flagged fields are sent: the signature set here stays unsent.
  V2KEVUserFullInfo info;
  info.nickName = "Alice A.";
  info.selfSignature = "not sent";
  info.customInfo.Insert("mood", V2KEVBuffer(reinterpret_cast<const unsigned char*>("calm"), 4));
  info.modifyFlag = V2KEV_USER_INFO_MODIFY_FLAG_NICK | V2KEV_USER_INFO_MODIFY_FLAG_CUSTOM_INFO;
  RecordingCallback set;
  manager_->SetSelfInfo(info, &set);
  ASSERT_EQ(Answer(set), 0) << set.desc();

  NQV2KEVStringVector ids;
  ids.PushBack("alice");
  RecordingValueCallback<NQV2KEVUserFullInfoVector> read;
  manager_->GetUsersInfo(ids, &read);
  ASSERT_EQ(Answer(read), 0) << read.desc();
  const NQV2KEVUserFullInfoVector users = read.value();
  ASSERT_EQ(users.Size(), 1u);
  EXPECT_EQ(Text(users[0].userID), "alice");
  EXPECT_EQ(Text(users[0].nickName), "Alice A.");
  EXPECT_EQ(Text(users[0].selfSignature), "");
  ASSERT_TRUE(users[0].customInfo.Count("mood"));
  EXPECT_EQ(Bytes(users[0].customInfo.Get("mood")), "calm");

  V2KEVUserStatus status;
  status.customStatus = "in a meeting";
  RecordingCallback status_set;
  manager_->SetSelfStatus(status, &status_set);
  ASSERT_EQ(Answer(status_set), 0) << status_set.desc();
  RecordingValueCallback<NQV2KEVUserStatusVector> status_read;
  manager_->GetUserStatus(ids, &status_read);
  ASSERT_EQ(Answer(status_read), 0) << status_read.desc();
  ASSERT_EQ(status_read.value().Size(), 1u);
  EXPECT_EQ(Text(status_read.value()[0].userID), "alice");
  EXPECT_EQ(Text(status_read.value()[0].customStatus), "in a meeting");
}

}  // namespace
}  // namespace app_test
