// The local message search through MessageSearch on a real enciphered
// message database: the parameter checks, one table of searches (keywords
// any or all, letter case, LIKE wildcards and quotes taken literally,
// senders, element kinds, the time window, all conversations with their
// counts, one conversation paged to the end) and the missing collaborators.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/foundation/time/time_util.h"
#include "core/message/search/message_search.h"
#include "core/model/element/custom_element.h"
#include "tests/message/message_storage_test_support.h"

namespace {

using namespace message_test;

// Profiles of bob and dan; the others unknown.
class FakeUserProfiles : public BriefUserInfoProvider {
 public:
  // Answers at once with no profiles and does not touch the fetch counter, so the tests count
  // calls to FetchUsersBriefInfo alone.
  void GetUsersBriefInfo(const std::vector<std::string>&, bool, BriefUserInfoCallback callback) override {
    std::move(callback).Run(0, "OK", {});
  }
  BriefUserInfoMap GetCachedUsersBriefInfo(const std::vector<std::string>&) override { return {}; }
  // Runs the callback before returning. Users other than bob and dan are left out of the map
  // without an error, so alice and carl show how a search copes with a sender that has no profile.
  void FetchUsersBriefInfo(const std::vector<std::string>& user_ids, BriefUserInfoCallback callback) override {
    ++fetches;
    if (code != 0) return std::move(callback).Run(code, "profiles failed", {});
    BriefUserInfoMap out;
    for (const std::string& id : user_ids) {
      if (id != "bob" && id != "dan") continue;
      BriefUserInfo& info = out[id];
      info.user_id = id;
      info.nick_name = id == "bob" ? "Bob" : "Dan";
      info.face_url = "https://faces.example/" + id;
      info.friend_remark = id == "bob" ? "old friend" : "";
    }
    std::move(callback).Run(0, "OK", out);
  }
  ReceiveMessageOptionMap GetCachedReceiveMessageOptions(const std::set<std::string>&) override { return {}; }

  int fetches = 0;
  // A value other than 0 makes FetchUsersBriefInfo fail with this code and an empty map.
  int32_t code = 0;
};

// What the callback delivered. The defaults differ from a successful answer (code -1, not done),
// so a search that never reports back cannot pass for one that found nothing.
struct Found {
  bool done = false;
  int32_t code = -1;
  std::string message;
  uint32_t total = 0;
  std::vector<im::MessageSearchResultItem> items;
};

class MessageSearchLocalTest : public MessageStorageTestBase {
 protected:
  // Builds the storage on the test database and gives it alice as the user and a fixed login time.
  // The unary plus turns each lambda into a plain function pointer.
  MessageSearchLocalTest() {
    shared_ = std::make_shared<MessageStorage>(db_.get());
    shared_->SetSelfUserIDSource(+[] { return std::string("alice"); });
    shared_->SetLoginTimeSource(+[] { return kLoginTime; });
    search_.SetMessageStorage(shared_);
    search_.SetBriefUserInfoProvider(&profiles_);
  }
  // Drops the test's reference while search_ is still alive. The database comes from the base
  // class and is destroyed after this body has run, so the storage does not outlive it.
  ~MessageSearchLocalTest() override { shared_.reset(); }

  // Turns the asynchronous search into a plain call. The callback writes through a raw pointer to
  // the local result, so the loop has to run until done is set before the function returns.
  Found Search(const im::MessageSearchParam& param) {
    Found found;
    search_.SearchLocalMessage(
        param, base::BindOnce(
                   [](Found* f, int32_t code, const std::string& message, uint32_t total,
                      const std::vector<im::MessageSearchResultItem>& items) {
                     f->done = true;
                     f->code = code;
                     f->message = message;
                     f->total = total;
                     f->items = items;
                   },
                   &found));
    EXPECT_TRUE(task_env_.RunUntil([&] { return found.done; }));
    return found;
  }

  // The rows of the search table (alice is the user).
  void StoreConversations() {
    // After the peer, the arguments are time, sequence, random and whether the peer sent it, then
    // the text. Only the second row is alice's own. Randoms run from 1 to 10 and identify rows in
    // the checks. The latest rows lie at 106 for bob, 110 for carl and 121 for g1.
    Store(C2C("bob", 100, 1, 1, true, "Hello World").get());
    Store(C2C("bob", 101, 1, 2, false, "hello again").get());
    Store(C2C("bob", 102, 1, 3, true, "100% done").get());
    Store(C2C("bob", 103, 1, 4, true, "a_b it's").get());
    // Statuses 6 and 4 keep a row out of the results. "peace" and "deleted" each occur in one of
    // these two rows and nowhere else, so a search for both words must come back empty.
    auto revoked = C2C("bob", 104, 1, 5, true, "world peace");
    revoked->message_status = 6;
    Store(revoked.get());
    auto deleted = C2C("bob", 105, 1, 6, true, "hello deleted");
    deleted->message_status = 4;
    Store(deleted.get());
    auto custom = C2C("bob", 106, 1, 7, true);
    // The helper's own elements are removed, so the row holds a custom element and no text. It
    // counts in a search for type 2 and stays out of one for type 1.
    custom->message_elements.clear();
    custom->message_elements.push_back(std::make_unique<im::CustomElement>());
    Store(custom.get());
    Store(C2C("carl", 110, 1, 8, true, "HELLO carl").get());
    Store(Group("g1", 1, 120, 9, "dan", "hello group").get());
    Store(Group("g1", 2, 121, 10, "bob", "world").get());
  }

  // Declared before search_, which keeps a raw pointer to it. Members are destroyed in reverse
  // order, so the provider outlives the search.
  FakeUserProfiles profiles_;
  std::shared_ptr<MessageStorage> shared_;
  MessageSearch search_;
};

// Match type 0 accepts a message with any of the keywords, 1 asks for all of them.
im::MessageSearchParam Keywords(std::vector<std::string> keywords, uint32_t match_all = 0) {
  im::MessageSearchParam param;
  param.keyword_list = std::move(keywords);
  param.keyword_list_match_type = match_all;
  return param;
}

// Nothing is stored here, so accepted parameters also return no items. The code alone, 0 or 6017,
// tells the two outcomes apart.
TEST_F(MessageSearchLocalTest, RefusedParameters) {
  // Starts from a parameter that would pass and applies one change, so a refusal can come from
  // that change only.
  auto with = [](auto change) {
    im::MessageSearchParam param = Keywords({"a"});
    change(param);
    return param;
  };
  using P = im::MessageSearchParam;
  // The limits are five keywords and five senders, counted after blank keywords are dropped. A
  // sender or a type excuses a missing keyword, but not a sixth one. Types 0, 8, 9 and 11 are
  // refused while 10 passes, and one bad type spoils a list whose other entry is fine.
  const struct {
    const char* name;
    P param;
    const char* error;  // nullptr: accepted
  } cases[] = {
      {"spaces only", Keywords({"  ", " "}), "after trim, keyword_list is invalid"},
      {"no keyword", Keywords({}), "after trim, keyword_list is invalid"},
      {"six keywords", Keywords({"a", "b", "c", "d", "e", "f"}), "after trim, keyword_list is invalid"},
      {"five keywords", Keywords({"a", "b", "c", "d", "e"}), nullptr},
      {"six with a sender", with([](P& p) {
         p.keyword_list = {"a", "b", "c", "d", "e", "f"};
         p.sender_user_id_list = {"bob"};
       }), "after trim, keyword_list is invalid"},
      {"sender alone", with([](P& p) {
         p.keyword_list.clear();
         p.sender_user_id_list = {"bob"};
       }), nullptr},
      {"type alone", with([](P& p) {
         // The blank keyword is trimmed away. The type filter is then all that is left, and it is
         // enough.
         p.keyword_list = {" "};
         p.message_type_list = {10};
       }), nullptr},
      {"six senders", with([](P& p) { p.sender_user_id_list = {"1", "2", "3", "4", "5", "6"}; }),
       "sender list size is invalid"},
      {"five senders", with([](P& p) { p.sender_user_id_list = {"1", "2", "3", "4", "5"}; }), nullptr},
      {"face", with([](P& p) { p.message_type_list = {1, 8}; }), "message_type is invalid"},
      {"group tips", with([](P& p) { p.message_type_list = {9}; }), "message_type is invalid"},
      {"type 0", with([](P& p) { p.message_type_list = {0}; }), "message_type is invalid"},
      {"type 11", with([](P& p) { p.message_type_list = {11}; }), "message_type is invalid"},
      {"empty conversation ID", with([](P& p) { p.conversation_key = std::make_unique<im::ConversationKey>(1, ""); }),
       "conversation id is invalid"},
  };
  for (const auto& c : cases) {
    Found found = Search(c.param);
    if (c.error == nullptr) {
      EXPECT_EQ(found.code, 0) << c.name << ": " << found.message;
    } else {
      EXPECT_EQ(found.code, 6017) << c.name;
      EXPECT_EQ(found.message, c.error) << c.name;
    }
    EXPECT_TRUE(found.items.empty()) << c.name;
  }
}

// CheckSearchParam rewrites the parameter it is given, so callers must go on with the changed one.
// The second argument selects the rules: true demands a search count, false does not.
TEST_F(MessageSearchLocalTest, CheckNormalisesTheParameterAndLogsNoKeyword) {
  // Trimming leaves "secret" and "x" and drops the blank entry. That is where the lengths 6 and 1
  // in the description come from.
  im::MessageSearchParam param = Keywords({"  secret ", " ", "x"});
  param.conversation_key = std::make_unique<im::ConversationKey>(1, "bob");
  param.search_count = 20;
  // With the flag set the page index goes back to 0 and the page size is taken from the search
  // count, 20, whatever the caller asked for.
  param.page_index = 3;
  std::string description;
  std::string error;
  ASSERT_TRUE(MessageSearch::CheckSearchParam(&param, true, &description, &error));
  EXPECT_EQ(param.keyword_list, (std::vector<std::string>{"secret", "x"}));
  EXPECT_EQ(param.page_index, 0u);
  EXPECT_EQ(param.page_size, 20u);
  // The description may give the lengths of the keywords but never the words themselves, which are
  // the user's private text.
  EXPECT_EQ(description.find("secret"), std::string::npos) << description;
  EXPECT_NE(description.find("keyword_length: 6 1"), std::string::npos) << description;

  im::MessageSearchParam local = Keywords({"a"});
  ASSERT_TRUE(MessageSearch::CheckSearchParam(&local, false, &description, &error));
  // Without a page size, a search with the flag off gets the unlimited size.
  EXPECT_EQ(local.page_size, MessageSearch::kUnlimitedPageSize);

  im::MessageSearchParam no_count = Keywords({"a"});
  EXPECT_FALSE(MessageSearch::CheckSearchParam(&no_count, true, &description, &error));
  EXPECT_EQ(error, "search count is 0");
}

// Searches without a conversation key return one item per conversation, ordered by its newest
// match. For "hello" these lie at 120 for g1, 110 for carl and 101 for bob.
TEST_F(MessageSearchLocalTest, SearchesAcrossConversations) {
  StoreConversations();
  auto senders = [](std::vector<std::string> ids) {
    im::MessageSearchParam param;
    param.sender_user_id_list = std::move(ids);
    return param;
  };
  // The filter on type 1 keeps bob's custom row out of the counts. Both ends of the window belong
  // to it: 103 with a period of 2 covers 101, 102 and 103, so three rows. With a period of 0 there
  // is no start, and 101 finds the rows at 100 and 101.
  auto window = [](uint64_t position, uint64_t period) {
    im::MessageSearchParam param;
    param.message_type_list = {1};
    param.search_time_position = position;
    param.search_time_period = period;
    return param;
  };
  auto custom = [] {
    im::MessageSearchParam param;
    param.message_type_list = {2};
    return param;
  };
  // Read as a wildcard, "a%b" would match "a_b it's", so the empty result shows that it is taken
  // literally. The keyword with quotes would match every row if it could close the SQL string.
  // "hello" and "WORLD" meet only in bob's first row, whatever the letter case.
  const struct {
    const char* name;
    im::MessageSearchParam param;
    // "<conversation ID>:<count>" per item, newest conversation first.
    std::vector<std::string> items;
  } cases[] = {
      {"any case", Keywords({"hello"}), {"g1:1", "carl:1", "bob:2"}},
      {"all keywords", Keywords({"hello", "WORLD"}, 1), {"bob:1"}},
      {"any keyword", Keywords({"hello", "world"}), {"g1:2", "carl:1", "bob:2"}},
      {"percent is a character", Keywords({"%"}), {"bob:1"}},
      {"underscore is a character", Keywords({"a_b"}), {"bob:1"}},
      {"no wildcard match", Keywords({"a%b"}), {}},
      {"quote", Keywords({"it's"}), {"bob:1"}},
      {"quote cannot end the literal", Keywords({"x' or '1'='1"}), {}},
      {"backslash", Keywords({"\\"}), {}},
      {"senders", senders({"carl", "dan"}), {"g1:1", "carl:1"}},
      {"kinds", custom(), {"bob:1"}},
      {"window", window(103, 2), {"bob:3"}},
      {"position only", window(101, 0), {"bob:2"}},
      {"deleted and revoked never", Keywords({"peace", "deleted"}), {}},
  };
  for (const auto& c : cases) {
    Found found = Search(c.param);
    EXPECT_EQ(found.code, 0) << c.name << ": " << found.message;
    EXPECT_EQ(found.message, "OK") << c.name;
    std::vector<std::string> items;
    for (const auto& item : found.items) {
      items.push_back(item.conversation_id + ":" + std::to_string(item.message_count));
      // Only a conversation with one match carries it.
      EXPECT_EQ(item.message_list.size(), item.message_count == 1 ? 1u : 0u) << c.name;
    }
    EXPECT_EQ(items, c.items) << c.name;
    // Across conversations the total is the number of conversations found, not of messages:
    // "hello" matches four messages and gives 3.
    EXPECT_EQ(found.total, c.items.size()) << c.name;
  }

  Found any = Search(Keywords({"hello"}));
  ASSERT_EQ(any.items.size(), 3u);
  EXPECT_EQ(any.items[0].conversation_type, 2);
  // The time belongs to the newest matching message. g1 has a later row at 121, but it says
  // "world" and does not count here.
  EXPECT_EQ(any.items[0].message_time, 120u);
  // The sender's profile is fetched and filled in before the result is delivered.
  EXPECT_EQ(any.items[0].message_list[0]->sender_user_info.nick_name, "Dan");
  EXPECT_EQ(any.items[1].conversation_type, 1);
  EXPECT_EQ(any.items[2].message_time, 101u);
}

// The window runs from an hour ago to now, so the row from two hours ago falls out and the one
// from a minute ago stays. The distances are large enough that a few seconds of test time change
// nothing.
TEST_F(MessageSearchLocalTest, PeriodWithoutPositionCountsBackFromNow) {
  const uint64_t now = GetServerTimeSeconds();
  Store(C2C("bob", now - 7200, 1, 1, true, "old news").get());
  Store(C2C("bob", now - 60, 1, 2, true, "new news").get());
  im::MessageSearchParam param = Keywords({"news"});
  param.conversation_key = std::make_unique<im::ConversationKey>(1, "bob");
  param.search_time_period = 3600;
  Found found = Search(param);
  ASSERT_EQ(found.items.size(), 1u);
  ASSERT_EQ(found.items[0].message_list.size(), 1u);
  EXPECT_EQ(found.items[0].message_list[0]->random, 2u);
}

// bob has four text rows that count, randoms 1 to 4, since the revoked, deleted and custom ones
// drop out. Pages of three therefore hold 4, 3, 2 and then 1, newest first.
TEST_F(MessageSearchLocalTest, OneConversationPagedToTheEnd) {
  StoreConversations();
  im::MessageSearchParam param;
  param.conversation_key = std::make_unique<im::ConversationKey>(1, "bob");
  param.message_type_list = {1};
  param.page_size = 3;
  std::vector<std::vector<uint64_t>> pages;
  // The third page starts past the last row. It must be an empty success, not an error.
  for (uint32_t page = 0; page < 3; ++page) {
    param.page_index = page;
    Found found = Search(param);
    ASSERT_EQ(found.code, 0);
    std::vector<uint64_t> randoms;
    for (const auto& item : found.items) {
      EXPECT_EQ(item.conversation_id, "bob");
      // Inside one conversation the item carries each row of its page and counts just those: 3,
      // then 1. The total stays at 4 for both pages.
      EXPECT_EQ(item.message_count, item.message_list.size());
      for (const auto& m : item.message_list) {
        randoms.push_back(m->random);
        // Profiles for the senders that have one.
        EXPECT_EQ(m->sender_user_info.nick_name, m->sender_user_id == "bob" ? "Bob" : "");
        EXPECT_EQ(m->sender_user_info.remark, m->sender_user_id == "bob" ? "old friend" : "");
      }
    }
    // The total counts the conversation's matches while a page has rows.
    EXPECT_EQ(found.total, randoms.empty() ? 0u : 4u) << page;
    pages.push_back(randoms);
  }
  EXPECT_EQ(pages, (std::vector<std::vector<uint64_t>>{{4, 3, 2}, {1}, {}}));

  param.page_index = 0;
  // A page size of 0 lifts the limit, so one item holds all four rows.
  param.page_size = 0;  // every row
  Found all = Search(param);
  ASSERT_EQ(all.items.size(), 1u);
  EXPECT_EQ(all.items[0].message_count, 4u);
  // bob's newest row lies at 106, but it is the custom one. The newest text row is at 103.
  EXPECT_EQ(all.items[0].message_time, 103u);
}

TEST_F(MessageSearchLocalTest, MissingCollaboratorsAndFailedProfiles) {
  StoreConversations();
  // Taken after the rows are stored, so that the comparison covers nothing but the search that
  // follows.
  const int fetches = profiles_.fetches;
  // Nothing matches: no profiles are asked for.
  EXPECT_EQ(Search(Keywords({"nothing"})).total, 0u);
  EXPECT_EQ(profiles_.fetches, fetches);

  // The row from carl is found, but the failed fetch fails the whole search: the provider's code
  // and message reach the caller and no item does.
  profiles_.code = 6500;
  Found failed = Search(Keywords({"carl"}));
  EXPECT_EQ(failed.code, 6500);
  EXPECT_EQ(failed.message, "profiles failed");
  EXPECT_TRUE(failed.items.empty());

  // A missing provider is an error of its own, 7012, even though the rows could be read without
  // it.
  search_.SetBriefUserInfoProvider(nullptr);
  Found no_profiles = Search(Keywords({"carl"}));
  EXPECT_EQ(no_profiles.code, 7012);
  EXPECT_EQ(no_profiles.message, "invalid relationship_delegate_");

  // This was the last owner: the search holds no reference that keeps the storage alive, and it
  // must notice the loss. The provider is still null here, so the message also shows that the
  // storage is checked first.
  shared_.reset();
  Found no_storage = Search(Keywords({"carl"}));
  EXPECT_EQ(no_storage.code, 7012);
  EXPECT_EQ(no_storage.message, "invalid message_storage_");
}

}  // namespace
