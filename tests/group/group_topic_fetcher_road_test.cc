// The topic fetchers against the local test service: pages of at most 50
// topic IDs (given ones and the further ones an answer names), the limit on
// topic information requests side by side, one whole-list fetch shared by
// the callers of one community, and a failed page.
#include <algorithm>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "core/group/topic/topic_info_fetcher.h"
#include "core/group/topic/topic_list_fetcher.h"
#include "platform/base/bind.h"
#include "tests/group/group_topic_road_fixture.h"
#include "testing/support/engine_waiter.h"

namespace group_test {
namespace {

struct FetchAnswer {
  int32_t code = -1;
  std::string message;
  std::vector<std::string> ids;
};

// The answers of one test's fetches, in arrival order.
class Answers {
 public:
  TopicFetchCallback Next() {
    return base::BindOnce(
        [](Answers* self, int32_t code, const std::string& message, const TopicResults& results, const MessageList&) {
          FetchAnswer answer{code, message, {}};
          for (const im::GroupInfoGetResult& result : results) answer.ids.push_back(result.group_id);
          {
            std::lock_guard<std::mutex> lock(self->mutex_);
            self->answers_.push_back(std::move(answer));
          }
          nerova::testing::EngineWaiters().Changed();
        },
        this);
  }
  bool WaitFor(size_t count) {
    return nerova::testing::EngineWaiters().WaitUntil([&] { return Get().size() >= count; });
  }
  std::vector<FetchAnswer> Get() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return answers_;
  }

 private:
  mutable std::mutex mutex_;
  std::vector<FetchAnswer> answers_;
};

std::vector<size_t> PageSizes(const std::vector<std::vector<std::string>>& asked) {
  std::vector<size_t> sizes;
  for (const auto& page : asked) sizes.push_back(page.size());
  return sizes;
}

class TopicFetcherRoadTest : public GroupTopicRoadTest {
 protected:
  void TearDown() override {
    OnLogicThread([&] {
      info_fetcher_.reset();
      list_fetcher_.reset();
    });
    GroupTopicRoadTest::TearDown();
  }
  void MakeFetchers() {
    OnLogicThread([&] {
      info_fetcher_ = std::make_unique<TopicInfoFetcher>();
      info_fetcher_->OnLogin();
      list_fetcher_ = std::make_unique<TopicListFetcher>();
      list_fetcher_->OnLogin();
    });
  }

  std::unique_ptr<TopicInfoFetcher> info_fetcher_;
  std::unique_ptr<TopicListFetcher> list_fetcher_;
  Answers answers_;
};

TEST_F(TopicFetcherRoadTest, GivenTopicsGoInPagesOfFiftyAndAnswerOnceInIDOrder) {
  std::vector<std::string> ids = MakeCommunity({"alice"}, 120);
  Login("alice");
  MakeFetchers();
  // Asked in reverse: the answer is ordered by topic ID all the same; an
  // unknown topic answers with its own code.
  std::vector<std::string> asked(ids.rbegin(), ids.rend());
  asked.push_back(std::string(kCommunity) + "@TOPIC#_zz");
  OnLogicThread([&] { info_fetcher_->GetTopicsInfo(kCommunity, asked, answers_.Next()); });
  ASSERT_TRUE(answers_.WaitFor(1));
  const FetchAnswer answer = answers_.Get()[0];
  ASSERT_EQ(answer.code, 0) << answer.message;
  std::vector<std::string> expected = ids;
  expected.push_back(std::string(kCommunity) + "@TOPIC#_zz");
  EXPECT_EQ(answer.ids, expected);
  EXPECT_EQ(PageSizes(topics_->AskedTopics()), (std::vector<size_t>{50, 50, 21}));
  EXPECT_EQ(answers_.Get().size(), 1u);

  // The parameter and membership refusals.
  OnLogicThread([&] {
    info_fetcher_->GetTopicsInfo("", ids, answers_.Next());
    info_fetcher_->GetTopicsInfo(kCommunity, {}, answers_.Next());
    list_fetcher_->GetTopicList("", answers_.Next());
  });
  ASSERT_TRUE(answers_.WaitFor(4));
  EXPECT_EQ(answers_.Get()[1].message, "community_id is empty");
  EXPECT_EQ(answers_.Get()[2].message, "topic_id_list is empty");
  EXPECT_EQ(answers_.Get()[3].message, "invalid params");
  for (size_t i = 1; i < 4; ++i) EXPECT_EQ(answers_.Get()[i].code, 6017);
}

TEST_F(TopicFetcherRoadTest, AFourthRequestWaitsForOneOfTheFirstThree) {
  std::vector<std::string> ids = MakeCommunity({"alice"}, 4);
  Login("alice");
  MakeFetchers();
  EXPECT_EQ(info_fetcher_->concurrency_limit(), 3u);
  topics_->Hold(true);
  OnLogicThread([&] {
    for (const std::string& id : ids) info_fetcher_->GetTopicsInfo(kCommunity, {id}, answers_.Next());
  });
  ASSERT_TRUE(nerova::testing::EngineWaiters().WaitUntil([&] { return topics_->Held() == 3; }));
  EXPECT_EQ(topics_->Requests(kGetTopic), 3u);
  EXPECT_TRUE(answers_.Get().empty());
  // The held answers release the fourth, which is answered at once.
  topics_->Hold(false);
  ASSERT_TRUE(answers_.WaitFor(4));
  EXPECT_EQ(topics_->Requests(kGetTopic), 4u);
  std::vector<std::string> answered;
  for (const FetchAnswer& answer : answers_.Get()) {
    ASSERT_EQ(answer.ids.size(), 1u);
    answered.push_back(answer.ids[0]);
  }
  std::sort(answered.begin(), answered.end());
  EXPECT_EQ(answered, ids);
}

TEST_F(TopicFetcherRoadTest, CallersOfOneCommunityShareOneWholeListFetch) {
  std::vector<std::string> ids = MakeCommunity({"alice"}, 125);
  messages_->groups().AddGroup("@QRV#_c2", "Community", {"alice"});
  Login("alice");
  MakeFetchers();
  OnLogicThread([&] {
    list_fetcher_->GetTopicList(kCommunity, answers_.Next());
    list_fetcher_->GetTopicList("@QRV#_c2", answers_.Next());
    list_fetcher_->GetTopicList(kCommunity, answers_.Next());
  });
  ASSERT_TRUE(answers_.WaitFor(3));
  const std::vector<FetchAnswer> got = answers_.Get();
  // The first page names 75 further topics: pages of 50 and 25 follow; the
  // second community waits for the first and asks once.
  EXPECT_EQ(PageSizes(topics_->AskedTopics()), (std::vector<size_t>{0, 50, 25, 0}));
  ASSERT_EQ(got[0].code, 0) << got[0].message;
  EXPECT_EQ(got[0].ids, ids);
  EXPECT_EQ(got[1].ids, ids);
  EXPECT_EQ(got[2].code, 0);
  EXPECT_TRUE(got[2].ids.empty());
}

TEST_F(TopicFetcherRoadTest, AFailedPageAnswersTheFailureWithTheEarlierPages) {
  std::vector<std::string> ids = MakeCommunity({"alice"}, 80);
  Login("alice");
  MakeFetchers();
  topics_->Refuse(kGetTopic, 10500, 1);
  OnLogicThread([&] { list_fetcher_->GetTopicList(kCommunity, answers_.Next()); });
  ASSERT_TRUE(answers_.WaitFor(1));
  FetchAnswer answer = answers_.Get()[0];
  EXPECT_EQ(answer.code, 10500);
  EXPECT_EQ(answer.ids, std::vector<std::string>(ids.begin(), ids.begin() + 50));

  // The topic information fetcher answers no results after a failed page.
  topics_->Refuse(kGetTopic, 10500, 1);
  OnLogicThread([&] { info_fetcher_->GetTopicsInfo(kCommunity, ids, answers_.Next()); });
  ASSERT_TRUE(answers_.WaitFor(2));
  answer = answers_.Get()[1];
  EXPECT_EQ(answer.code, 10500);
  EXPECT_TRUE(answer.ids.empty());
}

TEST_F(TopicFetcherRoadTest, RequestsWaitingAtLogoutAreAnsweredOnce) {
  std::vector<std::string> ids = MakeCommunity({"alice"}, 5);
  Login("alice");
  MakeFetchers();
  topics_->Hold(true);
  OnLogicThread([&] {
    for (const std::string& id : ids) info_fetcher_->GetTopicsInfo(kCommunity, {id}, answers_.Next());
    info_fetcher_->OnLogout();
  });
  // The two waiting requests are told at once; the three on the wire answer
  // when their pages do.
  ASSERT_TRUE(answers_.WaitFor(2));
  for (const FetchAnswer& answer : answers_.Get()) EXPECT_EQ(answer.code, 7009);
  topics_->Hold(false);
  ASSERT_TRUE(answers_.WaitFor(5));
  EXPECT_EQ(answers_.Get().size(), 5u);
}

}  // namespace
}  // namespace group_test
