// ConversationUnreadInfo over a real storage and cache: received C2C
// messages deleted in the cloud (event 10019) leave their conversation's
// unread count when they were unread, in memory and in the table.
#include "core/conversation/unread/conversation_unread_info.h"

#include <gtest/gtest.h>

#include "conversation/conversation_test_env.h"
#include "conversation/fake_providers.h"
#include "core/conversation/cache/conversation_cache.h"
#include "core/conversation/query/conversation_info_supplement.h"
#include "core/storage/notify/notify_center.h"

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

}  // namespace
}  // namespace conversation_test
