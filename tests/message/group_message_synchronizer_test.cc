// GroupMessageSynchronizer's ranges on a fake clock, with a scripted server
// in place of the group cloud fetcher: a range is asked for in pages of the
// server's page size, many at once, up to the top of the sequences, and
// handed on in order; a long one is fetched to its end, a long stretch
// without messages settled by a search for the next one, and a server that
// answers wrongly cannot keep it going; a range of the group asked for
// meanwhile joins it (older messages first, also below the pages under way,
// each sequence asked for once, and in place of a fetch by count it
// covers), a page is tried as often as the fetch may (after waits that
// follow the setting), and the fetches of a group the user left end at once
// and ask for nothing more.
#include "core/message/sync/group_message_synchronizer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <limits>
#include <map>
#include <optional>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "core/message/sync/sequence_set.h"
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
// The server sets no page size: a page asks for 20 sequences.
constexpr uint64_t kPage = 20;
constexpr size_t kWindow = GroupMessageSynchronizer::kMaxPagesInFlight;

// [first, last] in pages of kPage sequences, as a range is asked for.
std::vector<Range> Pages(uint64_t first, uint64_t last) {
  std::vector<Range> pages;
  for (uint64_t from = first;; from += kPage) {
    const uint64_t to = last - from < kPage ? last : from + kPage - 1;
    pages.emplace_back(from, to);
    if (to == last) return pages;
  }
}

std::vector<Range> Join(std::vector<Range> a, const std::vector<Range>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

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
    } else {
      // By position: the |count| newest it holds below the position (from
      // the newest without one, when the group has a last message).
      const uint64_t top = option.from_position ? option.from_position->sequence - 1 : kTop;
      const auto latest = latest_.find(group_id);
      if (claims_.count(group_id) != 0) {
        // Claims a message just below the position, whatever it holds.
        auto message = std::make_shared<im::Message>();
        message->group_id = group_id;
        message->sequence = top;
        return std::move(answer).Run(0, "", {message}, {}, false);
      }
      const auto oldest = oldest_.find(group_id);
      uint64_t newest = latest != latest_.end() ? std::min(top, latest->second) : top;
      if (!option.from_position && latest == latest_.end()) newest = 0;
      for (uint64_t s = newest;
           s > 0 && sequences.size() < option.count; --s) {
        if (oldest != oldest_.end() && s < oldest->second) break;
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
    const auto oldest = oldest_.find(group_id);
    const auto wrong = wrong_.find(group_id);
    if (wrong != wrong_.end()) {
      // Every answer holds the same message, whatever was asked for.
      auto message = std::make_shared<im::Message>();
      message->group_id = group_id;
      message->sequence = wrong->second;
      return std::move(answer).Run(0, "", {message}, {}, true);
    }
    for (uint64_t sequence : sequences) {
      if (latest != latest_.end() && sequence > latest->second) continue;
      if (oldest != oldest_.end() && sequence < oldest->second) continue;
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
  // one). Its oldest one, none below it (history the server no longer
  // holds). A message every answer holds instead of what was asked for.
  std::map<std::string, uint64_t> latest_;
  std::map<std::string, uint64_t> oldest_;
  std::map<std::string, uint64_t> wrong_;
  // Groups whose fetches by position claim a message just below it.
  std::set<std::string> claims_;
  GroupMessageSynchronizer synchronizer_;
};

// Each page asks for what it counts, also when the range ends at the
// highest sequence there is (its last page must not count on the one after
// it); the pages are asked for at once and stored in order.
TEST_F(GroupMessageSynchronizerTest, ARangeUpToTheTopSequenceIsFetchedInPagesAndEndsOnce) {
  struct Case {
    const char* name;
    uint64_t first;
    uint64_t last;
  };
  const Case cases[] = {
      {"one sequence at the top", kTop, kTop},
      {"pages to the top", kTop - 149, kTop},
      {"a page to the top", kTop - 19, kTop},
      {"from 0 (as 1)", 0, 101},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string group = c.name;
    const std::vector<Range> pages = Pages(std::max<uint64_t>(c.first, 1), c.last);
    held_.insert(group);
    std::vector<Range> stored;
    std::vector<bool> ends;
    FetchRange(group, c.first, c.last, kTries, &stored, &ends);
    EXPECT_EQ(asked_[group], pages) << "all asked for at once";
    held_.clear();
    AnswerHeld();
    env_.RunUntilIdle();
    EXPECT_EQ(stored, pages);
    EXPECT_EQ(ends, std::vector<bool>{true});
    EXPECT_EQ(delegate_.handed[group].size(), c.last - pages.front().first + 1);
  }
}

// However long the range (a reconnection after a long absence), it is
// fetched to its end, a window of pages at a time. After kMaxEmptySequences
// sequences without a message the lowest message past them is searched for:
// the oldest history the server no longer holds is passed over and the
// newest messages still come; a range past the group's last message, or of
// a group without any, ends there. A server that answers wrongly (with a
// message it was not asked for, or with a search's answer its pages never
// bring) cannot keep the range going past its bound.
TEST_F(GroupMessageSynchronizerTest, ALongRangeIsFetchedToItsEndPastLongStretchesWithoutMessages) {
  constexpr uint64_t kEmpty = GroupMessageSynchronizer::kMaxEmptySequences;
  constexpr uint64_t kInFlight = GroupMessageSynchronizer::kMaxSequencesInFlight;
  // The pages of a stretch and the window asked for past it, and a search.
  constexpr int kSearchCost = static_cast<int>((kEmpty + kInFlight) / kPage + 1 + 65);
  struct Case {
    const char* name;
    uint64_t first;
    uint64_t last;
    std::optional<uint64_t> oldest;  // the group's oldest message
    std::optional<uint64_t> latest;  // the group's last message
    std::optional<uint64_t> wrong;   // a message every answer holds instead
    std::optional<Range> handed;     // none: nothing
    bool complete;
    int most_requests;
  };
  const Case cases[] = {
      {"every sequence a message", 1, kEmpty + 500, {}, {}, {}, Range{1, kEmpty + 500}, true,
       static_cast<int>((kEmpty + 500) / kPage)},
      {"a damaged end past the last message", 500, kTop, {}, kEmpty + 500, {}, Range{500, kEmpty + 500}, true,
       static_cast<int>((kEmpty + 1) / kPage + 1) + kSearchCost},
      {"no message at all", 1, 1'000'000, {}, 0, {}, std::nullopt, true, kSearchCost},
      {"the oldest history gone", 1, 3 * kEmpty + 300, 3 * kEmpty + 1, {}, {}, Range{3 * kEmpty + 1, 3 * kEmpty + 300},
       true, static_cast<int>(300 / kPage + 1) + kSearchCost},
      {"every answer an old message", 100, kTop, {}, {}, 5, std::nullopt, true, kSearchCost},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string group = c.name;
    if (c.oldest) oldest_[group] = *c.oldest;
    if (c.latest) latest_[group] = *c.latest;
    if (c.wrong) wrong_[group] = *c.wrong;
    std::vector<Range> stored;
    std::vector<bool> ends;
    FetchRange(group, c.first, c.last, kTries, &stored, &ends);
    env_.RunUntilIdle();
    std::vector<uint64_t> expected;
    if (c.handed) {
      for (uint64_t s = c.handed->first; s <= c.handed->second; ++s) expected.push_back(s);
    }
    EXPECT_EQ(delegate_.handed[group], expected);
    EXPECT_EQ(ends, std::vector<bool>{c.complete});
    EXPECT_LE(requests_[group], c.most_requests);
    // Every sequence of the range is settled once, in order.
    SequenceSet settled;
    for (const auto& [from, to] : stored) EXPECT_EQ(settled.Add(from, to), to - from + 1);
    EXPECT_EQ(settled.ranges(), (std::map<uint64_t, uint64_t>{{c.first, c.last}}));
  }
}

// A server whose searches always find a message that its pages never bring
// gets kMaxSearches searches; then the fetch ends, given up.
TEST_F(GroupMessageSynchronizerTest, AServerWhoseSearchesFindWhatItsPagesNeverBringEndsTheRange) {
  constexpr uint64_t kEmpty = GroupMessageSynchronizer::kMaxEmptySequences;
  constexpr uint64_t kInFlight = GroupMessageSynchronizer::kMaxSequencesInFlight;
  constexpr uint32_t kSearches = GroupMessageSynchronizer::kMaxSearches;
  const std::string group = "claims";
  latest_[group] = 0;
  claims_.insert(group);
  std::vector<Range> stored;
  std::vector<bool> ends;
  FetchRange(group, 1, kTop, kTries, &stored, &ends);
  env_.RunUntilIdle();
  EXPECT_EQ(ends, std::vector<bool>{false});
  EXPECT_TRUE(delegate_.handed[group].empty());
  // A stretch and the window past it before each search and after the last.
  EXPECT_LE(requests_[group], static_cast<int>((kSearches + 1) * ((kEmpty + kInFlight) / kPage + 1) + kSearches * 65));
  EXPECT_GE(requests_[group], static_cast<int>(kSearches * (kEmpty / kPage)));
}

// The login's fetch of the newest messages is under way (its answer not
// come yet, or a retry waiting) when a reconnection asks for every missed
// one: they are asked for at once (the window's highest pages give way when
// it is full, and are asked for again in their turn), and the app gets each
// message once, oldest first. A range above the pages under way joins after
// them. Each fetch ends once, when all is stored.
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
      {"below, answer under way", false, {2982, 3001}, {2, 3001},
       Join({{2982, 3001}}, Pages(2, 1 + kWindow * kPage)), {2, 3001}},
      {"below, retry waiting", true, {2982, 3001}, {2, 3001},
       Join({{2982, 3001}}, Pages(2, 1 + kWindow * kPage)), {2, 3001}},
      {"below, the window full", false, {1000, 1999}, {1, 1999},
       Join(Pages(1000, 999 + kWindow * kPage), Pages(1, kWindow * kPage)), {1, 1999}},
      {"above", false, {1, 150}, {140, 400}, Join(Pages(1, 150), Pages(151, 400)), {1, 400}},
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

// The plans of several groups share their pages in flight, and a group
// whose plan starts when they are all taken still gets one: each fetch
// goes on, and all end, each in order.
TEST_F(GroupMessageSynchronizerTest, ThePlansOfAllGroupsShareTheirPagesAndEachHasOne) {
  constexpr size_t kAll = GroupMessageSynchronizer::kMaxPagesInFlightAllGroups;
  const std::vector<std::string> groups = {"a", "b", "c", "d"};
  std::map<std::string, std::vector<Range>> stored;
  std::vector<bool> ends;
  for (const std::string& group : groups) {
    held_.insert(group);
    FetchRange(group, 1, 2000, kTries, &stored[group], &ends);
  }
  EXPECT_EQ(requests_["a"], static_cast<int>(kWindow));
  EXPECT_EQ(requests_["b"], static_cast<int>(kAll - kWindow));
  EXPECT_EQ(requests_["c"], 1);
  EXPECT_EQ(requests_["d"], 1);
  held_.clear();
  AnswerHeld();
  env_.RunUntilIdle();
  std::vector<uint64_t> expected;
  for (uint64_t s = 1; s <= 2000; ++s) expected.push_back(s);
  for (const std::string& group : groups) {
    SCOPED_TRACE(group);
    EXPECT_EQ(delegate_.handed[group], expected);
    EXPECT_EQ(stored[group], Pages(1, 2000));
  }
  EXPECT_EQ(ends, std::vector<bool>(groups.size(), true));
}

// A range joining a plan asks for none of the sequences the plan settled or
// asks for already; its caller hears at once of those stored.
TEST_F(GroupMessageSynchronizerTest, EachSequenceIsAskedForOnceInAPlan) {
  const std::string group = "g";
  held_.insert(group);
  std::vector<Range> stored, joined_stored;
  std::vector<bool> ends;
  FetchRange(group, 1, 1000, kTries, &stored, &ends);
  AnswerHeld();  // the first window: stored, and the rest asked for
  env_.RunUntilIdle();
  ASSERT_EQ(stored.back(), (Range{kWindow * kPage - kPage + 1, kWindow * kPage}));
  FetchRange(group, 1, 1000, kTries, &joined_stored, &ends);
  FetchRange(group, 500, 1200, kTries, &joined_stored, &ends);
  EXPECT_EQ(joined_stored, (std::vector<Range>{{1, kWindow * kPage}, {500, kWindow * kPage}}));
  held_.clear();
  AnswerHeld();
  env_.RunUntilIdle();
  EXPECT_EQ(asked_[group], Pages(1, 1200));
  std::vector<uint64_t> expected;
  for (uint64_t s = 1; s <= 1200; ++s) expected.push_back(s);
  EXPECT_EQ(delegate_.handed[group], expected);
  EXPECT_EQ(ends, (std::vector<bool>{true, true, true}));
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
  ASSERT_EQ(waiting_.size(), 2 + kWindow);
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
  // The range's pages and the fetch by count, all refused; left-too's and
  // other's pages, held.
  ASSERT_EQ(requests_["left"], static_cast<int>(Pages(1, 300).size()) + 1);
  ASSERT_EQ(waiting_.size(), Pages(1, 300).size() + Pages(1, 150).size());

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
  EXPECT_EQ(requests_["left"], static_cast<int>(Pages(1, 300).size()) + 1);
  EXPECT_EQ(requests_["left-too"], static_cast<int>(Pages(1, 300).size()));
  EXPECT_EQ(delegate_.handed.count("left-too"), 0u);
  EXPECT_TRUE(stored_left.empty());
  EXPECT_EQ(ends_left.size() + ends_by_count.size() + ends_held.size(), 3u) << "each fetch ends once";
  EXPECT_EQ(stored_other, Pages(1, 150));
  EXPECT_EQ(ends_other, std::vector<bool>{true});
}

}  // namespace
