// Paging 10,000 stored conversations by the active-time cursor while new
// conversations arrive, unread counts change and others are deleted between
// and during the page reads, and listed ones become the most active: each
// conversation is listed once, in order, and nothing is listed twice.
#include <gtest/gtest.h>

#include <map>
#include <random>
#include <set>

#include "conversation/conversation_test_env.h"

namespace conversation_test {
namespace {

constexpr uint64_t kPinned = uint64_t{1} << 62;

TEST_F(StorageTest, PagesOfTenThousandStayCompleteAcrossConcurrentChanges) {
  std::vector<std::shared_ptr<im::Conversation>> rows;
  for (int i = 1; i <= 10000; ++i) {
    // Every 500th is pinned; ordinals are those the storage hands out.
    const uint64_t active = i % 500 == 0 ? kPinned + static_cast<uint64_t>(i) : static_cast<uint64_t>(i);
    rows.push_back(i % 3 == 0 ? Group("g" + std::to_string(i), active, i % 7) : C2C("u" + std::to_string(i), active));
  }
  storage_->InsertConversationList(rows, true);
  storage_.reset();
  NewStorage();  // the ordinal continues after the stored ones
  ASSERT_EQ(storage_->GetNextActiveTime(), 10001u);

  std::mt19937 random(7);
  std::set<std::string> deleted;
  std::set<std::string> added;
  std::vector<std::string> listed;
  im::ConversationListFilter filter;
  filter.count = 100;
  int pages = 0;
  int added_count = 0;
  for (;;) {
    Listed page;
    storage_->GetConversationListByFilter(filter, CapturePage(&page));
    // Changes posted while the page is being read, and more after it.
    std::vector<std::shared_ptr<im::Conversation>> fresh;
    for (int k = 0; k < 3; ++k) {
      const std::string id = "new" + std::to_string(added_count++);
      added.insert(id);
      fresh.push_back(C2C(id, storage_->GetNextActiveTime(), 1));
    }
    storage_->InsertConversationList(fresh, true);
    ConversationStorage::ColumnChanges unread;
    const int target = 1 + static_cast<int>(random() % 10000);
    unread[im::ConversationKey(target % 3 == 0 ? 2 : 1, (target % 3 == 0 ? "g" : "u") + std::to_string(target))] =
        base::Value(base::Value::Type::DICTIONARY);
    unread.begin()->second.SetUint64Key("msg_unread", 9);
    storage_->UpdateConversationList(unread);
    const int victim = 1 + static_cast<int>(random() % 10000);
    if (victim % 3 != 0 && victim % 500 != 0) {
      deleted.insert("u" + std::to_string(victim));
      storage_->DeleteConversationList({im::ConversationKey(1, "u" + std::to_string(victim))});
    }
    Listed got = Wait(&page);
    ASSERT_EQ(got.code, 0);
    ++pages;
    for (const auto& c : got.list) listed.push_back(c->GetConversationKey().conversation_id);
    // A conversation already listed becomes the most active one (a new
    // message, a draft): it moves above the cursor and is not listed again.
    if (!got.list.empty()) {
      ConversationStorage::ColumnChanges moved;
      moved[got.list.front()->GetConversationKey()] = base::Value(base::Value::Type::DICTIONARY);
      moved.begin()->second.SetUint64Key("active_time", storage_->GetNextActiveTime());
      storage_->UpdateConversationList(moved);
    }
    if (got.is_finished) break;
    ASSERT_LT(got.next_sequence, filter.last_sequence == 0 ? ~uint64_t{0} : filter.last_sequence);
    filter.last_sequence = got.next_sequence;
    ASSERT_LT(pages, 200);
  }

  std::map<std::string, int> seen;
  for (const std::string& id : listed) ++seen[id];
  for (const auto& [id, times] : seen) EXPECT_EQ(times, 1) << id;
  // Every original conversation not deleted on the way is listed; a
  // deleted one may have been listed before it went.
  int missing = 0;
  for (const auto& c : rows) {
    const std::string id = c->GetConversationKey().conversation_id;
    if (!seen.count(id) && !deleted.count(id)) ++missing;
  }
  EXPECT_EQ(missing, 0);
  // New conversations sort above the cursor of the first page: none is listed.
  for (const std::string& id : added) EXPECT_FALSE(seen.count(id)) << id;
  // Pinned first, then strictly descending ordinals.
  EXPECT_EQ(listed.front(), "u10000");
  EXPECT_EQ(listed[20], "g9999");
}

}  // namespace
}  // namespace conversation_test
