// The conversation components that hear the bus listen exactly between
// their Init and Uninit: every event they take is registered once per
// Init (a second Init adds nothing) and gone after Uninit, so no notice
// reaches a logged-out user's components.
#include <gtest/gtest.h>

#include <memory>

#include "core/conversation/group/conversation_group_logic.h"
#include "core/conversation/notify/conversation_notify_handler.h"
#include "core/conversation/unread/conversation_unread_info.h"
#include "core/storage/notify/notify_center.h"

namespace conversation_test {
namespace {

TEST(ConversationListenerTest, ListenersLiveFromInitToUninit) {
  NotifyCenter bus;
  ConversationNotifyHandler handler(&bus);
  ConversationGroupLogic groups(&bus);
  ConversationUnreadInfo unread(&bus);
  struct Case {
    int32_t event;
    size_t listeners;  // while logged in
  } cases[] = {
      {10003, 2},  // the notify handler's notices and the group notices
      {10004, 1}, {10005, 1}, {10009, 1}, {10031, 1},
      {10018, 2},  // the conversation's option and the unread exclusions
      {10020, 2}, {10021, 1}, {10026, 1},
      {10034, 1},  // deletions recount the unread totals
      {10019, 1},  // received C2C messages deleted in the cloud
  };
  for (int round = 0; round < 2; ++round) {
    handler.Init({}, {}, {});
    groups.Init({}, {}, {});
    unread.Init();
    handler.Init({}, {}, {});  // a second login without a logout between
    groups.Init({}, {}, {});
    for (const Case& c : cases) EXPECT_EQ(bus.ObserverCount(c.event), c.listeners) << c.event;
    handler.Uninit();
    groups.Uninit();
    unread.Uninit();
    for (const Case& c : cases) EXPECT_EQ(bus.ObserverCount(c.event), 0u) << c.event;
  }
}

}  // namespace
}  // namespace conversation_test
