// 10,000 conversations paged through the real module (query, cache overlay,
// notify handler) while messages arrive and pins change between the page
// reads: the pages come in order, nothing is listed twice, and every
// conversation is either listed or reported to the app as new or changed.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "core/conversation/store/conversation_storage.h"
#include "platform/base/bind.h"
#include "tests/conversation_road/conversation_notice_fixture.h"

namespace conversation_road {
namespace {

namespace h = hand;

constexpr int kConversations = 10000;
constexpr int kPinnedEvery = 1000;

std::string GroupID(int index) {
  char id[16];
  std::snprintf(id, sizeof(id), "g%05d", index);
  return id;
}

struct Page {
  std::vector<std::pair<std::string, uint64_t>> rows;  // key, active-time word
  uint64_t next_sequence = 0;
  bool is_finished = false;
  int32_t code = -1;
};

class ConversationScaleTest : public ConversationNoticeTest {
 protected:
  void SetUp() override {
    ConversationNoticeTest::SetUp();
    ASSERT_NO_FATAL_FAILURE(Login("alice"));
    std::atomic<bool> stored{false};
    OnLogicThread([&] {
      auto storage = manager_->storage();
      std::vector<std::shared_ptr<im::Conversation>> rows;
      for (int i = 0; i < kConversations; ++i) {
        auto conversation = std::make_shared<im::Conversation>();
        conversation->conversation_type = 2;
        conversation->group_id = GroupID(i);
        conversation->group_type = "Public";
        conversation->SetActiveTime(storage->GetNextActiveTime());
        if (i % kPinnedEvery == 0) conversation->SetPlaceHead(true);
        rows.push_back(std::move(conversation));
      }
      storage->InsertConversationList(rows, true);
      // Answered after the insert: statements run in order.
      storage->GetPinConversationList(base::BindOnce(
          [](std::atomic<bool>* stored, int32_t, const std::string&, ConversationStorage::ConversationList) {
            *stored = true;
            Waiters().Changed();
          },
          &stored));
    });
    ASSERT_TRUE(Waiters().WaitUntil([&] { return stored.load(); }));
  }

  Page ReadPage(uint64_t cursor) {
    Page page;
    std::atomic<bool> done{false};
    OnLogicThread([&] {
      im::ConversationListFilter filter;
      filter.count = 100;
      filter.last_sequence = cursor;
      manager_->GetConversationList(
          filter, base::BindOnce(
                      [](Page* page, std::atomic<bool>* done, int32_t code, const std::string&,
                         std::vector<std::unique_ptr<im::Conversation>> list, uint64_t next, bool finished) {
                        page->code = code;
                        for (const auto& conversation : list) {
                          page->rows.emplace_back(conversation->GetConversationKey().ToString(),
                                                  conversation->active_time);
                        }
                        page->next_sequence = next;
                        page->is_finished = finished;
                        *done = true;
                        Waiters().Changed();
                      },
                      &page, &done));
    });
    EXPECT_TRUE(Waiters().WaitUntil([&] { return done.load(); }));
    return page;
  }

  std::set<std::string> Reported() const {
    std::set<std::string> keys;
    for (const auto& key : app_->new_keys()) keys.insert(key);
    for (const auto& key : app_->changed_keys()) keys.insert(key);
    return keys;
  }
};

TEST_F(ConversationScaleTest, TenThousandConversationsPageInOrderAcrossConcurrentChanges) {
  const char* senders[] = {"bob", "carol", "dave", "erin", "frank"};
  std::vector<std::string> listed;
  std::set<std::string> touched;  // conversations changed while paging
  uint64_t cursor = 0;
  uint64_t previous_cursor = ~uint64_t{0};
  int pages = 0;
  for (;;) {
    Page page = ReadPage(cursor);
    ASSERT_EQ(page.code, 0);
    ++pages;
    for (size_t i = 0; i < page.rows.size(); ++i) {
      listed.push_back(page.rows[i].first);
      if (i > 0) { EXPECT_GE(page.rows[i - 1].second, page.rows[i].second) << "page " << pages << " out of order"; }
    }
    if (page.is_finished) break;
    ASSERT_LT(page.next_sequence, previous_cursor) << "the cursor must move down the list";
    previous_cursor = cursor = page.next_sequence;
    ASSERT_LT(pages, 400) << "paging does not end";

    // While the next page is read: a message arrives, and every few pages a
    // pin changes, on conversations listed already or still to come.
    const std::string sender = senders[pages % 5];
    pushes_->DeliverC2C(C2CText(sender, "alice", now_ + static_cast<uint32_t>(pages), "m"));
    touched.insert("c2c_" + sender);
    if (pages % 7 == 0) {
      const std::string group = GroupID((pages * 379) % kConversations);
      PushNotice("alice", h::Num(1, 2) + h::Len(3, h::Len(1, h::GroupItem(group))));
      touched.insert("group_" + group);
    }
    if (pages % 11 == 0) {
      const std::string group = GroupID((pages / 11 % 10) * kPinnedEvery);
      PushNotice("alice", h::Num(1, 3) + h::Len(3, h::Len(1, h::GroupItem(group))));
      touched.insert("group_" + group);
    }
  }

  std::map<std::string, int> seen;
  for (const auto& key : listed) ++seen[key];
  for (const auto& [key, count] : seen) EXPECT_EQ(count, 1) << key << " listed twice";

  // What moved above the cursor is not listed again; the app hears of it.
  ASSERT_TRUE(Waiters().WaitUntil([&] {
    const std::set<std::string> reported = Reported();
    for (const auto& key : touched) {
      if (seen.count(key) == 0 && reported.count(key) == 0) return false;
    }
    return true;
  }));
  const std::set<std::string> reported = Reported();
  int missing = 0;
  for (int i = 0; i < kConversations; ++i) {
    const std::string key = "group_" + GroupID(i);
    if (seen.count(key) == 0 && reported.count(key) == 0) ++missing;
  }
  EXPECT_EQ(missing, 0);
  EXPECT_GE(listed.size(), static_cast<size_t>(kConversations) - touched.size());
}

}  // namespace
}  // namespace conversation_road
