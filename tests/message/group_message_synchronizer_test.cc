// GroupMessageSynchronizer's ranges on a fake clock, with a scripted server
// in place of the group cloud fetcher: a range is asked for in pages up to
// the top of the sequences, a long one to its end unless a long stretch
// brings nothing, a range of the group asked for meanwhile joins it (older
// messages first, also before the page under way, and in place of a fetch
// by count it covers), a page is tried as often as the fetch may (after
// waits that follow the setting), and the fetches of a group the user left
// end at once and ask for nothing more.
#include "core/message/sync/group_message_synchronizer.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <map>
#include <optional>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "core/storage/config/system_config.h"
#include "platform/base/bind.h"
#include "platform/base/thread_task_runner_handle.h"
#include "testing/support/task_environment.h"

namespace {

using Range = std::pair<uint64_t, uint64_t>;
using Kind = GroupMessageSynchronizer::RangeKind;
constexpr uint64_t kTop = std::numeric_limits<uint64_t>::max();
constexpr uint32_t kTries = GroupMessageSynchronizer::kMaxRetries;
constexpr base::TimeDelta kBuiltInWait = SystemConfig::kDefaultGroupFetchRetryDelay;

// Stores every message handed over at once.
class StoringDelegate : public GroupMessageSynchronizerDelegate {
 public:
  void OnSynchronizeGroupMessage(const std::string& group_id, const std::vector<std::shared_ptr<im::Message>>& messages,
                                 base::OnceCallback<void(bool all_stored)> stored) override {
    for (const auto& message : messages) handed[group_id].push_back(message->sequence);
    std::move(stored).Run(true);
  }
  std::map<std::string, std::vector<uint64_t>> handed;
};

class GroupMessageSynchronizerTest : public ::testing::Test {
 protected:
  // A request the scripted server has not answered yet.
  struct Request {
    std::string group_id;
    std::vector<uint64_t> sequences;
    GroupMessageSynchronizer::CloudAnswer answer;
  };

  GroupMessageSynchronizerTest()
      : synchronizer_(base::BindRepeating(&GroupMessageSynchronizerTest::Fetch, base::Unretained(this))) {
    synchronizer_.SetDelegate(&delegate_);
  }
  ~GroupMessageSynchronizerTest() override {
    synchronizer_.Uninit();
    SystemConfig::GetInstance()->SetGroupFetchRetryDelay(kBuiltInWait.InMilliseconds());
  }

  // Answers on the next turn with a message for each sequence asked for
  // (a fetch by count: the |count| below its position, newest first) that
  // the group holds, unless the group refuses; holds the answers of the
  // groups in |held_|.
  void Fetch(const std::string& group_id, const im::MessageListGetOption& option,
             GroupMessageSynchronizer::CloudAnswer answer) {
    ++requests_[group_id];
    std::vector<uint64_t> sequences = option.sequence_list;
    if (!sequences.empty()) {
      asked_[group_id].emplace_back(sequences.front(), sequences.back());
      EXPECT_EQ(option.count, sequences.size());
    } else if (option.from_position) {
      for (uint64_t s = option.from_position->sequence - 1; s > 0 && sequences.size() < option.count; --s) {
        sequences.push_back(s);
      }
    }
    if (held_.count(group_id) != 0) {
      waiting_.push_back(Request{group_id, sequences, std::move(answer)});
      return;
    }
    base::ThreadTaskRunnerHandle::Get()->PostTask(
        FROM_HERE, base::BindOnce(
                       [](GroupMessageSynchronizerTest* test, bool refused, const std::string& group_id,
                          const std::vector<uint64_t>& sequences, GroupMessageSynchronizer::CloudAnswer answer) {
                         if (refused) return std::move(answer).Run(6012, "refused", {}, {}, false);
                         test->Answer(group_id, sequences, std::move(answer));
                       },
                       base::Unretained(this), refusing_.count(group_id) != 0, group_id, sequences,
                       std::move(answer)));
  }

  void Answer(const std::string& group_id, const std::vector<uint64_t>& sequences,
              GroupMessageSynchronizer::CloudAnswer answer) {
    std::vector<std::shared_ptr<im::Message>> messages;
    const auto latest = latest_.find(group_id);
    for (uint64_t sequence : sequences) {
      if (latest != latest_.end() && sequence > latest->second) continue;
      auto message = std::make_shared<im::Message>();
      message->group_id = group_id;
      message->sequence = sequence;
      messages.push_back(std::move(message));
    }
    std::move(answer).Run(0, "", messages, {}, true);
  }

  // Answers the held requests, in the order they came.
  void AnswerHeld() {
    std::vector<Request> waiting = std::move(waiting_);
    waiting_.clear();
    for (Request& request : waiting) Answer(request.group_id, request.sequences, std::move(request.answer));
  }

  // Starts a range; its stored pages and its ends land in |stored| and
  // |ends|.
  void FetchRange(const std::string& group_id, uint64_t first, uint64_t last, uint32_t tries,
                  std::vector<Range>* stored, std::vector<bool>* ends, Kind kind = Kind::kGap) {
    synchronizer_.FetchGroupRange(
        group_id, first, last, kind, tries,
        base::BindRepeating([](std::vector<Range>* out, uint64_t a, uint64_t b) { out->emplace_back(a, b); }, stored),
        base::BindOnce([](std::vector<bool>* out, bool complete) { out->push_back(complete); }, ends));
  }

  base::test::TaskEnvironment env_;
  StoringDelegate delegate_;
  std::map<std::string, int> requests_;
  std::map<std::string, std::vector<Range>> asked_;
  std::set<std::string> refusing_;
  std::set<std::string> held_;
  std::vector<Request> waiting_;
  // The group's last message; none above it (absent: every sequence has
  // one).
  std::map<std::string, uint64_t> latest_;
  GroupMessageSynchronizer synchronizer_;
};

// Each page asks for what it counts, also when the range ends at the
// highest sequence there is (its last page must not count on the one after
// it).
TEST_F(GroupMessageSynchronizerTest, ARangeUpToTheTopSequenceIsFetchedInPagesAndEndsOnce) {
  struct Case {
    const char* name;
    uint64_t first;
    uint64_t last;
    std::vector<Range> pages;
  };
  const Case cases[] = {
      {"one sequence at the top", kTop, kTop, {{kTop, kTop}}},
      {"two pages to the top", kTop - 149, kTop, {{kTop - 149, kTop - 50}, {kTop - 49, kTop}}},
      {"a page to the top", kTop - 99, kTop, {{kTop - 99, kTop}}},
      {"from 0 (as 1)", 0, 101, {{1, 100}, {101, 101}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string group = c.name;
    std::vector<Range> stored;
    std::vector<bool> ends;
    FetchRange(group, c.first, c.last, kTries, &stored, &ends);
    env_.RunUntilIdle();
    EXPECT_EQ(asked_[group], c.pages);
    EXPECT_EQ(stored, c.pages);
    EXPECT_EQ(ends, std::vector<bool>{true});
    EXPECT_EQ(delegate_.handed[group].size(), c.pages.back().second - c.pages.front().first + 1);
  }
}

// However long the range (a reconnection after a long absence), it is
// fetched to its end; a stretch of kMaxEmptySequences sequences without a
// message (past the group's last one, a damaged sequence) ends it, given
// up, and leaves the rest unasked.
TEST_F(GroupMessageSynchronizerTest, ALongRangeIsFetchedToItsEndUnlessALongStretchBringsNothing) {
  constexpr uint64_t kEmpty = GroupMessageSynchronizer::kMaxEmptySequences;
  constexpr uint64_t kPage = GroupMessageSynchronizer::kPageSequences;
  struct Case {
    const char* name;
    uint64_t first;
    uint64_t last;
    std::optional<uint64_t> latest;  // the group's last message
    uint64_t stored_through;
    bool complete;
  };
  const Case cases[] = {
      {"every sequence a message", 1, kEmpty + 500, std::nullopt, kEmpty + 500, true},
      {"a damaged end past the last message", 500, kTop, kEmpty + 500, kEmpty + 500 + kEmpty + 99, false},
      {"no message at all", 1, 1'000'000, 0, kEmpty, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string group = c.name;
    if (c.latest) latest_[group] = *c.latest;
    std::vector<Range> stored;
    std::vector<bool> ends;
    FetchRange(group, c.first, c.last, kTries, &stored, &ends);
    env_.RunUntilIdle();
    ASSERT_FALSE(stored.empty());
    EXPECT_EQ(stored.front().first, c.first);
    EXPECT_EQ(stored.back().second, c.stored_through);
    EXPECT_EQ(requests_[group], static_cast<int>((c.stored_through - c.first) / kPage + 1));
    EXPECT_EQ(delegate_.handed[group].size(), std::min(c.stored_through, c.latest.value_or(kTop)) - c.first + 1);
    EXPECT_EQ(ends, std::vector<bool>{c.complete});
  }
}

// The login's fetch of the newest messages is under way (its answer not
// come yet, or a retry waiting) when a reconnection asks for every missed
// one: they are asked for at once, the page under way is dropped and
// fetched again in its turn, and the app gets each message once, oldest
// first. A range above the page under way joins after it. Each fetch ends
// once, when all is stored.
TEST_F(GroupMessageSynchronizerTest, ARangeAskedForMeanwhileJoinsTheGroupsFetchOlderMessagesFirst) {
  struct Case {
    const char* name;
    bool refused;  // the page under way failed and waits for its retry
    Range under_way;
    Range joining;
    std::vector<Range> asked;
    Range handed;
  };
  const Case cases[] = {
      {"below, answer under way", false, {2982, 3001}, {2, 3001}, {{2982, 3001}, {2, 101}}, {2, 3001}},
      {"below, retry waiting", true, {2982, 3001}, {2, 3001}, {{2982, 3001}, {2, 101}}, {2, 3001}},
      {"above", false, {1, 150}, {140, 400}, {{1, 100}}, {1, 400}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string group = c.name;
    (c.refused ? refusing_ : held_).insert(group);
    std::vector<Range> stored;
    std::vector<bool> ends;
    FetchRange(group, c.under_way.first, c.under_way.second, kTries, &stored, &ends, Kind::kSynchronization);
    env_.RunUntilIdle();
    refusing_.erase(group);
    FetchRange(group, c.joining.first, c.joining.second, kTries, &stored, &ends, Kind::kSynchronization);
    EXPECT_EQ(asked_[group], c.asked);
    held_.erase(group);
    AnswerHeld();
    env_.FastForwardBy(base::TimeDelta::FromMinutes(1));
    env_.RunUntilIdle();
    std::vector<uint64_t> expected;
    for (uint64_t s = c.handed.first; s <= c.handed.second; ++s) expected.push_back(s);
    EXPECT_EQ(delegate_.handed[group], expected);
    ASSERT_FALSE(stored.empty());
    EXPECT_EQ(stored.back().second, c.handed.second);
    EXPECT_EQ(ends, (std::vector<bool>{true, true}));
  }
}

// A reconnection's range covers what the login's fetch by count asks for:
// that fetch ends at once, its answer is dropped, and the range brings its
// messages in order. A fetch by count of the newest messages, whose
// sequences are not known, goes on.
TEST_F(GroupMessageSynchronizerTest, ARangeEndsTheFetchesByCountOfItsGroupThatItCovers) {
  held_.insert("g");
  std::vector<bool> by_count, newest, ends;
  std::vector<Range> stored;
  synchronizer_.SynchronizeGroupMessage(
      "g", 20, 0, 3001, base::BindOnce([](std::vector<bool>* out, bool c) { out->push_back(c); }, &by_count));
  synchronizer_.SynchronizeGroupMessage(
      "g", 20, 0, 0, base::BindOnce([](std::vector<bool>* out, bool c) { out->push_back(c); }, &newest));
  FetchRange("g", 2, 3001, kTries, &stored, &ends, Kind::kSynchronization);
  EXPECT_EQ(by_count, std::vector<bool>{false});
  EXPECT_TRUE(newest.empty());
  ASSERT_EQ(waiting_.size(), 3u);
  ASSERT_EQ(waiting_.front().sequences.size(), 20u);

  held_.clear();
  AnswerHeld();
  env_.RunUntilIdle();
  std::vector<uint64_t> expected;
  for (uint64_t s = 2; s <= 3001; ++s) expected.push_back(s);
  EXPECT_EQ(delegate_.handed["g"], expected);
  EXPECT_EQ(ends, std::vector<bool>{true});
  EXPECT_EQ(newest, std::vector<bool>{true});
  EXPECT_EQ(by_count, std::vector<bool>{false});
}

// A refused page is asked for again after 1 s, 2 s, 4 s, ... up to 30 s
// (or the set first wait, doubling up to 30 times it), as many times as
// the fetch may try; then the fetch ends, given up.
TEST_F(GroupMessageSynchronizerTest, ARefusedPageIsTriedAsOftenAsTheFetchMayAfterTheSetWaits) {
  struct Case {
    const char* name;
    uint32_t tries;
    int64_t first_wait_ms;  // 0: the built-in one
    std::vector<int64_t> waits_ms;
  };
  const Case cases[] = {
      {"built-in waits", kTries, 0, {1000, 2000, 4000, 8000, 16000, 30000, 30000}},
      {"set waits", kTries, 50, {50, 100, 200, 400, 800, 1500, 1500}},
      {"one try", 1, 0, {}},
      {"three tries", 3, 0, {1000, 2000}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SystemConfig::GetInstance()->SetGroupFetchRetryDelay(c.first_wait_ms != 0 ? c.first_wait_ms
                                                                              : kBuiltInWait.InMilliseconds());
    const std::string group = c.name;
    refusing_.insert(group);
    std::vector<Range> stored;
    std::vector<bool> ends;
    FetchRange(group, 10, 20, c.tries, &stored, &ends);
    env_.RunUntilIdle();
    std::vector<int64_t> waits;
    while (ends.empty()) {
      const base::TimeDelta wait = env_.NextMainThreadPendingTaskDelay();
      ASSERT_NE(wait, base::TimeDelta::Max()) << "a try that is neither made nor given up";
      waits.push_back(wait.InMilliseconds());
      env_.FastForwardBy(wait);
      env_.RunUntilIdle();
    }
    EXPECT_EQ(waits, c.waits_ms);
    EXPECT_EQ(requests_[group], static_cast<int>(c.tries));
    EXPECT_EQ(ends, std::vector<bool>{false});
    EXPECT_TRUE(stored.empty());
  }
}

// The user left the group: its fetches end at once, given up, whether a
// retry waits or an answer is on its way; nothing more is asked for or
// handed on, and other groups' fetches go on.
TEST_F(GroupMessageSynchronizerTest, TheFetchesOfALeftGroupEndAtOnceAndAskForNothingMore) {
  refusing_.insert("left");
  held_.insert("left-too");
  std::vector<Range> stored_left, stored_held, stored_other;
  std::vector<bool> ends_left, ends_held, ends_other, ends_by_count;
  FetchRange("left", 1, 300, kTries, &stored_left, &ends_left);
  synchronizer_.FetchGroupRange("left-too", 1, 300, Kind::kSynchronization, kTries, {},
                                base::BindOnce([](std::vector<bool>* out, bool c) { out->push_back(c); }, &ends_held));
  synchronizer_.SynchronizeGroupMessage(
      "left", 20, 0, 0, base::BindOnce([](std::vector<bool>* out, bool c) { out->push_back(c); }, &ends_by_count));
  held_.insert("other");
  FetchRange("other", 1, 150, kTries, &stored_other, &ends_other);
  env_.RunUntilIdle();
  ASSERT_EQ(requests_["left"], 2);  // the range's page and the fetch by count, both refused
  ASSERT_EQ(waiting_.size(), 2u);   // left-too's and other's first pages

  synchronizer_.EndGroupFetches("left");
  synchronizer_.EndGroupFetches("left-too");
  EXPECT_EQ(ends_left, std::vector<bool>{false});
  EXPECT_EQ(ends_by_count, std::vector<bool>{false});
  EXPECT_EQ(ends_held, std::vector<bool>{false});

  // The held answers come; a long while passes.
  held_.clear();
  AnswerHeld();
  env_.FastForwardBy(base::TimeDelta::FromMinutes(10));
  env_.RunUntilIdle();
  EXPECT_EQ(requests_["left"], 2);
  EXPECT_EQ(requests_["left-too"], 1);
  EXPECT_EQ(delegate_.handed.count("left-too"), 0u);
  EXPECT_TRUE(stored_left.empty());
  EXPECT_EQ(ends_left.size() + ends_by_count.size() + ends_held.size(), 3u) << "each fetch ends once";
  EXPECT_EQ(stored_other, (std::vector<Range>{{1, 100}, {101, 150}}));
  EXPECT_EQ(ends_other, std::vector<bool>{true});
}

}  // namespace
