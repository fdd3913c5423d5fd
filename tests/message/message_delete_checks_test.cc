// MessageDelete's refusals before any work, and its limit of one accepted
// cloud delete per server second within a login session, on a frozen
// server clock. Without a
// storage an accepted call ends at the local read (7012).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/foundation/time/time_util.h"
#include "core/message/delete/message_delete.h"
#include "core/storage/notify/notify_center.h"
#include "platform/base/bind.h"

namespace {

uint64_t g_now_ms = 1700000000000;
uint64_t FrozenClock() { return g_now_ms; }

im::MessageKey PeerC2CKey(const std::string& peer, bool sent, uint64_t sequence) {
  im::MessageKey key;
  key.message_type = 1;
  key.is_message_sender = sent;
  key.sender_user_id = sent ? "alice" : peer;
  key.receiver_user_id = sent ? peer : "alice";
  key.sequence = sequence;
  return key;
}

class MessageDeleteChecksTest : public ::testing::Test {
 protected:
  void SetUp() override { SetSystemClockForTesting(&FrozenClock); }
  void TearDown() override { SetSystemClockForTesting(nullptr); }

  std::pair<int32_t, std::string> Delete(const std::vector<im::MessageKey>& keys) {
    std::pair<int32_t, std::string> answer{-1, ""};
    delete_.DeleteCloudMessageList(keys, base::BindOnce(
                                             [](std::pair<int32_t, std::string>* out, int32_t code,
                                                const std::string& text) { *out = {code, text}; },
                                             &answer));
    return answer;
  }

  NotifyCenter notify_center_;
  MessageDelete delete_{&notify_center_};
};

TEST_F(MessageDeleteChecksTest, RefusalsComeBeforeAnyWorkAndDoNotCountForTheFrequencyLimit) {
  std::vector<im::MessageKey> fifty_one;
  for (uint64_t i = 0; i < 51; ++i) fifty_one.push_back(PeerC2CKey("bob", true, i));
  im::MessageKey system_key = PeerC2CKey("bob", true, 1);
  system_key.message_type = 3;
  im::MessageKey group_key = PeerC2CKey("bob", true, 2);
  group_key.message_type = 2;
  group_key.group_id = "@TGS#1";
  struct Case {
    const char* name;
    std::vector<im::MessageKey> keys;
    std::string text;
  };
  const std::vector<Case> cases = {
      {"empty", {}, "The size of messages must be between (0, 50]"},
      {"51 keys", fifty_one, "The size of messages must be between (0, 50]"},
      {"type", {system_key}, "invalid message type"},
      {"two types", {PeerC2CKey("bob", true, 1), group_key}, "messages must be the same conversation"},
      {"two peers", {PeerC2CKey("bob", true, 1), PeerC2CKey("carol", false, 2)}, "messages must be the same conversation"},
  };
  for (const Case& c : cases) {
    const auto answer = Delete(c.keys);
    EXPECT_EQ(answer.first, MessageDelete::kInvalidParamsCode) << c.name;
    EXPECT_EQ(answer.second, c.text) << c.name;
  }
  EXPECT_EQ(delete_.last_cloud_delete_time(), 0u);

  // Sent and received keys of one peer are one conversation; the first
  // accepted call takes this second, the next one in it is refused, and a
  // refused call in between changes nothing.
  const std::vector<im::MessageKey> both_ways = {PeerC2CKey("bob", true, 1), PeerC2CKey("bob", false, 2)};
  EXPECT_EQ(Delete(both_ways).first, MessageDelete::kMissingCollaboratorCode);
  EXPECT_EQ(Delete({}).first, MessageDelete::kInvalidParamsCode);
  const auto again = Delete(both_ways);
  EXPECT_EQ(again.first, MessageDelete::kFrequencyLimitCode);
  EXPECT_EQ(again.second, "deleteMessages interface call exceeds frequency limit");
  // The next login session starts without the last one's call: its first
  // delete in the same second is accepted, its second refused.
  delete_.Uninit();
  delete_.Init();
  EXPECT_EQ(Delete(both_ways).first, MessageDelete::kMissingCollaboratorCode);
  EXPECT_EQ(Delete(both_ways).first, MessageDelete::kFrequencyLimitCode);
  g_now_ms += 1000;
  EXPECT_EQ(Delete(both_ways).first, MessageDelete::kMissingCollaboratorCode);
}

}  // namespace
