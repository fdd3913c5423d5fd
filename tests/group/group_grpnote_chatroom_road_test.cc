// Audio/video chat rooms through the engine against the local test
// service: the room registered by a create answer and served by the
// chat-room logic (online count with its cache, marks, kicks as bans), the
// room forgotten when it is left, and the room's messages reaching the app
// by long polling rather than by pushes.
#include <ctime>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "core/engine/observer/im_message_observer.h"
#include "core/group/chatroom/av_chat_room_logic.h"
#include "core/group/manager/group_manager.h"
#include "core/group/manager/group_module_factory.h"
#include "core/message/road/message_module_factory.h"
#include "platform/base/bind.h"
#include "testing/server/group_chatroom_service.h"
#include "testing/server/group_member_service.h"
#include "testing/server/message_bodies.h"
#include "tests/group/group_grpnote_recording_observer.h"
#include "tests/group/group_road_fixture.h"

namespace group_test {
namespace {

using Results = std::vector<im::GroupMemberOperationResult>;
constexpr char kOnlineCount[] = "group_open_svc.get_online_member_num";
constexpr char kMark[] = "group_open_avchatroom_svc.modify_user_info";

class RecordingObserver : public im::IMMessageObserver {
 public:
  std::vector<std::string> Texts() {
    std::lock_guard<std::mutex> lock(mutex_);
    return texts_;
  }
  void OnReceiveNewMessages(const MessageList& messages) override {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      for (const auto& message : messages) {
        texts_.push_back(message->group_id + "/" + std::to_string(message->sequence) + "/" + message->sender_user_id);
      }
    }
    nerova::testing::EngineWaiters().Changed();
  }
  void OnReceiveC2CReadReceipts(const std::vector<im::C2CMessageReceiptInfo>&) override {}
  void OnReceiveGroupMessageReceipts(const std::vector<im::GroupMessageReceiptInfo>&) override {}
  void OnReceiveMessageRevoked(const std::map<im::MessageKey, MessageRevokerInfo>&) override {}
  void OnReceiveMessageModified(const im::Message&) override {}
  void OnReceiveMessageExtensionsChanged(const im::MessageKey&, const std::vector<im::MessageExtensionItem>&) override {}
  void OnReceiveMessageExtensionsDeleted(const im::MessageKey&, const std::vector<std::string>&) override {}
  void OnReceiveMessageReactionsChanged(
      const std::map<im::MessageKey, std::vector<im::MessageReactionItem>>&) override {}

 private:
  std::mutex mutex_;
  std::vector<std::string> texts_;
};

class ChatRoomRoadTest : public GroupRoadTest {
 protected:
  // Runs |operation| on the chat-room logic on the logic thread and waits
  // for its answer.
  template <typename... Results>
  Answer<Results...> OnRooms(
      const std::type_identity_t<std::function<void(AVChatRoomLogic&, ModuleCallback<Results...>)>>& operation) {
    return Call<Results...>([&](im::IMResultCallback<Results...> done) {
      ASSERT_TRUE(nerova::testing::RunOnEngineLogicThread(engine_, [&, done]() mutable {
        operation(manager()->av_chat_room_logic(),
                  base::BindOnce(
                      [](im::IMResultCallback<Results...> done, int32_t code, const std::string& message,
                         Results... results) { done(code, message, results...); },
                      std::move(done)));
      }));
    });
  }

  void SetUp() override {
    GroupRoadTest::SetUp();
    // The owner's record of a room comes from the member information; the
    // room service, made after it, answers the online counts.
    members_ =
        std::make_unique<nerova::testing::GroupMemberService>(service_.get(), &messages_->groups(), groups_.get());
    rooms_ = std::make_unique<nerova::testing::GroupChatRoomService>(service_.get(), messages_.get(), groups_.get());
  }

  std::string CreateRoom(const std::vector<std::string>& members) {
    im::GroupInfo info;
    info.group_type = "AVChatRoom";
    info.group_name = "live";
    std::vector<im::GroupMemberInfo> listed;
    for (const std::string& user_id : members) {
      im::GroupMemberInfo member;
      member.user_id = user_id;
      listed.push_back(member);
    }
    auto created = Call<const std::string&>([&](auto cb) { engine_->CreateGroup(info, listed, cb); });
    EXPECT_EQ(created.code, 0) << created.message;
    return std::get<0>(created.results);
  }

  // A message of |from| stored in the room as the service stores a send.
  void StoreMessage(const std::string& group_id, const std::string& from, const std::string& text) {
    nerova::testing::TestMessage message;
    message.kind = nerova::testing::TestMessage::kKindGroup;
    message.group_id = group_id;
    message.group_type = "AVChatRoom";
    message.sender_user_id = from;
    message.sender_tiny_id = service_->users().FindByUserId(from)->tiny_id;
    message.sdk_app_id = service_->user().sdk_app_id;
    message.random = static_cast<uint32_t>(text.size()) + 7;
    message.server_time = static_cast<uint32_t>(std::time(nullptr));
    message.client_time = message.server_time;
    message.body = nerova::testing::MessageBodies::TextBody(text);
    messages_->store().AddGroupMessage(message);
  }

  std::unique_ptr<nerova::testing::GroupMemberService> members_;
  std::unique_ptr<nerova::testing::GroupChatRoomService> rooms_;
};

TEST_F(ChatRoomRoadTest, TheRoomsMembersAreServedByTheChatRoomLogic) {
  Login("alice");
  const std::string room = CreateRoom({"bob", "carol"});
  ASSERT_FALSE(room.empty());

  // The count comes from the server once, then from the cache.
  for (int i = 0; i < 2; ++i) {
    auto counted = Call<uint32_t>([&](auto cb) { engine_->GetGroupOnlineMemberCount(room, cb); });
    ASSERT_EQ(counted.code, 0) << counted.message;
    EXPECT_EQ(std::get<0>(counted.results), 3u);
  }
  EXPECT_EQ(rooms_->Requests(kOnlineCount), 1u);

  // A member-list page comes from the server with user IDs filled; the
  // owner's record from the room's information.
  auto page = Call<uint64_t, const std::vector<im::GroupMemberInfo>&>(
      [&](auto cb) { engine_->GetGroupMemberList(room, 1, 0, cb); });
  ASSERT_EQ(page.code, 0) << page.message;
  EXPECT_EQ(Names(std::get<1>(page.results)), "alice,bob,carol");
  auto owner = Call<const std::vector<im::GroupMemberInfo>&>(
      [&](auto cb) { engine_->GetGroupMembersInfo(room, {"alice", "nobody"}, cb); });
  ASSERT_EQ(owner.code, 0) << owner.message;
  EXPECT_EQ(Names(std::get<0>(owner.results)), "alice");

  auto marked = Call<>([&](auto cb) { engine_->MarkGroupMemberList(room, {"bob"}, 1000, true, cb); });
  EXPECT_EQ(marked.code, 0) << marked.message;
  EXPECT_EQ(rooms_->Requests(kMark), 1u);
  // A user ID that does not convert sends nothing.
  auto unknown = Call<>([&](auto cb) { engine_->MarkGroupMemberList(room, {"bob", "nobody"}, 1000, true, cb); });
  EXPECT_EQ(unknown.code, 10012);
  EXPECT_EQ(unknown.message, "invalid member userid");
  EXPECT_EQ(rooms_->Requests(kMark), 1u);

  // Removing a member of a room bans them; the unknown user is not sent.
  auto removed = Call<const Results&>([&](auto cb) { engine_->DeleteGroupMembers(room, {"bob", "nobody"}, "", cb); });
  ASSERT_EQ(removed.code, 0) << removed.message;
  const Results& results = std::get<0>(removed.results);
  ASSERT_EQ(results.size(), 2u);
  EXPECT_EQ(results[0].user_id, "bob");
  EXPECT_EQ(results[0].result, 2u);
  EXPECT_EQ(results[1].user_id, "nobody");
  EXPECT_EQ(results[1].result, 1u);
  EXPECT_FALSE(messages_->groups().IsMember(room, "bob"));

  // Carol's client never joined the room in this login: no room to count
  // or mark, and the server is not asked.
  Logout();
  Login("carol");
  auto foreign = Call<uint32_t>([&](auto cb) { engine_->GetGroupOnlineMemberCount(room, cb); });
  EXPECT_EQ(foreign.code, 6017);
  EXPECT_EQ(foreign.message, "can not find avchatroom");
  // Only the owner marks: the server refuses carol once she has joined.
  auto joined = Call<bool>([&](auto cb) { engine_->JoinGroup(room, "", cb); });
  ASSERT_EQ(joined.code, 0) << joined.message;
  auto refused = Call<>([&](auto cb) { engine_->MarkGroupMemberList(room, {"alice"}, 1000, true, cb); });
  EXPECT_EQ(refused.code, static_cast<int32_t>(nerova::testing::GroupChatRoomService::kPermissionCode));
  // Quitting forgets the room.
  auto quit = Call<>([&](auto cb) { engine_->QuitGroup(room, cb); });
  ASSERT_EQ(quit.code, 0) << quit.message;
  auto after = Call<uint32_t>([&](auto cb) { engine_->GetGroupOnlineMemberCount(room, cb); });
  EXPECT_NE(after.code, 0);
}

// The owner's record of a room is the member record that the server gives
// for the owner (role, name card), not a bare user ID; a lookup that fails
// answers its code with an empty record.
TEST_F(ChatRoomRoadTest, TheOwnersRecordComesFromTheMemberLookup) {
  Login("alice");
  const std::string room = CreateRoom({"bob"});
  ASSERT_FALSE(room.empty());
  members_->SetNameCard(room, "alice", "boss");
  struct Case {
    std::string group_id;
    bool found;
  } cases[] = {{room, true}, {"@TGS#nothing", false}};
  for (const Case& c : cases) {
    auto owner = Call<const im::GroupMemberInfo&>([&](im::IMResultCallback<const im::GroupMemberInfo&> done) {
      ASSERT_TRUE(nerova::testing::RunOnEngineLogicThread(engine_, [&, done]() mutable {
        manager()->GetGroupOwnerMemberInfo(
            c.group_id, base::BindOnce(
                            [](im::IMResultCallback<const im::GroupMemberInfo&> done, int32_t code,
                               const std::string& message, const im::GroupMemberInfo& info) {
                              done(code, message, info);
                            },
                            std::move(done)));
      }));
    });
    ASSERT_TRUE(owner.answered) << c.group_id;
    const im::GroupMemberInfo& info = std::get<0>(owner.results);
    if (!c.found) {
      EXPECT_NE(owner.code, 0);
      EXPECT_TRUE(info.user_id.empty());
      continue;
    }
    ASSERT_EQ(owner.code, 0) << owner.message;
    EXPECT_EQ(info.group_id, room);
    EXPECT_EQ(info.user_id, "alice");
    EXPECT_EQ(info.role, 400u);
    EXPECT_EQ(info.name_card, "boss");
  }
}

TEST_F(ChatRoomRoadTest, RecentMembersArePagedThenKeptAndFollowNotices) {
  using Members = const std::vector<im::GroupMemberInfo>&;
  rooms_->SetRecentPageSize(2);
  Login("alice");
  const std::string room = CreateRoom({"bob", "carol"});
  ASSERT_FALSE(room.empty());
  // Makes sure the owner's record has been fetched.
  ASSERT_EQ(Call<uint32_t>([&](auto cb) { engine_->GetGroupOnlineMemberCount(room, cb); }).code, 0);

  // Two pages are fetched before the answer: the owner first, then the
  // others in the room's order.
  auto all = OnRooms<uint64_t, Members>([&](AVChatRoomLogic& rooms, auto done) {
    rooms.GetRecentMemberList(room, 1, std::move(done));
  });
  ASSERT_EQ(all.code, 0) << all.message;
  EXPECT_EQ(Names(std::get<1>(all.results)), "alice,bob,carol");
  const char kRecent[] = "group_open_svc_extension.get_avchatroom_recent_join_member";
  EXPECT_EQ(rooms_->Requests(kRecent), 2u);

  // Within the interval the list answers, by filter, without the server.
  struct Case {
    uint32_t filter;
    int32_t code;
    std::string names;
  } cases[] = {{2, 0, "alice"}, {4, 0, "bob,carol"}, {3, 6017, ""}, {0, 0, ""}};
  for (const Case& c : cases) {
    auto answer = OnRooms<uint64_t, Members>([&](AVChatRoomLogic& rooms, auto done) {
      rooms.GetRecentMemberList(room, c.filter, std::move(done));
    });
    EXPECT_EQ(answer.code, c.code) << c.filter;
    EXPECT_EQ(Names(std::get<1>(answer.results)), c.names) << c.filter;
  }
  EXPECT_EQ(rooms_->Requests(kRecent), 2u);

  // A join notice puts the newcomer first; a second notice right after is
  // dropped; members' records come from the list.
  im::GroupMemberInfo dave;
  dave.user_id = "dave";
  im::GroupMemberInfo erin;
  erin.user_id = "erin";
  ASSERT_TRUE(nerova::testing::RunOnEngineLogicThread(engine_, [&] {
    manager()->av_chat_room_logic().AddRecentMember(room, {dave});
    manager()->av_chat_room_logic().AddRecentMember(room, {erin});
  }));
  auto info = OnRooms<Members>([&](AVChatRoomLogic& rooms, auto done) {
    rooms.GetRecentMembersInfo(room, {"erin", "dave", "alice", "zed"}, std::move(done));
  });
  ASSERT_EQ(info.code, 0) << info.message;
  EXPECT_EQ(Names(std::get<0>(info.results)), "dave,alice");
  auto common = OnRooms<uint64_t, Members>([&](AVChatRoomLogic& rooms, auto done) {
    rooms.GetRecentMemberList(room, 4, std::move(done));
  });
  EXPECT_EQ(Names(std::get<1>(common.results)), "dave,bob,carol");

  // A server that never marks a last page is followed for 100 pages only.
  rooms_->SetRecentPagesEndless(true);
  const std::string endless = CreateRoom({"bob"});
  const size_t before = rooms_->Requests(kRecent);
  auto bounded = OnRooms<uint64_t, Members>([&](AVChatRoomLogic& rooms, auto done) {
    rooms.GetRecentMemberList(endless, 4, std::move(done));
  });
  EXPECT_EQ(bounded.code, 0) << bounded.message;
  EXPECT_EQ(rooms_->Requests(kRecent) - before, AVChatRoomLogic::kMaxRecentMemberPages);
}

TEST_F(ChatRoomRoadTest, RoomMessagesArriveByLongPollingInOrder) {
  auto observer = std::make_shared<RecordingObserver>();
  engine_->SetMessageObserver(observer);
  Login("alice");
  const std::string room = CreateRoom({"bob"});
  ASSERT_FALSE(room.empty());
  StoreMessage(room, "bob", "one");
  StoreMessage(room, "bob", "two");
  ASSERT_TRUE(nerova::testing::EngineWaiters().WaitUntil([&] { return observer->Texts().size() >= 2; }));
  StoreMessage(room, "bob", "three");
  ASSERT_TRUE(nerova::testing::EngineWaiters().WaitUntil([&] { return observer->Texts().size() >= 3; }));
  EXPECT_EQ(observer->Texts(), (std::vector<std::string>{room + "/1/bob", room + "/2/bob", room + "/3/bob"}));
  EXPECT_GT(rooms_->Requests(nerova::testing::GroupChatRoomService::kLongPollCommand), 0u);

  // Logging out ends the loop and forgets the room: once the next user is
  // in (a poll already on its way at logout has landed by then), the
  // service hears no more polls.
  Logout();
  Login("bob");
  auto counted = Call<uint32_t>([&](auto cb) { engine_->GetGroupOnlineMemberCount(room, cb); });
  EXPECT_EQ(counted.code, 6017);
  const size_t polls = rooms_->Requests(nerova::testing::GroupChatRoomService::kLongPollCommand);
  StoreMessage(room, "bob", "four");
  EXPECT_EQ(Call<uint32_t>([&](auto cb) { engine_->GetGroupOnlineMemberCount(room, cb); }).code, 6017);
  EXPECT_EQ(rooms_->Requests(nerova::testing::GroupChatRoomService::kLongPollCommand), polls);
  EXPECT_EQ(observer->Texts().size(), 3u);
  engine_->SetMessageObserver({});
}

}  // namespace
}  // namespace group_test
