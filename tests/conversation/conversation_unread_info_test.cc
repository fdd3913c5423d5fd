// ConversationUnreadInfo over a real storage and cache: received C2C
// messages deleted in the cloud (event 10019) leave their conversation's
// unread count when they were unread, in memory and in the table; totals
// keep up with a stream of changes and never answer a question with a
// count that misses a change made before it.
#include "core/conversation/unread/conversation_unread_info.h"

#include <gtest/gtest.h>

#include "conversation/conversation_test_env.h"
#include "conversation/fake_providers.h"
#include "core/conversation/cache/conversation_cache.h"
#include "core/conversation/query/conversation_info_supplement.h"
#include "core/storage/notify/notify_center.h"
#include "testing/support/null_conversation_observer.h"

namespace conversation_test {
namespace {

class UnreadInfoTest : public StorageTest {
 protected:
  UnreadInfoTest() {
    supplement_->SetBriefUserInfoProvider(&providers_);
    supplement_->SetBriefGroupInfoProvider(&providers_);
    supplement_->SetMessageProvider(&providers_);
    supplement_->SetConversationStorage(storage_);
    cache_->SetConversationInfoSupplement(supplement_);
    cache_->SetConversationStorage(storage_);
    cache_->Init();
    unread_.SetConversationCache(cache_);
    unread_.SetConversationStorage(storage_);
    unread_.Init();
  }
  ~UnreadInfoTest() override {
    unread_.Uninit();
    cache_->Uninit();
  }

  static im::MessageKey Received(const std::string& from, uint64_t time) {
    im::MessageKey key;
    key.message_type = 1;
    key.sender_user_id = from;
    key.receiver_user_id = "alice";
    key.server_time = time;
    key.random = time;
    return key;
  }

  FakeProviders providers_;
  NotifyCenter bus_;
  std::shared_ptr<ConversationInfoSupplement> supplement_ = std::make_shared<ConversationInfoSupplement>(&bus_);
  std::shared_ptr<ConversationCache> cache_ = std::make_shared<ConversationCache>();
  ConversationUnreadInfo unread_{&bus_};
};

TEST_F(UnreadInfoTest, ReceivedMessagesDeletedInTheCloudLeaveTheUnreadCount) {
  struct Case {
    const char* peer;
    uint64_t unread;
    std::vector<uint64_t> deleted;  // message times; the peer's read time is 100
    uint64_t expected;
  } cases[] = {
      {"bob", 5, {150, 160, 50}, 3},  // the one read before is not counted
      {"carol", 1, {150, 160}, 0},    // never below 0
      {"dave", 2, {100}, 2},          // a message at the read time was read
  };
  std::vector<std::shared_ptr<im::Conversation>> rows;
  for (const Case& c : cases) {
    auto row = C2C(c.peer, 10, c.unread);
    row->c2c_read_timestamp = 100;
    rows.push_back(row);
  }
  storage_->InsertConversationList(rows, true);
  Drain();

  for (const Case& c : cases) {
    std::vector<im::MessageKey> keys;
    for (uint64_t time : c.deleted) keys.push_back(Received(c.peer, time));
    bus_.Post(ConversationUnreadInfo::kC2CMessagesDeletedEvent, std::string(c.peer), keys);
  }
  // A peer without a stored conversation gets no row.
  bus_.Post(ConversationUnreadInfo::kC2CMessagesDeletedEvent, std::string("erin"),
            std::vector<im::MessageKey>{Received("erin", 150)});
  // The cache loads one after another: a load queued last ends after them.
  bool loaded = false;
  cache_->GetConversationList({{1, "zed"}}, base::BindOnce([](bool* loaded, int32_t, const std::string&,
                                                              const ConversationCache::ConversationList&) {
                                              *loaded = true;
                                            },
                                            &loaded));
  ASSERT_TRUE(env_.RunUntil([&] { return loaded; }));
  Drain();

  Listed stored = ByKeys({{1, "bob"}, {1, "carol"}, {1, "dave"}, {1, "erin"}});
  ASSERT_EQ(stored.list.size(), 3u);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.peer);
    auto cached = cache_->GetCachedConversationList({{1, c.peer}});
    ASSERT_EQ(cached.size(), 1u);
    EXPECT_EQ(cached.begin()->second->unread_message_count, c.expected);
    for (const auto& row : stored.list) {
      if (row->user_id == c.peer) { EXPECT_EQ(row->unread_message_count, c.expected); }
    }
  }
  env_.RunUntilIdle();
}

// Reports the overall total's changes with the fake time they came at.
class TotalRecorder : public nerova::testing::NullConversationObserver {
 public:
  explicit TotalRecorder(const base::test::TaskEnvironment* env) : env_(env), start_(env->NowTicks()) {}
  void OnTotalUnreadMessageCountChanged(const im::ConversationListFilter* filter, uint64_t count) override {
    if (filter != nullptr && filter->IsNull()) totals.push_back({ElapsedMs(), count});
  }

  int64_t ElapsedMs() const { return (env_->NowTicks() - start_).InMilliseconds(); }

  struct Total {
    int64_t at_ms;
    uint64_t count;
  };
  std::vector<Total> totals;

 private:
  const base::test::TaskEnvironment* env_;
  base::TimeTicks start_;
};

// A text reaches bob's conversation every 100 ms for 10 s (its row changes,
// then the manager's trigger), faster than the recount's 250 ms delay. The
// questions asked as the stream starts and while it goes on are each
// answered within the quarter of a second a question waits at most, with
// every text before them, and the growing total is reported within the
// recount's maximum wait, not only once the stream stops.
TEST_F(UnreadInfoTest, ASteadyStreamOfChangesHoldsNeitherQuestionsNorTheTotalBack) {
  auto recorder = std::make_shared<TotalRecorder>(&env_);
  unread_.SetConversationObserver(recorder);
  storage_->InsertConversationList({C2C("bob", 10, 0)}, true);
  Drain();

  struct Answer {
    int64_t asked_ms = -1;
    uint64_t texts_before = 0;
    int64_t at_ms = -1;
    int32_t code = -1;
    uint64_t count = 0;
  };
  // Shared with the callbacks: unanswered, they are answered at the Uninit
  // of the fixture's end.
  auto answers = std::make_shared<std::vector<Answer>>();
  auto ask = [&](uint64_t texts_before) {
    answers->push_back(Answer{recorder->ElapsedMs(), texts_before});
    unread_.GetUnreadMessageCount(
        im::ConversationListFilter(),
        base::BindOnce(
            [](const std::shared_ptr<std::vector<Answer>>& answers, size_t index,
               const std::shared_ptr<TotalRecorder>& clock, int32_t code, const std::string&,
               const im::ConversationListFilter&, uint64_t count) {
              Answer& answer = (*answers)[index];
              answer.at_ms = clock->ElapsedMs();
              answer.code = code;
              answer.count = count;
            },
            answers, answers->size() - 1, recorder));
  };
  constexpr int kTexts = 100;
  ask(0);
  for (int i = 1; i <= kTexts; ++i) {
    storage_->InsertConversationList({C2C("bob", 10 + i, i)}, true);
    unread_.OnConversationListLoaded();
    if (i == 31 || i == 67) ask(i);
    env_.FastForwardBy(base::Milliseconds(100));
    // The recount the timer started (if it did) has answered.
    Drain();
  }
  ASSERT_EQ(answers->size(), 3u);
  for (const Answer& answer : *answers) {
    SCOPED_TRACE(answer.asked_ms);
    EXPECT_EQ(answer.code, 0);
    EXPECT_GE(answer.at_ms, answer.asked_ms);
    // Counted within the wait; the answer is taken in at the end of the
    // 100 ms step the count comes in.
    EXPECT_LE(answer.at_ms - answer.asked_ms, ConversationUnreadInfo::kQuestionMaxWaitMs + 100);
    EXPECT_GE(answer.count, answer.texts_before);
  }
  const int64_t max_wait = ConversationUnreadInfo::kRecountMaxWaitMs;
  // While the stream lasts, a change is reported at least every maximum
  // wait, each with the total of then (a text every 100 ms, the first at
  // 0 ms). A count is taken in within the 100 ms step it is made in, or at
  // its end: whichever comes first, the counting thread or the step.
  ASSERT_FALSE(recorder->totals.empty());
  int64_t last_ms = 0;
  uint64_t last_count = 0;
  for (const TotalRecorder::Total& total : recorder->totals) {
    SCOPED_TRACE(total.at_ms);
    EXPECT_LE(total.at_ms - last_ms, max_wait + 100);
    EXPECT_GT(total.count, last_count);
    EXPECT_LE(total.count, static_cast<uint64_t>(total.at_ms / 100 + 1));
    last_ms = total.at_ms;
    last_count = total.count;
  }
  EXPECT_GE(last_ms, kTexts * 100 - max_wait);

  // Once the stream stops, the last total follows within the delay.
  env_.FastForwardBy(base::Milliseconds(ConversationUnreadInfo::kRecountDelayMs));
  Drain();
  EXPECT_EQ(recorder->totals.back().count, static_cast<uint64_t>(kTexts));
  env_.RunUntilIdle();
}

// A change that comes while the recount's statement is on its way: that
// count misses it. It answers the questions asked before the change, but
// neither those asked after it nor, for the next second, questions that
// would take it from memory: they wait for the recount the change started.
TEST_F(UnreadInfoTest, ACountThatMissesALaterChangeAnswersNoQuestionAskedAfterIt) {
  storage_->InsertConversationList({C2C("bob", 10, 1)}, true);
  Drain();
  struct Answers {
    std::vector<std::pair<std::string, uint64_t>> got;
  };
  // Shared with the callbacks: unanswered ones are answered at the Uninit
  // of the fixture's end.
  auto answers = std::make_shared<Answers>();
  auto ask = [&](const std::string& name) {
    unread_.GetUnreadMessageCount(
        im::ConversationListFilter(),
        base::BindOnce(
            [](const std::shared_ptr<Answers>& answers, const std::string& name, int32_t code, const std::string&,
               const im::ConversationListFilter&, uint64_t count) {
              EXPECT_EQ(code, 0) << name;
              answers->got.emplace_back(name, count);
            },
            answers, name));
  };
  using Got = std::vector<std::pair<std::string, uint64_t>>;

  ask("before the count");
  unread_.FireRecountForTesting();  // the statement is posted
  ask("before the change");
  storage_->InsertConversationList({C2C("bob", 11, 2)}, true);
  unread_.OnConversationListLoaded();  // the change, as the manager reports it
  ask("after the change");
  Drain();
  EXPECT_EQ(answers->got, (Got{{"before the count", 1}, {"before the change", 1}}));
  ask("after the count");
  env_.RunUntilIdle();
  EXPECT_EQ(answers->got.size(), 2u);

  env_.FastForwardBy(base::Milliseconds(ConversationUnreadInfo::kRecountMaxWaitMs));
  Drain();
  EXPECT_EQ(answers->got,
            (Got{{"before the count", 1}, {"before the change", 1}, {"after the change", 2}, {"after the count", 2}}));
  // With no change since, a question is answered from memory at once.
  ask("from memory");
  EXPECT_EQ(answers->got.size(), 5u);
  EXPECT_EQ(answers->got.back(), (std::pair<std::string, uint64_t>{"from memory", 2}));
  env_.RunUntilIdle();
}

}  // namespace
}  // namespace conversation_test
