// Cloud message search through the real engine and message center against
// the local test service: a search of all conversations over several
// answers, paged by its cursor and then served from the kept results; a
// conversation search that merges server and local matches, stores what
// only the server had, rewrites a stored copy only for a newer server
// version, and pages at the cursor; refusals before and after the first
// successful search; the queue in which only the newest request runs; the
// end of a login (Uninit) ending the searches under way; a match the server
// stamped ahead of this client's clock.
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "core/message/search/message_search.h"
#include "core/message/store/message_storage.h"
#include "core/model/element/text_element.h"
#include "testing/server/search_service.h"
#include "tests/message_road/message_road_fixture.h"

namespace road_test {
namespace {

using nerova::testing::SearchService;

struct CloudResult {
  std::atomic<bool> done{false};
  std::mutex mutex;
  int32_t code = -1;
  std::string message;
  uint32_t total = 0;
  std::string cursor;
  // "<conversation ID>:<count>" per item, and the texts of its messages.
  std::vector<std::string> items;
  std::vector<std::string> texts;
};

std::string SearchRoadTextOf(const im::Message& message) {
  for (const auto& element : message.message_elements) {
    if (auto* text = dynamic_cast<const im::TextElement*>(element.get())) return text->content;
  }
  return "";
}

ModuleCallback<uint32_t, const std::string&, const std::vector<im::MessageSearchResultItem>&> Record(
    CloudResult* out) {
  return base::BindOnce(
      [](CloudResult* out, int32_t code, const std::string& message, uint32_t total, const std::string& cursor,
         const std::vector<im::MessageSearchResultItem>& items) {
        {
          std::lock_guard<std::mutex> lock(out->mutex);
          out->code = code;
          out->message = message;
          out->total = total;
          out->cursor = cursor;
          for (const auto& item : items) {
            out->items.push_back(item.conversation_id + ":" + std::to_string(item.message_count));
            for (const auto& m : item.message_list) out->texts.push_back(SearchRoadTextOf(*m));
          }
        }
        out->done = true;
        Waiters().Changed();
      },
      out);
}

class SearchRoadTest : public MessageRoadTest {
 protected:
  void SetUp() override {
    MessageRoadTest::SetUp();
    searches_ = std::make_unique<SearchService>(service_.get(), messages_.get());
  }
  void TearDown() override {
    MessageRoadTest::TearDown();
    searches_.reset();
  }

  void Search(const im::MessageSearchParam& param, CloudResult* out) {
    engine_->SearchCloudMessage(param, [out](int32_t code, const std::string& message, uint32_t total,
                                             const std::string& cursor,
                                             const std::vector<im::MessageSearchResultItem>& items) {
      Record(out).Run(code, message, total, cursor, items);
    });
    ASSERT_TRUE(Waiters().WaitUntil([&] { return out->done.load(); }));
  }

  im::MessageSearchParam Keyword(const std::string& keyword, uint32_t count) const {
    im::MessageSearchParam param;
    param.keyword_list = {keyword};
    param.search_count = count;
    return param;
  }

  // Stores |m| (a C2C text with |text|) on this device as it would be
  // received.
  void StoreLocally(const nerova::testing::TestMessage& m, const std::string& text, uint64_t version = 0) {
    std::atomic<int> code{-1};
    OnLogicThread([&] {
      auto message = std::make_unique<im::Message>();
      message->message_type = 1;
      message->is_message_sender = m.sender_user_id == "alice";
      message->sender_user_id = m.sender_user_id;
      message->receiver_user_id = m.receiver_user_id;
      message->server_time = m.server_time;
      message->client_time = m.client_time;
      message->sequence = m.sequence;
      message->random = m.random;
      message->message_status = 2;
      message->message_version = version;
      auto element = std::make_unique<im::TextElement>();
      element->content = text;
      message->message_elements.push_back(std::move(element));
      center_->storage()->InsertMessage(message.get(), true, base::BindOnce([](std::atomic<int>* code, int c,
                                                                                const std::string&) {
        *code = c;
        Waiters().Changed();
      }, &code));
    });
    ASSERT_TRUE(Waiters().WaitUntil([&] { return code.load() != -1; }));
    ASSERT_EQ(code.load(), 0);
  }

  // The total of a local search of all conversations for |keyword|.
  uint32_t LocalTotal(const std::string& keyword) {
    std::atomic<int64_t> total{-1};
    im::MessageSearchParam param;
    param.keyword_list = {keyword};
    engine_->SearchLocalMessage(param, [&total](int32_t code, const std::string&, uint32_t count,
                                                const std::vector<im::MessageSearchResultItem>&) {
      total = code == 0 ? count : -2;
      Waiters().Changed();
    });
    EXPECT_TRUE(Waiters().WaitUntil([&] { return total.load() != -1; }));
    return static_cast<uint32_t>(total.load());
  }

  std::unique_ptr<SearchService> searches_;
};

TEST_F(SearchRoadTest, AllConversationsPageByCursorAndFurtherPagesComeFromTheKeptResults) {
  messages_->groups().AddGroup("g1", "Public", {"alice", "bob"});
  Login("alice");
  // Only the server has these.
  messages_->store().AddC2CMessage(C2CText("bob", "alice", now_ - 50, "apple pie"));
  messages_->store().AddC2CMessage(C2CText("carol", "alice", now_ - 40, "Apple tart"));
  messages_->store().AddGroupMessage(GroupText("bob", "g1", now_ - 30, "apple juice"));
  messages_->store().AddC2CMessage(C2CText("carol", "alice", now_ - 20, "pear"));
  searches_->SetEntriesPerAnswer(2);

  im::MessageSearchParam param = Keyword("apple", 2);
  param.search_time_position = now_ + 5;
  CloudResult first;
  Search(param, &first);
  EXPECT_EQ(first.code, 0) << first.message;
  EXPECT_EQ(first.items, (std::vector<std::string>{"g1:1", "carol:1"}));
  EXPECT_EQ(first.texts, (std::vector<std::string>{"apple juice", "Apple tart"}));
  EXPECT_EQ(first.total, 3u);
  EXPECT_EQ(first.cursor, std::to_string(now_ - 40));
  // Two answers: the second asked with the first one's cookie.
  std::vector<nerova::testing::TestSearchRequest> seen = searches_->seen();
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_EQ(seen[0].cookie, "");
  EXPECT_EQ(seen[1].cookie, "2");
  EXPECT_EQ(seen[0].keywords, (std::vector<std::string>{"apple"}));
  EXPECT_EQ(seen[0].end_time, now_ + 5);
  EXPECT_EQ(seen[0].count, 0u);

  // The next page: the same search from the cursor, without a request; the
  // conversation at the cursor's time comes again.
  param.search_cursor = first.cursor;
  CloudResult second;
  Search(param, &second);
  EXPECT_EQ(second.code, 0) << second.message;
  EXPECT_EQ(second.items, (std::vector<std::string>{"carol:1", "bob:1"}));
  EXPECT_EQ(second.cursor, std::to_string(now_ - 50));
  EXPECT_EQ(searches_->requests(), 2u);

  // The last page: fewer items than asked for, the cursor where it was.
  param.search_cursor = second.cursor;
  CloudResult last;
  Search(param, &last);
  EXPECT_EQ(last.code, 0) << last.message;
  EXPECT_EQ(last.items, (std::vector<std::string>{"bob:1"}));
  EXPECT_EQ(last.cursor, second.cursor);
  EXPECT_EQ(last.total, 3u);
  EXPECT_EQ(searches_->requests(), 2u);

  // What the server found is stored here now.
  EXPECT_EQ(StoredC2CCount("bob"), 1u);
  EXPECT_EQ(StoredC2CCount("carol"), 1u);
  EXPECT_EQ(StoredGroupCount("g1"), 1u);
}

TEST_F(SearchRoadTest, ConversationSearchMergesServerAndLocalMatchesAndPagesAtTheCursor) {
  Login("alice");
  // On both sides.
  for (auto [time, text] : {std::pair<uint32_t, const char*>{now_ - 100, "kiwi 1"}, {now_ - 90, "kiwi 2"}}) {
    messages_->store().AddC2CMessage(C2CText("bob", "alice", time, text));
    StoreLocally(C2CText("bob", "alice", time, text), text);
  }
  // Only on the server, and only here.
  messages_->store().AddC2CMessage(C2CText("bob", "alice", now_ - 80, "kiwi 3"));
  messages_->store().AddC2CMessage(C2CText("alice", "bob", now_ - 70, "kiwi 4"));
  messages_->store().AddC2CMessage(C2CText("bob", "alice", now_ - 60, "kiwi 5"));
  messages_->store().AddC2CMessage(C2CText("bob", "alice", now_ - 55, "melon"));
  nerova::testing::TestMessage here = C2CText("bob", "alice", now_ - 65, "kiwi here");
  here.random += 2;
  StoreLocally(here, "kiwi here");
  searches_->SetMessagesPerAnswer(2);

  im::MessageSearchParam param = Keyword("kiwi", 3);
  param.conversation_key = std::make_unique<im::ConversationKey>(1, "bob");
  CloudResult first;
  Search(param, &first);
  EXPECT_EQ(first.code, 0) << first.message;
  EXPECT_EQ(first.items, (std::vector<std::string>{"bob:3"}));
  EXPECT_EQ(first.texts, (std::vector<std::string>{"kiwi 5", "kiwi here", "kiwi 4"}));
  EXPECT_EQ(first.cursor, std::to_string(now_ - 70));
  // Five on the server, six here once the server's are stored.
  EXPECT_EQ(first.total, 6u);
  // The peer as a tiny ID; the second request asks only for what the page
  // still lacked.
  std::vector<nerova::testing::TestSearchRequest> seen = searches_->seen();
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_EQ(seen[0].peer_tiny_id, service_->users().FindByUserId("bob")->tiny_id);
  EXPECT_EQ(seen[0].count, 3u);
  EXPECT_EQ(seen[1].count, 1u);
  EXPECT_EQ(seen[1].cookie, "2");
  EXPECT_EQ(StoredC2CCount("bob"), 6u);

  // The next page starts again at the cursor's second and ends the window
  // there on the server too.
  param.search_cursor = first.cursor;
  CloudResult second;
  Search(param, &second);
  EXPECT_EQ(second.code, 0) << second.message;
  EXPECT_EQ(second.texts, (std::vector<std::string>{"kiwi 4", "kiwi 3", "kiwi 2"}));
  EXPECT_EQ(second.cursor, std::to_string(now_ - 90));
  EXPECT_EQ(searches_->seen()[2].end_time, now_ - 70);
}

TEST_F(SearchRoadTest, AStoredMessageIsRewrittenOnlyByANewerServerVersion) {
  Login("alice");
  const std::string version_one("\x28\x01", 2);  // body field 5: version 1
  nerova::testing::TestMessage newer = C2CText("bob", "alice", now_ - 20, "berry fresh");
  newer.body += version_one;
  messages_->store().AddC2CMessage(newer);
  StoreLocally(newer, "berry stale", 0);
  nerova::testing::TestMessage older = C2CText("bob", "alice", now_ - 10, "berry lost");
  older.body += version_one;
  messages_->store().AddC2CMessage(older);
  StoreLocally(older, "berry kept", 2);

  im::MessageSearchParam param = Keyword("berry", 5);
  param.conversation_key = std::make_unique<im::ConversationKey>(1, "bob");
  CloudResult found;
  Search(param, &found);
  EXPECT_EQ(found.code, 0) << found.message;
  // Each once, as the server has it.
  EXPECT_EQ(found.texts, (std::vector<std::string>{"berry lost", "berry fresh"}));
  EXPECT_EQ(StoredC2CCount("bob"), 2u);
  EXPECT_EQ(LocalTotal("fresh"), 1u);
  EXPECT_EQ(LocalTotal("stale"), 0u);
  EXPECT_EQ(LocalTotal("kept"), 1u);
  EXPECT_EQ(LocalTotal("lost"), 0u);
}

TEST_F(SearchRoadTest, ARefusalFailsUntilASearchSucceededThenTheLocalResultAnswers) {
  Login("alice");
  messages_->store().AddC2CMessage(C2CText("bob", "alice", now_ - 10, "plum"));
  searches_->SetRefusal(70001, "search is busy");
  CloudResult refused;
  Search(Keyword("plum", 5), &refused);
  EXPECT_EQ(refused.code, 70001);
  EXPECT_EQ(refused.message, "search is busy");
  EXPECT_TRUE(refused.items.empty());
  EXPECT_EQ(StoredC2CCount("bob"), 0u);

  searches_->SetRefusal(0, "");
  CloudResult found;
  Search(Keyword("plum", 5), &found);
  EXPECT_EQ(found.code, 0) << found.message;
  EXPECT_EQ(found.items, (std::vector<std::string>{"bob:1"}));

  // The server refuses again: the local rows answer.
  searches_->SetRefusal(70001, "search is busy");
  CloudResult fallback;
  Search(Keyword("plum", 5), &fallback);
  EXPECT_EQ(fallback.code, 0) << fallback.message;
  EXPECT_EQ(fallback.texts, (std::vector<std::string>{"plum"}));

  CloudResult no_count;
  Search(Keyword("plum", 0), &no_count);
  EXPECT_EQ(no_count.code, 6017);
  EXPECT_EQ(no_count.message, "search count is 0");
}

TEST_F(SearchRoadTest, AMatchStampedAheadOfThisClientsClockStaysOnThePage) {
  Login("alice");
  // The server's stamp is ahead of what this client reads as the server
  // time, but inside the window the caller asked for.
  messages_->store().AddC2CMessage(C2CText("bob", "alice", now_ + 30, "quince"));
  for (bool one_conversation : {false, true}) {
    im::MessageSearchParam param = Keyword("quince", 5);
    param.search_time_position = now_ + 60;
    if (one_conversation) param.conversation_key = std::make_unique<im::ConversationKey>(1, "bob");
    CloudResult found;
    Search(param, &found);
    EXPECT_EQ(found.code, 0) << found.message;
    EXPECT_EQ(found.items, (std::vector<std::string>{"bob:1"})) << one_conversation;
    EXPECT_EQ(found.cursor, std::to_string(now_ + 30)) << one_conversation;
  }
}

TEST_F(SearchRoadTest, FurtherRequestsAskForWhatThePageLacksAndAreBounded) {
  Login("alice");
  for (uint32_t i = 1; i <= 5; ++i) {
    messages_->store().AddC2CMessage(C2CText("bob", "alice", now_ - 100 + i, "cherry " + std::to_string(i)));
  }
  searches_->SetMessagesPerAnswer(1);
  im::MessageSearchParam param = Keyword("cherry", 3);
  param.conversation_key = std::make_unique<im::ConversationKey>(1, "bob");
  CloudResult paged;
  Search(param, &paged);
  EXPECT_EQ(paged.code, 0) << paged.message;
  EXPECT_EQ(paged.texts, (std::vector<std::string>{"cherry 5", "cherry 4", "cherry 3"}));
  std::vector<uint32_t> counts;
  for (const auto& request : searches_->seen()) counts.push_back(request.count);
  // Once the page is full no further request goes out.
  EXPECT_EQ(counts, (std::vector<uint32_t>{3, 2, 1}));

  // A server that never says it is done: the task stops asking and answers
  // with what it has.
  searches_->SetNeverComplete(true);
  const size_t before = searches_->requests();
  CloudResult endless;
  Search(Keyword("cherry", 10), &endless);
  EXPECT_EQ(endless.code, 0) << endless.message;
  EXPECT_EQ(searches_->requests() - before, MessageSearch::kMaxRequestsPerTask);
  EXPECT_EQ(endless.items, (std::vector<std::string>{"bob:5"}));
}

TEST_F(SearchRoadTest, OnlyTheNewestWaitingSearchRuns) {
  Login("alice");
  messages_->store().AddC2CMessage(C2CText("bob", "alice", now_ - 10, "fig one"));
  messages_->store().AddC2CMessage(C2CText("carol", "alice", now_ - 5, "fig two"));
  CloudResult results[3];
  const char* keywords[] = {"one", "two", "fig"};
  // In one turn of the logic thread: the first runs, the others wait.
  OnLogicThread([&] {
    for (int i = 0; i < 3; ++i) center_->SearchCloudMessage(Keyword(keywords[i], 5), Record(&results[i]));
  });
  ASSERT_TRUE(Waiters().WaitUntil([&] { return results[2].done.load(); }));
  for (int i = 0; i < 2; ++i) {
    EXPECT_TRUE(results[i].done.load());
    EXPECT_EQ(results[i].code, 7009) << i;
    EXPECT_EQ(results[i].message, "interrupt by new search param") << i;
  }
  EXPECT_EQ(results[2].code, 0) << results[2].message;
  EXPECT_EQ(results[2].items, (std::vector<std::string>{"carol:1", "bob:1"}));
  // The middle one never reached the server.
  EXPECT_EQ(searches_->requests(), 2u);
}

TEST_F(SearchRoadTest, UninitEndsTheSearchesUnderWayAndTheNextOneRuns) {
  Login("alice");
  messages_->store().AddC2CMessage(C2CText("bob", "alice", now_ - 10, "lime"));
  CloudResult ended[3];
  CloudResult after;
  OnLogicThread([&] {
    for (CloudResult& r : ended) center_->SearchCloudMessage(Keyword("lime", 5), Record(&r));
    center_->Uninit();
    center_->Init();
    center_->SearchCloudMessage(Keyword("lime", 5), Record(&after));
  });
  ASSERT_TRUE(Waiters().WaitUntil([&] { return after.done.load() && ended[0].done.load(); }));
  for (CloudResult& r : ended) {
    EXPECT_EQ(r.code, 7009);
    EXPECT_EQ(r.message, "interrupt by uninit");
  }
  EXPECT_EQ(after.code, 0) << after.message;
  EXPECT_EQ(after.items, (std::vector<std::string>{"bob:1"}));
}

}  // namespace
}  // namespace road_test
