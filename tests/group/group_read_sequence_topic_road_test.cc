// A topic's read position goes through the community topic logic: a
// position below the one the topic's record holds is ignored, a later one
// is reported to the conversations.
#include <mutex>
#include <string>
#include <vector>

#include "core/engine/record/group_unread_info.h"
#include "core/group/read/group_read_sequence_handler.h"
#include "core/storage/notify/notify_center.h"
#include "platform/base/bind.h"
#include "testing/support/engine_waiter.h"
#include "tests/group/group_topic_road_fixture.h"

namespace group_test {
namespace {

// Gives alice a read position of 50 on the service side before she logs in, then posts positions
// 40 and 60 for the topic on the logic thread and collects what the engine reports in return. The
// listener is registered before the posts, so no report can slip by. It appends to a shared list
// under a mutex and wakes the waiter, while the test body polls that list from its own thread.
TEST_F(GroupTopicRoadTest, ATopicsReadPositionIsCheckedAgainstTheTopicsRecord) {
  const std::string topic_id = MakeCommunity({"alice"}, 1).front();
  topics_->SetReadSequence(topic_id, "alice", 50);
  Login("alice");
  auto reported = std::make_shared<std::vector<std::string>>();
  auto mutex = std::make_shared<std::mutex>();
  // Only the address is used: it is the key under which Register and Unregister find this
  // listener.
  static int owner = 0;
  OnLogicThread([&] {
    NotifyCenter::GetInstance()->Register(
        GroupReadSequenceHandler::kGroupUnreadEvent, &owner,
        base::BindRepeating(
            [](std::shared_ptr<std::vector<std::string>> reported, std::shared_ptr<std::mutex> mutex,
               const std::vector<GroupUnreadInfo>& infos) {
              {
                std::lock_guard<std::mutex> lock(*mutex);
                for (const GroupUnreadInfo& info : infos) {
                  reported->push_back(info.group_id + ":" + std::to_string(info.group_read_sequence));
                }
              }
              nerova::testing::EngineWaiters().Changed();
            },
            reported, mutex));
  });
  OnLogicThread([&] {
    // 40 is below the stored 50 and goes first, so a wrong report of it would stand ahead of 60 in
    // the list.
    NotifyCenter::GetInstance()->Post(GroupReadSequenceHandler::kReadSequenceEvent, topic_id, uint64_t{40});
    NotifyCenter::GetInstance()->Post(GroupReadSequenceHandler::kReadSequenceEvent, topic_id, uint64_t{60});
  });
  EXPECT_TRUE(nerova::testing::EngineWaiters().WaitUntil([&] {
    std::lock_guard<std::mutex> lock(*mutex);
    return !reported->empty();
  }));
  OnLogicThread([&] { NotifyCenter::GetInstance()->Unregister(GroupReadSequenceHandler::kGroupUnreadEvent, &owner); });
  std::lock_guard<std::mutex> lock(*mutex);
  EXPECT_EQ(*reported, std::vector<std::string>{topic_id + ":60"});
}

}  // namespace
}  // namespace group_test
