// SystemConfig's record: login tickets, device and transport settings,
// caches and the server configuration lookups that other parts read.
#include "core/storage/config/system_config.h"

#include <gtest/gtest.h>

#include <string>

#include "core/foundation/json/json_writer.h"
#include "testing/support/task_environment.h"
#include "testing/support/temp_dir.h"

namespace {

// Checks what SystemConfig answers after its setters have run, mostly without going through the
// file. Every test gets a new record opened for one app in an empty temporary directory, so the
// values seen first are the defaults. Tickets are shared pointers: the tests make one here, hand
// it over as the login ticket and then watch the current ticket, the previous one and the stored
// list, which follow different rules. The server configuration tests pass JSON text in and read it
// back through typed lookups, including the retry limits that combine server and app values.
SystemConfig::TicketPtr Ticket(uint32_t app_id, const std::string& user_id, uint64_t tiny_id = 0) {
  auto ticket = SystemConfig::MakeEmptyTicket();
  ticket->sdk_app_id = app_id;
  ticket->user_id = user_id;
  ticket->tiny_id = tiny_id;
  return ticket;
}

// The member order matters: setters leave delayed saves pending, and since members are destroyed
// in reverse order, the record goes before the directory and the task environment it works with.
class SystemConfigTest : public ::testing::Test {
 protected:
  void SetUp() override { config_.Init(kAppId, dir_.path(), false); }

  static constexpr uint32_t kAppId = 1400000001u;
  base::test::TaskEnvironment env_;
  nerova::testing::TempDir dir_;
  SystemConfig config_;
};

TEST_F(SystemConfigTest, KeepsTheLastFiveAccounts) {
  // Seven logins for five places: user1 and user2 fall out at the front, leaving user3 to user7
  // with the newest at the back.
  for (int i = 1; i <= 7; ++i) config_.SetLoginUserTicket(Ticket(kAppId, "user" + std::to_string(i)));
  auto tickets = config_.GetStoredTickets();
  ASSERT_EQ(tickets.size(), 5u);
  EXPECT_EQ(tickets.front()->user_id, "user3");
  EXPECT_EQ(tickets.back()->user_id, "user7");

  // An account already stored moves to the end; the list does not grow.
  config_.SetLoginUserTicket(Ticket(kAppId, "user4", 44));
  tickets = config_.GetStoredTickets();
  ASSERT_EQ(tickets.size(), 5u);
  EXPECT_EQ(tickets.back()->user_id, "user4");
  EXPECT_EQ(tickets.back()->tiny_id, 44u);
  // The order is now user3, user5, user6, user7, user4: the entry was moved and replaced, since
  // the new tiny_id came with it.
  EXPECT_EQ(tickets[1]->user_id, "user5");

  // The same user of another app is another account.
  config_.SetLoginUserTicket(Ticket(kAppId + 1, "user4"));
  // The ticket of the other app is added as a sixth entry, so user3 at the front is dropped.
  EXPECT_EQ(config_.GetStoredTickets().size(), 5u);
  EXPECT_EQ(config_.GetStoredTickets().front()->user_id, "user5");
  // Two stored tickets now have this user ID; the lookup returns the one that belongs to the app
  // the record was opened for.
  EXPECT_EQ(config_.GetTicket("user4")->sdk_app_id, kAppId);
  EXPECT_EQ(config_.GetTicket("user3"), nullptr);
}

TEST_F(SystemConfigTest, CurrentAndPreviousTickets) {
  EXPECT_EQ(config_.GetLoginUserTicket(), nullptr);
  auto first = Ticket(kAppId, "alice", 1);
  first->a2 = "a2-first";
  config_.SetLoginUserTicket(first);
  // A first login replaces nothing, so there is no previous ticket yet.
  EXPECT_EQ(config_.GetCurrentTicketRef(), nullptr);
  config_.SetLoginUserTicket(Ticket(kAppId, "bob", 2));
  EXPECT_EQ(config_.GetLoginUserTicket()->user_id, "bob");

  // The previous ticket is an independent copy.
  auto previous = config_.GetCurrentTicketRef();
  ASSERT_NE(previous, nullptr);
  EXPECT_NE(previous.get(), first.get());
  // Wipes the caller's own object. If the record had kept the same pointer as its previous ticket,
  // alice's values would vanish from there too.
  first->Clear();
  EXPECT_EQ(previous->user_id, "alice");
  EXPECT_EQ(previous->a2, "a2-first");
}

TEST_F(SystemConfigTest, ClearingTheCurrentTicketDoesNotTakeUpAStoredOne) {
  auto alice = Ticket(kAppId, "alice", 11);
  alice->d2 = "d2-alice";
  config_.SetLoginUserTicket(alice);
  config_.ClearLoginUserTicket();

  // The current ticket is blank but not null. A null one would make the lookup fall back to the
  // newest stored ticket and so bring alice back right after she was cleared.
  SystemConfig::TicketPtr current = config_.GetLoginUserTicket();
  ASSERT_NE(current, nullptr);
  EXPECT_TRUE(current->user_id.empty());
  EXPECT_TRUE(current->d2.empty());
  EXPECT_EQ(current->tiny_id, 0u);
  EXPECT_EQ(current->sdk_app_id, kAppId);
  // Answers still on their way can be read with the old ticket.
  ASSERT_NE(config_.GetCurrentTicketRef(), nullptr);
  EXPECT_EQ(config_.GetCurrentTicketRef()->d2, "d2-alice");
  // Clearing ends the current login only; the account remains stored and can be found later.
  EXPECT_EQ(config_.GetStoredTickets().size(), 1u);

  // Clearing again keeps the old ticket as the previous one.
  config_.ClearLoginUserTicket();
  EXPECT_EQ(config_.GetCurrentTicketRef()->user_id, "alice");
}

TEST_F(SystemConfigTest, WithoutACurrentTicketTheNewestStoredOneIsUsed) {
  config_.SetLoginUserTicket(Ticket(kAppId, "alice"));
  config_.SetLoginUserTicket(Ticket(kAppId, "bob"));
  config_.InternalSave();
  // This record has never been given a login ticket, so the answer has to come from the stored
  // list, where bob was added last.
  SystemConfig reloaded;
  reloaded.Init(kAppId, dir_.path(), false);
  ASSERT_NE(reloaded.GetLoginUserTicket(), nullptr);
  EXPECT_EQ(reloaded.GetLoginUserTicket()->user_id, "bob");
}

TEST_F(SystemConfigTest, SelfUserInfoFollowsTheAccount) {
  config_.SetLoginUserTicket(Ticket(kAppId, "alice", 7));
  // Only a ticket has been set so far, so the user ID and tiny_id here were taken from it.
  im::UserInfo self = config_.GetSelfUserInfo();
  EXPECT_EQ(self.user_id, "alice");
  EXPECT_EQ(self.tiny_id, 7u);
  self.nick_name = "Alice";
  config_.SetSelfUserInfo(self);
  // The same account keeps the profile; another account resets it.
  config_.SetLoginUserTicket(Ticket(kAppId, "alice", 7));
  EXPECT_EQ(config_.GetSelfUserInfo().nick_name, "Alice");
  config_.SetLoginUserTicket(Ticket(kAppId, "bob", 8));
  EXPECT_EQ(config_.GetSelfUserInfo().nick_name, "");
  EXPECT_EQ(config_.GetSelfUserInfo().user_id, "bob");
}

TEST_F(SystemConfigTest, StoredDeviceIdWins) {
  im::DeviceInfo device;
  device.device_id = "first-id";
  device.platform = 3;
  config_.SetDeviceInfo(device);
  EXPECT_EQ(config_.GetDeviceID(), "first-id");
  // Only the ID is held fast. The other fields of a later SetDeviceInfo replace the old ones, as
  // the device type shows.
  device.device_id = "second-id";
  device.device_type = "phone";
  config_.SetDeviceInfo(device);
  EXPECT_EQ(config_.GetDeviceID(), "first-id");
  EXPECT_EQ(config_.GetDeviceType(), "phone");
  // No usage callback has been set yet, and the getter answers 0 instead of calling an empty
  // function.
  EXPECT_EQ(config_.GetAppCPUUsage(), 0.0f);
  device.app_cpu_usage = [] { return 12.5f; };
  config_.SetDeviceInfo(device);
  EXPECT_EQ(config_.GetAppCPUUsage(), 12.5f);
}

TEST_F(SystemConfigTest, RetryCountAndTimeout) {
  config_.SetMaxRetryCount(3);
  EXPECT_EQ(config_.GetMaxRetryCount(), 3u);
  config_.SetMaxRetryCount(4);
  EXPECT_EQ(config_.GetMaxRetryCount(), 4u);
  config_.SetPacketRequestTimeout(5);
  EXPECT_EQ(config_.GetPacketRequestTimeout(), 5);
  config_.SetPacketRequestTimeout(8);
  EXPECT_EQ(config_.GetPacketRequestTimeout(), 8);

  // The app's values at this point are 4 and 8, and the larger of app and server value wins: 3 and
  // 5 change nothing, 6 and 9 are used. Numbers given as strings do not count, and the return to 4
  // and 8 shows that the round before leaves nothing behind.
  struct Case {
    const char* retry_config;
    uint32_t retry;
    int64_t timeout;
  } cases[] = {
      {R"({"retry_count":3,"timeout":5})", 4, 8},
      {R"({"retry_count":6,"timeout":9})", 6, 9},
      {R"({"retry_count":"7","timeout":"10"})", 4, 8},
      {"[]", 4, 8},
      // The server's values are bounded (ten attempts of a minute); the
      // app's own are not.
      {R"({"retry_count":10,"timeout":60})", 10, 60},
      {R"({"retry_count":11,"timeout":61})", 10, 60},
      {R"({"retry_count":4000000000,"timeout":4000000000})", 10, 60},
  };
  for (const Case& c : cases) {
    imjson::Value object(imjson::ObjectValue);
    // The retry settings are JSON text inside a JSON string, so the outer object is built and
    // serialized to get the inner quotes escaped.
    object["network_request_retry_config"] = imjson::Value(c.retry_config);
    config_.SetServerConfig(1, imjson::Serialize(object), 0);
    EXPECT_EQ(config_.GetMaxRetryCount(), c.retry) << c.retry_config;
    EXPECT_EQ(config_.GetPacketRequestTimeout(), c.timeout) << c.retry_config;
  }
}

TEST_F(SystemConfigTest, ServerConfigLookupsAndLogLevel) {
  EXPECT_EQ(config_.GetLogLevel(), 3u);
  config_.SetServerConfig(5, R"({"file_log_level":"6","support_x":"010","name":"v"})", 300);
  EXPECT_EQ(config_.GetServerConfigVersion(), 5u);
  EXPECT_EQ(config_.GetServerConfigExpiredInterval(), 300u);
  EXPECT_EQ(config_.GetLogLevel(), 6u);
  // Read as decimal: "010" gives 10, not the 8 that an octal reading would give.
  EXPECT_EQ(config_.GetServerConfigUInt64("support_x"), 10u);
  EXPECT_EQ(config_.GetServerConfigString("name"), "v");
  EXPECT_TRUE(config_.IsSavePending());

  // Not an object: the version is taken, the configuration in use and its
  // text stay.
  config_.SetServerConfig(6, "garbage", 10);
  EXPECT_EQ(config_.GetServerConfigVersion(), 6u);
  EXPECT_EQ(config_.GetServerConfigJson(), R"({"file_log_level":"6","support_x":"010","name":"v"})");
  EXPECT_EQ(config_.GetLogLevel(), 6u);
  EXPECT_EQ(config_.GetServerConfigString("name"), "v");
}

TEST_F(SystemConfigTest, CachesAndCounters) {
  config_.SetQormSaveRegionForConversation(1, "alice", "region-a");
  config_.SetQormSaveRegionForConversation(2, "group1", "region-g");
  config_.SetQormSaveRegionForConversation(1, "", "ignored");
  EXPECT_EQ(config_.GetQormSaveRegionForConversation(1, "alice"), "region-a");
  // Type and ID together form the key, so alice under type 1 is not found under type 2.
  EXPECT_EQ(config_.GetQormSaveRegionForConversation(2, "alice"), "");
  config_.RemoveQormSaveRegionForGroup("group1");
  EXPECT_EQ(config_.GetQormSaveRegionForConversation(2, "group1"), "");

  config_.SetDownloadFinalIP("cdn.example", "192.0.2.1");
  config_.SetDownloadFinalIP("", "192.0.2.2");
  EXPECT_EQ(config_.GetDownloadFinalIP("cdn.example"), "192.0.2.1");
  // A download address belongs to the network it was found on, so setting the network information
  // empties the cache, even with a default value.
  config_.SetNetworkInfo(im::NetworkInfo());
  EXPECT_EQ(config_.GetDownloadFinalIP("cdn.example"), "");

  EXPECT_EQ(config_.GetIMDBFileCorruptCount("alice"), 0u);
  config_.SetIMDBFileCorruptCount("alice", 2);
  // The two counters of one user are separate; setting this one must leave the 2 above untouched.
  config_.SetMsgDBFileCorruptCount("alice", 3);
  EXPECT_EQ(config_.GetIMDBFileCorruptCount("alice"), 2u);
  EXPECT_EQ(config_.GetMsgDBFileCorruptCount("alice"), 3u);

  EXPECT_EQ(config_.GetUserInfoExpiredSeconds(), 180u);
  EXPECT_EQ(config_.GetGroupInfoExpiredSeconds(), 3600u);
  EXPECT_EQ(config_.GetAVChatRoomInfoExpiredSeconds(), 30u);
}

TEST_F(SystemConfigTest, QulAppIdCarriesThePlatformAndIsKept) {
  im::DeviceInfo device;
  // Set before the ID is first asked for, because the ID carries the platform and later calls
  // return the same ID.
  device.platform = 3;
  config_.SetDeviceInfo(device);
  uint32_t id = config_.GetQulAppID();
  // The platform sits from bit 25 upwards, so 3 contributes 3 * 2^25 = 100663296, and the lower 25
  // bits are free for the rest of the ID.
  EXPECT_EQ(id >> 25, 3u);
  EXPECT_EQ(config_.GetQulAppID(), id);
}

TEST_F(SystemConfigTest, QuicSwitches) {
  EXPECT_FALSE(config_.IsQuicChannelEnabled());
  config_.SetForceUseQuicChannel(true);
  EXPECT_TRUE(config_.IsQuicChannelEnabled());
  // Turned off again before the second switch is tried, so that each is shown to enable the
  // channel by itself.
  config_.SetForceUseQuicChannel(false);
  config_.SetQuicChannelEnabled(true);
  EXPECT_TRUE(config_.IsQuicChannelEnabled());
}

}  // namespace
