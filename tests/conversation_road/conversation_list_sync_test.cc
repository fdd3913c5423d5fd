// The list synchronisation after login against the local test service:
// several pages of ordinary conversations, then the pinned ones; the bytes
// of the page request; the saved position and the dropped pins of the next
// login of the same user.
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <vector>

#include "core/conversation/sync/conversation_list_synchronizer.h"
#include "core/model/element/text_element.h"
#include "core/storage/config/system_config.h"
#include "core/storage/notify/notify_center.h"
#include "testing/server/pb_wire_reader.h"
#include "testing/server/pb_wire_writer.h"
#include "tests/engine/log_lines.h"
#include "tests/conversation_road/conversation_road_fixture.h"

namespace conversation_road {
namespace {

std::string Varint(uint64_t value) {
  std::string out;
  while (value >= 0x80) {
    out.push_back(static_cast<char>((value & 0x7f) | 0x80));
    value >>= 7;
  }
  out.push_back(static_cast<char>(value));
  return out;
}

std::string ListSyncTextOf(const im::Conversation& conversation) {
  if (!conversation.last_message || conversation.last_message->message_elements.empty()) return "";
  auto* text = dynamic_cast<const im::TextElement*>(conversation.last_message->message_elements[0].get());
  return text ? text->content : "";
}

class ConversationListSyncTest : public ConversationRoadTest {
 protected:
  // bob, dave, erin and frank wrote to alice in that order, then the group
  // spoke; carol, the oldest, is pinned.
  void SeedWorld() {
    messages_->store().AddC2CMessage(C2CText("carol", "alice", now_ - 100, "from carol"));
    messages_->store().AddC2CMessage(C2CText("bob", "alice", now_ - 90, "from bob"));
    messages_->store().AddC2CMessage(C2CText("alice", "dave", now_ - 80, "to dave"));
    messages_->store().AddC2CMessage(C2CText("erin", "alice", now_ - 70, "from erin"));
    messages_->store().AddC2CMessage(C2CText("frank", "alice", now_ - 60, "from frank"));
    contacts_->JoinGroup("alice", "group1", "Public");
    messages_->store().AddGroupMessage(GroupText("bob", "group1", now_ - 50, "group one"));
    messages_->store().AddGroupMessage(GroupText("dave", "group1", now_ - 40, "group two"));
    contacts_->SetPinned("alice", 1, "carol", true);
    contacts_->SetPageSize(2);
  }
};

TEST_F(ConversationListSyncTest, PagesOfOrdinaryThenPinnedConversationsMergeIntoTheList) {
  SeedWorld();
  Login("alice");

  // 5 ordinary conversations in pages of 2, then the pinned page.
  std::vector<std::string> requests = contacts_->requests();
  ASSERT_EQ(requests.size(), 4u);
  const uint64_t alice_tiny = service_->users().FindByUserId("alice")->tiny_id;
  // Fields 1 to 8 in order: tiny ID, time stamp 0, the fixed 1, 12 and 31,
  // then the three zero positions.
  const std::string first = "\x08" + Varint(alice_tiny) + std::string("\x10\x00\x18\x01\x20\x0c\x28\x1f\x30\x00\x38\x00\x40\x00", 14);
  EXPECT_EQ(requests[0], first);
  const uint64_t normal_indexes[] = {0, 2, 4, 5};
  for (size_t i = 0; i < requests.size(); ++i) {
    nerova::testing::PbWireReader reader;
    ASSERT_TRUE(reader.Parse(requests[i]));
    EXPECT_EQ(reader.Number(6), normal_indexes[i]) << i;
    EXPECT_EQ(reader.Number(2), 0u) << "the time stamp stays until the last page|" << i;
    EXPECT_EQ(reader.Number(8), 0u) << i;
  }

  std::vector<std::unique_ptr<im::Conversation>> list = ListAll();
  std::vector<std::string> keys;
  for (const auto& conversation : list) keys.push_back(conversation->GetConversationKey().ToString());
  // Pinned first; then later items rank higher.
  EXPECT_EQ(keys, (std::vector<std::string>{"c2c_carol", "group_group1", "c2c_frank", "c2c_erin", "c2c_dave",
                                            "c2c_bob"}));
  ASSERT_EQ(list.size(), 6u);
  EXPECT_TRUE(list[0]->IsPlaceHead());
  for (size_t i = 1; i < list.size(); ++i) EXPECT_FALSE(list[i]->IsPlaceHead()) << keys[i];
  EXPECT_EQ(ListSyncTextOf(*list[0]), "from carol");
  EXPECT_EQ(ListSyncTextOf(*list[1]), "group two");
  EXPECT_EQ(ListSyncTextOf(*list[4]), "to dave");
  EXPECT_EQ(list[1]->group_latest_sequence, 2u);
  EXPECT_EQ(list[1]->unread_message_count, 2u);
  EXPECT_EQ(list[4]->user_id, "dave");

  ASSERT_TRUE(Waiters().WaitUntil([&] { return app_->new_keys().size() >= 6; }));
}

TEST_F(ConversationListSyncTest, TheNextLoginResumesFromTheSavedPositionAndDropsPinsTheServerNoLongerHas) {
  SeedWorld();
  Login("alice");
  const size_t first_sync_requests = contacts_->requests().size();
  Logout();

  contacts_->SetPinned("alice", 1, "carol", false);
  messages_->store().AddC2CMessage(C2CText("bob", "alice", now_ - 10, "bob again"));
  // The same user again: the module must be initialised anew.
  Login("alice");

  std::vector<std::string> requests = contacts_->requests();
  ASSERT_GT(requests.size(), first_sync_requests);
  nerova::testing::PbWireReader resumed;
  ASSERT_TRUE(resumed.Parse(requests[first_sync_requests]));
  EXPECT_NE(resumed.Number(2), 0u) << "the position saved after the first synchronisation";

  std::vector<std::unique_ptr<im::Conversation>> list = ListAll();
  ASSERT_EQ(list.size(), 6u);
  for (const auto& conversation : list) EXPECT_FALSE(conversation->IsPlaceHead()) << conversation->ToBriefString();
  // The conversations changed since: bob's new message and carol's unpin.
  EXPECT_EQ(list[0]->GetConversationKey().ToString(), "c2c_bob");
  EXPECT_EQ(ListSyncTextOf(*list[0]), "bob again");
}

// Pages written by hand: a first page that announces pinned paging before
// the ordinary conversations are done (logged as a server fault), carrying
// a chat room whose unread count depends on the server configuration read
// again on 10023; then a last page whose only item is invalid, which ends
// the synchronisation with 7012.
TEST_F(ConversationListSyncTest, ServerConfigIsReReadAndALastPageOfInvalidItemsIsAnError) {
  Login("alice");
  OnLogicThread([] {
    SystemConfig::GetInstance()->SetServerConfig(1u << 30, R"({"support_unread_count_for_meeting":"1"})", 3600);
    NotifyCenter::GetInstance()->Post(10023);
  });

  std::atomic<int> pages{0};
  service_->RegisterHandler(ConversationListSynchronizer::kCommand,
                            [&pages](nerova::testing::SsoRequest&) -> std::optional<nerova::testing::SsoAnswer> {
                              nerova::testing::PbWireWriter page, item;
                              if (pages.fetch_add(1) == 0) {
                                item.Varint(2, 2);
                                item.Bytes(4, "room1");
                                item.Bytes(7, "Room");
                                item.Varint(17, 4);  // read sequence
                                item.Bytes(27, "ChatRoom");
                                item.Varint(28, 11);  // latest sequence 10
                                item.Varint(29, 1);   // one ignored
                                page.Message(1, item);
                                page.Varint(5, 5);  // a pinned time stamp while ordinary index 0
                              } else {
                                item.Varint(2, 2);  // a group without a group ID
                                page.Message(1, item);
                                page.Varint(3, 1);
                              }
                              return nerova::testing::SsoAnswer{0, "", page.Take()};
                            });
  LogLines lines;
  OperationAnswer answer =
      RunResult([&](ResultCallback done) { manager_->SynchronizeConversationList(std::move(done)); });
  EXPECT_EQ(answer.code, 7012);
  EXPECT_EQ(answer.message, "conversation list is empty");
  EXPECT_EQ(pages.load(), 2);
  EXPECT_EQ(lines.Count("serious error，all pin-conversations must be returned after normal-conversations"), 1);

  std::vector<std::unique_ptr<im::Conversation>> list = ListAll();
  const im::Conversation* room = nullptr;
  for (const auto& conversation : list) {
    if (conversation->GetConversationKey().ToString() == "group_room1") room = conversation.get();
  }
  ASSERT_NE(room, nullptr);
  EXPECT_EQ(room->unread_message_count, 5u) << "10 - 4 - 1, counted for chat rooms once the server allows it";
}

}  // namespace
}  // namespace conversation_road
