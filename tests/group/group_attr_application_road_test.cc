// Group applications through the engine, its group manager and the local
// test service: a join that waits for approval reaches the owner's list
// (with the applicant's user ID), accepting makes the applicant a member and
// refusing does not, only the owner may answer, the list spans pages and
// both services, one listing runs at a time, and marking read clears the
// unread count.
#include <string>
#include <vector>

#include "tests/group/group_attr_road_fixture.h"

namespace group_test {
namespace {

using Applications = std::vector<im::GroupApplication>;
using ListAnswer = Answer<uint64_t, uint64_t, const Applications&>;

class GroupApplicationRoadTest : public GroupAttrRoadTest {
 protected:
  void SetUp() override {
    GroupAttrRoadTest::SetUp();
    for (const char* group : {"pub", "@QRV#_pub"}) {
      messages_->groups().AddGroup(group, "Public", {"alice"});
      groups_->SetOwner(group, "alice");
    }
  }
  void SwitchTo(const std::string& user_id) {
    Logout();
    SettledLogin(user_id);
  }
  void Apply(const std::string& group_id) {
    auto joined = Call<bool>([&](auto cb) { engine_->JoinGroup(group_id, "let me in", cb); });
    ASSERT_EQ(joined.code, 0) << joined.message;
  }
  ListAnswer List() {
    return Call<uint64_t, uint64_t, const Applications&>([&](auto cb) { engine_->GetGroupApplicationList(cb); });
  }
  int32_t Respond(im::GroupApplication application, int32_t type, const std::string& reason) {
    application.response_type = type;
    application.response_message = reason;
    return Call<>([&](auto cb) { engine_->ResponseGroupApplication(application, cb); }).code;
  }
};

TEST_F(GroupApplicationRoadTest, TheOwnerAcceptsOneApplicantAndRefusesAnother) {
  SwitchTo("bob");
  Apply("pub");
  SwitchTo("carol");
  Apply("@QRV#_pub");
  EXPECT_EQ(attrs_->PendingApplications(), (std::vector<std::string>{"pub:bob", "@QRV#_pub:carol"}));

  SwitchTo("alice");
  ListAnswer listed = List();
  ASSERT_EQ(listed.code, 0) << listed.message;
  const Applications applications = std::get<2>(listed.results);
  ASSERT_EQ(applications.size(), 2u);
  // The group service's applications come before the community service's.
  EXPECT_EQ(applications[0].group_id, "pub");
  EXPECT_EQ(applications[0].from_user_id, "bob");
  EXPECT_EQ(applications[0].to_user_id, "alice");
  EXPECT_EQ(applications[0].application_type, 1);
  EXPECT_EQ(applications[0].response_status, 1);
  EXPECT_EQ(applications[0].response_type, 0);
  EXPECT_EQ(applications[0].request_message, "let me in");
  EXPECT_EQ(applications[1].from_user_id, "carol");
  EXPECT_EQ(std::get<1>(listed.results), 2u);  // unread

  EXPECT_EQ(Respond(applications[0], 1, "welcome"), 0);
  EXPECT_EQ(Respond(applications[1], 2, "no"), 0);
  EXPECT_TRUE(messages_->groups().IsMember("pub", "bob"));
  EXPECT_FALSE(messages_->groups().IsMember("@QRV#_pub", "carol"));
  EXPECT_TRUE(attrs_->PendingApplications().empty());
  EXPECT_EQ(attrs_->Requests("million_group_open_svc.handle_apply_join_group_request"), 1u);
  // Answered once: a second answer is refused by the server.
  EXPECT_EQ(Respond(applications[0], 1, "again"), 10004);

  // The list now shows both as handled by alice, with her answers.
  const Applications handled = std::get<2>(List().results);
  ASSERT_EQ(handled.size(), 2u);
  EXPECT_EQ(handled[0].response_status, 3);
  EXPECT_EQ(handled[0].response_type, 1);
  EXPECT_EQ(handled[1].response_type, 2);
  EXPECT_EQ(handled[1].response_message, "no");
}

TEST_F(GroupApplicationRoadTest, OnlyTheOwnerSeesAndAnswersApplications) {
  SwitchTo("bob");
  Apply("pub");
  ListAnswer listed = List();
  EXPECT_EQ(listed.code, 0);
  EXPECT_TRUE(std::get<2>(listed.results).empty());
  // bob knows nothing to answer with; a made-up application is refused.
  im::GroupApplication forged;
  forged.group_id = "pub";
  forged.from_user_id = "bob";
  forged.application_type = 1;
  EXPECT_EQ(Respond(forged, 1, ""), 10004);
  EXPECT_FALSE(messages_->groups().IsMember("pub", "bob"));
  // Without either user ID nothing is sent; neither for an unknown type.
  forged.from_user_id.clear();
  EXPECT_EQ(Respond(forged, 1, ""), 6017);
  forged.from_user_id = "bob";
  forged.application_type = 7;
  EXPECT_EQ(Respond(forged, 1, ""), 6017);
  EXPECT_EQ(attrs_->Requests("group_open_svc.handle_apply_join_group_request"), 1u);
}

TEST_F(GroupApplicationRoadTest, ListingFetchesEveryPageRunsOnceAndReadClearsUnread) {
  SwitchTo("bob");
  for (int i = 0; i < 12; ++i) {
    const std::string group_id = "p" + std::to_string(i);
    messages_->groups().AddGroup(group_id, "Public", {"alice"});
    groups_->SetOwner(group_id, "alice");
    Apply(group_id);
  }
  SwitchTo("alice");
  // A second listing while one runs is refused at once; the first answers.
  std::vector<std::shared_ptr<ListAnswer>> answers;
  std::mutex mutex;
  for (int i = 0; i < 2; ++i) {
    auto answer = std::make_shared<ListAnswer>();
    answers.push_back(answer);
    engine_->GetGroupApplicationList(
        [answer, &mutex](int32_t code, const std::string& message, uint64_t value, uint64_t unread,
                         const Applications& applications) {
          {
            std::lock_guard<std::mutex> lock(mutex);
            answer->code = code;
            answer->message = message;
            answer->results = std::make_tuple(value, unread, applications);
            answer->answered = true;
          }
          nerova::testing::EngineWaiters().Changed();
        });
  }
  ASSERT_TRUE(nerova::testing::EngineWaiters().WaitUntil([&] {
    std::lock_guard<std::mutex> lock(mutex);
    return answers[0]->answered && answers[1]->answered;
  }));
  EXPECT_EQ(answers[1]->code, 6015);
  EXPECT_EQ(answers[1]->message, "last request is running");
  ASSERT_EQ(answers[0]->code, 0) << answers[0]->message;
  EXPECT_EQ(std::get<2>(answers[0]->results).size(), 12u);
  EXPECT_EQ(std::get<1>(answers[0]->results), 12u);
  EXPECT_EQ(attrs_->Requests("group_open_svc.get_pendency"), 2u);
  EXPECT_EQ(attrs_->Requests("million_group_open_svc.get_pendency"), 1u);

  // Marked read at the server's time now (a second on, rounded up): none
  // of them is unread any more.
  auto read = Call<>([&](auto cb) { engine_->SetGroupApplicationListRead(0, cb); });
  EXPECT_EQ(read.code, 0) << read.message;
  EXPECT_EQ(std::get<1>(List().results), 0u);
}

}  // namespace
}  // namespace group_test
