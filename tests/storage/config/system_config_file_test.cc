// The configuration file: byte layout, round trip, one write per burst of
// changes, mode 0600, what survives failed or interrupted writes, and
// nothing of one app's file kept for another app.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <sstream>
#include <string>
#include <vector>

#include "core/foundation/log/logger.h"
#include "core/storage/config/system_config.h"
#include "core/storage/config/system_config_codec.h"
#include "platform/base/file_util.h"
#include "testing/support/task_environment.h"
#include "testing/support/temp_dir.h"
#include "tests/network/log_capture.h"

namespace {

// Tests how SystemConfig keeps its record in a file, using a temporary directory and a clock that
// the tests move by hand. Most tests fill one record through its setters, let it be written either
// by InternalSave or by the delayed save, and then open a second SystemConfig on the same
// directory to see what the file gave back. Others plant bytes at the path where Init looks, or
// swap in a file writer that counts, inspects or refuses the writes. The codec test works on
// buffers alone and pins the exact encoding. Two tests reach outside the record: one listens on
// the process-wide logger, the other lets child processes fail or die during a save.
constexpr uint32_t kAppId = 1400000002u;

// Copies by length, not up to a terminator, because encoded records may contain zero bytes.
std::string Bytes(const im::basic::NQCopyOnWriteBuffer& buffer) {
  return std::string(reinterpret_cast<const char*>(buffer.data()), buffer.size());
}

class SystemConfigFileTest : public ::testing::Test {
 protected:
  // Has to agree with the name SystemConfig builds from the directory and app ID: the tests plant,
  // delete and stat files here and expect Init and the saves to use the same path.
  std::string Path() const { return dir_.path() + "/nerova_config_" + std::to_string(kAppId); }

  // The result of the read is not checked, so a caller that compares contents should first assert
  // that they are not empty, or two failed reads could pass as equal files.
  std::string ReadFile() const {
    std::string contents;
    base::ReadFileToString(Path(), &contents);
    return contents;
  }

  // A record with every persisted kind of value set.
  void Fill(SystemConfig* config) {
    // Pins the server time at 5000 so that the lifetimes given below have known ends: 5000 + 600 =
    // 5600 for the push list and 5000 + 300 = 5300 for the anycast list, the values RoundTrip
    // expects.
    config->SetServerTimeSource([] { return uint64_t{5000}; });
    auto ticket = SystemConfig::MakeEmptyTicket();
    ticket->sdk_app_id = kAppId;
    ticket->user_id = "alice";
    // Needs more than 32 bits, so a narrowing anywhere between setter, file and getter would
    // change it. The configuration version below is chosen the same way.
    ticket->tiny_id = 0x123456789ull;
    ticket->user_sig = "user-signature";
    ticket->encrypt_type = 5;
    ticket->a2 = "A2-SECRET";
    ticket->d2 = "D2-SECRET";
    // The explicit length is needed because the key begins with a zero byte, where a plain C
    // string would end: 2 bytes, 9 characters and 1 byte make 12.
    ticket->d2_key = std::string("\x00\x01key-bytes\xff", 12);
    config->SetLoginUserTicket(ticket);
    // The two addresses differ in their third argument, so RoundTrip sees channel_type come back
    // once as false and once as true.
    config->SetPushIPList("1_home-1_1",
                          {im::ServerAddress("192.0.2.1", 8000, false, false),
                           im::ServerAddress("192.0.2.2", 443, true, false)},
                          true, 600);
    config->SetAnycastIPList("1_home-1_1", {im::ServerAddress("192.0.2.3", 9950)}, 300);
    config->SetFirstIPPrior(true);
    config->SetServerConfig(0x100000002ull, R"({"file_log_level":"5"})", 3600);
    config->SetServerConfigLastRequestTime(4000);
    config->SetSDKLogAutoUpload(true);
    config->SetLogLastUploadTime(77);
    config->SetNetQualityReportTime(30, 90);
    config->SetQualityDetectionTimeout(12);
    config->SetQuicChannelEnabled(true);
    config->SetDualSocketControlBits(0x5);
    config->SetCloudSearchEnabled(true);
    // Different users and different counts for the two counters, so that a mix-up of the fields
    // would show after loading.
    config->SetIMDBFileCorruptCount("alice", 2);
    config->SetMsgDBFileCorruptCount("bob", 4);
    im::DeviceInfo device;
    device.device_id = "device-1";
    config->SetDeviceInfo(device);
  }

  base::test::TaskEnvironment env_;
  nerova::testing::TempDir dir_;
};

// Builds a dictionary by key name and compares its encoding byte for byte, so a changed field
// number or type shows here even if Encode and Decode still agree with each other. Files already
// on disk depend on these numbers.
TEST(SystemConfigCodecTest, BytesFollowTheFieldTable) {
  base::Value dict(base::Value::Type::DICTIONARY);
  // Set first but encoded last, since the field number decides the order. 300 does not fit in
  // seven bits: the low seven are 44, sent as 0xac with the continuation bit, followed by 2, and 2
  // * 128 + 44 = 300.
  dict.SetUint32Key("uint32_qul_appid", 300);
  dict.SetBoolKey("bool_sdk_log_auto_upload", true);
  base::Value server(base::Value::Type::DICTIONARY);
  server.SetUint64Key("uint64_version", 1);
  dict.SetKey("server_config", std::move(server));
  base::Value tickets(base::Value::Type::LIST);
  base::Value ticket(base::Value::Type::DICTIONARY);
  ticket.SetStringKey("string_user_id", "u");
  ticket.SetStringKey("string_a2", "k");
  tickets.Append(std::move(ticket));
  dict.SetKey("rpt_ticket_info", std::move(tickets));
  // A wrongly typed entry is left out.
  dict.SetIntKey("uint32_quality_detection_timeout", 9);

  auto buffer = SystemConfigCodec::Encode(dict);
  ASSERT_NE(buffer, nullptr);
  // Field 2 (message: field 2 "u", field 4 "k"), field 4 true, field 11
  // (message: field 1 = 1), field 12 = 300, in ascending field order.
  EXPECT_EQ(Bytes(*buffer), std::string("\x12\x06\x12\x01u\x22\x01k"
                                        "\x20\x01"
                                        "\x5a\x02\x08\x01"
                                        "\x60\xac\x02",
                                        17));

  base::Value decoded = SystemConfigCodec::Decode(*buffer);
  ASSERT_TRUE(decoded.is_dict());
  EXPECT_EQ(decoded.FindUint32Key("uint32_qul_appid"), 300u);
  EXPECT_EQ(*decoded.FindListKey("rpt_ticket_info")->GetList()[0].FindStringKey("string_a2"), "k");
  // The signed entry was skipped by Encode, so after decoding the key is absent, not present with
  // the value 0.
  EXPECT_EQ(decoded.FindKey("uint32_quality_detection_timeout"), nullptr);
  // An empty buffer gives a value of type none, which a caller can tell from a dictionary without
  // entries.
  EXPECT_TRUE(SystemConfigCodec::Decode(im::basic::NQCopyOnWriteBuffer()).is_none());
}

TEST_F(SystemConfigFileTest, RoundTrip) {
  SystemConfig config;
  config.Init(kAppId, dir_.path(), false);
  Fill(&config);
  // Asked for before the save so that the ID is part of what gets written; the last check compares
  // it with the ID the loaded record reports.
  uint32_t qul = config.GetQulAppID();
  ASSERT_TRUE(config.InternalSave());

  SystemConfig loaded;
  // The same clock value as in Fill, set before the load, so the stored ends 5600 and 5300 still
  // lie ahead when the lists are read back.
  loaded.SetServerTimeSource([] { return uint64_t{5000}; });
  ASSERT_TRUE(loaded.Init(kAppId, dir_.path(), false));
  auto tickets = loaded.GetStoredTickets();
  ASSERT_EQ(tickets.size(), 1u);
  EXPECT_EQ(tickets[0]->sdk_app_id, kAppId);
  EXPECT_EQ(tickets[0]->user_id, "alice");
  EXPECT_EQ(tickets[0]->tiny_id, 0x123456789ull);
  EXPECT_EQ(tickets[0]->a2, "A2-SECRET");
  EXPECT_EQ(tickets[0]->d2, "D2-SECRET");
  EXPECT_EQ(tickets[0]->d2_key, std::string("\x00\x01key-bytes\xff", 12));
  // Not persisted: the signature and the encrypt type.
  EXPECT_EQ(tickets[0]->user_sig, "");
  // Fill set 5, so 2 shows that a loaded ticket starts from the value of an empty one.
  EXPECT_EQ(tickets[0]->encrypt_type, 2u);

  auto push = loaded.GetPushIPList("1_home-1_1");
  ASSERT_EQ(push.size(), 2u);
  EXPECT_EQ(push[0].ip, "192.0.2.1");
  EXPECT_EQ(push[0].port, 8000);
  EXPECT_FALSE(push[0].channel_type);
  EXPECT_TRUE(push[1].channel_type);
  EXPECT_TRUE(loaded.IsForceUsePushIPList());
  EXPECT_EQ(loaded.GetDefaultServerInfo().push_iplist_timeout, 5600u);
  EXPECT_EQ(loaded.GetAnycastIPList("1_home-1_1").size(), 1u);
  EXPECT_EQ(loaded.GetDefaultServerInfo().anycast_cache_timeout, 5300u);
  EXPECT_TRUE(loaded.IsFirstIPPrior());

  EXPECT_EQ(loaded.GetServerConfigVersion(), 0x100000002ull);
  EXPECT_EQ(loaded.GetServerConfigExpiredInterval(), 3600u);
  EXPECT_EQ(loaded.GetServerConfigLastRequestTime(), 4000u);
  // No setter stored this level. It comes out of the file_log_level text in the server
  // configuration, which therefore has to be parsed again on load and not merely kept as text.
  EXPECT_EQ(loaded.GetLogLevel(), 5u);
  EXPECT_TRUE(loaded.IsSDKLogAutoUpload());
  EXPECT_EQ(loaded.GetLogLastUploadTime(), 77u);
  EXPECT_EQ(loaded.GetNetQualityFirstReportDelay(), 30u);
  EXPECT_EQ(loaded.GetNetQualityReportInterval(), 90u);
  EXPECT_EQ(loaded.GetQualityDetectionTimeout(), 12u);
  EXPECT_TRUE(loaded.IsQuicChannelEnabled());
  EXPECT_EQ(loaded.GetDualSocketControlBits(), 0x5u);
  EXPECT_TRUE(loaded.IsCloudSearchEnabled());
  EXPECT_EQ(loaded.GetIMDBFileCorruptCount("alice"), 2u);
  EXPECT_EQ(loaded.GetMsgDBFileCorruptCount("bob"), 4u);
  EXPECT_EQ(loaded.GetDeviceID(), "device-1");
  EXPECT_EQ(loaded.GetQulAppID(), qul);
}

// A server configuration whose text is not an object leaves the object in
// use, and the file keeps the text of that object: the next run reads the
// same configuration, not an empty one.
TEST_F(SystemConfigFileTest, AnUnreadableServerConfigurationKeepsTheLastOneAcrossRuns) {
  SystemConfig config;
  config.Init(kAppId, dir_.path(), false);
  config.SetServerConfig(1, R"({"report_frequency_delay":"7"})", 60);
  // Valid JSON, but an array. Version 2 and interval 90 are taken over while the object of version
  // 1 stays, so the loaded record shows the new version together with the old value 7.
  config.SetServerConfig(2, "[1,2]", 90);
  EXPECT_EQ(config.GetServerConfigUInt64("report_frequency_delay"), 7u);
  ASSERT_TRUE(config.InternalSave());

  SystemConfig loaded;
  ASSERT_TRUE(loaded.Init(kAppId, dir_.path(), false));
  EXPECT_EQ(loaded.GetServerConfigUInt64("report_frequency_delay"), 7u);
  EXPECT_EQ(loaded.GetServerConfigVersion(), 2u);
  EXPECT_EQ(loaded.GetServerConfigExpiredInterval(), 90u);
}

TEST_F(SystemConfigFileTest, FileIsReadableByTheUserOnly) {
  SystemConfig config;
  config.Init(kAppId, dir_.path(), false);
  Fill(&config);
  ASSERT_TRUE(config.InternalSave());
  struct stat st;
  ASSERT_EQ(::stat(Path().c_str(), &st), 0);
  // The mask drops the file type bits that st_mode also carries. The comparison is exact, so a
  // missing owner bit fails as much as an extra one for group or others.
  EXPECT_EQ(st.st_mode & 0777, 0600u);
}

// Each change restarts a three second wait, and the test walks the clock up to the last
// millisecond of it to show that nothing is written early.
TEST_F(SystemConfigFileTest, TenChangesWithinThreeSecondsGiveOneWrite) {
  SystemConfig config;
  config.Init(kAppId, dir_.path(), false);
  std::vector<std::string> writes;
  // Stands in for the default writer but still writes the file, because the end of the test loads
  // it.
  config.SetFileWriter([&](const std::string& path, std::string_view data) {
    writes.emplace_back(data);
    return base::WriteFileAtomically(path, data, 0600);
  });
  // Changes fall at 0, 100, ... 900 ms and the clock stands at 1000 ms after the loop, so 100 ms
  // of the final wait are already used up.
  for (uint32_t i = 1; i <= 10; ++i) {
    config.SetLogLastUploadTime(i);
    env_.FastForwardBy(base::Milliseconds(100));
  }
  EXPECT_TRUE(writes.empty());
  // 3 s after the tenth change, not after the first.
  env_.FastForwardBy(base::Milliseconds(2899));
  EXPECT_TRUE(writes.empty());
  // 100 + 2899 + 1 = 3000 ms after the tenth change, 3900 ms on the clock. A wait counted from the
  // first change would have ended at 3000 ms and failed the check above.
  env_.FastForwardBy(base::Milliseconds(1));
  ASSERT_EQ(writes.size(), 1u);
  EXPECT_FALSE(config.IsSavePending());
  // Runs whatever is still queued, so a timer left over from one of the earlier changes would show
  // up as a second write.
  env_.FastForwardUntilNoTasksRemain();
  EXPECT_EQ(writes.size(), 1u);

  SystemConfig loaded;
  loaded.Init(kAppId, dir_.path(), false);
  EXPECT_EQ(loaded.GetLogLastUploadTime(), 10u);
}

// A change every 100 ms for 25 s (a flapping network rewriting the address
// lists): the file is still written at least every 10 s, each time with the
// record of then, and 3 s after the last change once the stream stops.
TEST_F(SystemConfigFileTest, ASteadyStreamOfChangesIsWrittenWithinTheMaximumWait) {
  SystemConfig config;
  config.Init(kAppId, dir_.path(), false);
  const base::TimeTicks start = env_.NowTicks();
  struct Write {
    int64_t at_ms;
    uint32_t value;
  };
  std::vector<Write> writes;
  // Loads each written file into a separate record, because only the file tells which value the
  // save caught. A failed disk write is passed on as false and leaves no entry, which the count
  // below would reveal.
  config.SetFileWriter([&](const std::string& path, std::string_view data) {
    SystemConfig written;
    if (!base::WriteFileAtomically(path, data, 0600)) return false;
    written.Init(kAppId, dir_.path(), false);
    writes.push_back({(env_.NowTicks() - start).InMilliseconds(), written.GetLogLastUploadTime()});
    return true;
  });
  // Change i is made at (i - 1) * 100 ms, so the gaps are too short for the three second wait ever
  // to run out while the loop lasts.
  for (uint32_t i = 1; i <= 250; ++i) {
    config.SetLogLastUploadTime(i);
    env_.FastForwardBy(base::Milliseconds(100));
  }
  env_.FastForwardUntilNoTasksRemain();
  ASSERT_EQ(writes.size(), 3u);
  // Change 100 is made at 9900 ms and the first write comes at 10000, before change 101. That
  // change opens the next ten seconds, which end at 20000 with value 200. The last change is made
  // at 24900, and its three second wait ends at 27900, before a third maximum wait would.
  const int64_t at[] = {10000, 20000, 27900};
  const uint32_t value[] = {100, 200, 250};
  for (size_t i = 0; i < writes.size(); ++i) {
    EXPECT_EQ(writes[i].at_ms, at[i]);
    EXPECT_EQ(writes[i].value, value[i]);
  }
}

TEST_F(SystemConfigFileTest, ResetFlushesAPendingSaveBeforeClearing) {
  SystemConfig config;
  config.Init(kAppId, dir_.path(), false);
  config.SetCloudSearchEnabled(true);
  ASSERT_TRUE(config.IsSavePending());
  EXPECT_FALSE(base::PathExists(Path()));
  // The clock has not moved since the change and the file did not exist a moment ago, so the file
  // loaded below can only have been written by Reset itself, before it cleared the record.
  config.Reset();
  EXPECT_FALSE(config.IsSavePending());
  EXPECT_FALSE(config.IsCloudSearchEnabled());
  EXPECT_EQ(config.GetSDKAppID(), 0u);
  EXPECT_TRUE(config.GetDBEncryptKey().empty());

  SystemConfig loaded;
  loaded.Init(kAppId, dir_.path(), false);
  EXPECT_TRUE(loaded.IsCloudSearchEnabled());
  // The flushed timer does not write again later.
  env_.FastForwardUntilNoTasksRemain();
}

TEST_F(SystemConfigFileTest, UnreadableFilesLeaveTheDefaults) {
  struct Case {
    const char* name;
    std::string contents;
  } cases[] = {
      {"empty", ""},
      {"garbage", std::string("\x0b\xff\xff", 3)},
      {"too large", std::string(SystemConfig::kMaxConfigFileSize + 1, '\x08')},
  };
  // Each file makes Init return false, yet the record stays usable with its defaults. The
  // oversized one is just one byte above the limit, and the defaults must hold whether the failure
  // is in reading or in decoding.
  for (const Case& c : cases) {
    ASSERT_TRUE(base::WriteFile(Path(), c.contents));
    // Has to exist before Init, since the load is what logs. The two counts are added up because
    // each case must give exactly one of the two messages.
    nerova::testing::LogCapture log(kLogError);
    SystemConfig config;
    EXPECT_FALSE(config.Init(kAppId, dir_.path(), false)) << c.name;
    EXPECT_EQ(config.GetNetQualityReportInterval(), 120u) << c.name;
    EXPECT_TRUE(config.GetStoredTickets().empty()) << c.name;
    // "garbage" is read and then fails to decode, which says so itself.
    EXPECT_EQ(log.Count("read file failed, file name: " + Path() + "\n") + log.Count("decode failed"), 1) << c.name;
  }
  // No file at all is an app's first start: the defaults, and nothing
  // logged at warning level or above.
  base::DeleteFile(Path());
  nerova::testing::LogCapture log(kLogWarn);
  SystemConfig config;
  EXPECT_FALSE(config.Init(kAppId, dir_.path(), false));
  EXPECT_EQ(config.GetNetQualityReportInterval(), 120u);
  // front() on an empty list would be invalid, but the streamed message is only evaluated when the
  // check fails, and then there is at least one line.
  EXPECT_TRUE(log.lines().empty()) << log.lines().front();
}

// What the file supplies, as the record shows it.
std::string FileValuesOf(SystemConfig& config) {
  // Puts the values into one labelled string, so two records can be compared in a single
  // expectation and a failure shows which value differs. The users and the network key are those
  // Fill uses. The quality ID is left out and checked separately by the caller.
  std::ostringstream out;
  const im::ServerInfoSetting server = config.GetDefaultServerInfo();
  out << "tickets:" << config.GetStoredTickets().size() << "|push:" << config.GetPushIPList("1_home-1_1").size()
      << "|force_push:" << config.IsForceUsePushIPList() << "|push_timeout:" << server.push_iplist_timeout
      << "|anycast:" << config.GetAnycastIPList("1_home-1_1").size() << "|anycast_on:" << config.IsAnycastEnabled()
      << "|anycast_timeout:" << server.anycast_cache_timeout << "|first_ip:" << config.IsFirstIPPrior()
      << "|config_version:" << config.GetServerConfigVersion() << "|config:" << config.GetServerConfigJson()
      << "|config_interval:" << config.GetServerConfigExpiredInterval()
      << "|config_requested:" << config.GetServerConfigLastRequestTime() << "|log_level:" << config.GetLogLevel()
      << "|auto_upload:" << config.IsSDKLogAutoUpload() << "|uploaded:" << config.GetLogLastUploadTime()
      << "|quality:" << config.GetNetQualityFirstReportDelay() << "," << config.GetNetQualityReportInterval()
      << "|detection:" << config.GetQualityDetectionTimeout() << "|quic:" << config.IsQuicChannelEnabled()
      << "|dual:" << config.GetDualSocketControlBits() << "|cloud_search:" << config.IsCloudSearchEnabled()
      << "|corrupt:" << config.GetIMDBFileCorruptCount("alice") << "," << config.GetMsgDBFileCorruptCount("bob")
      << "|device:" << config.GetDeviceID();
  return out.str();
}

// An app that follows another in the same process (with or without the
// engine's Reset between) and whose own file is missing, unreadable or
// holds one value sees what a fresh record sees with that file: nothing of
// the other app's tickets, lists, server configuration, switches, counters,
// device ID or quality ID.
TEST_F(SystemConfigFileTest, AnotherAppKeepsNothingOfThePreviousAppsFile) {
  constexpr uint32_t kRegionApp = 1720000001u;  // anycast on by default
  const std::string other_path = dir_.path() + "/nerova_config_" + std::to_string(kRegionApp);
  std::string partial;
  {
    // A valid record with a single field: the load succeeds, so whatever else the record shows
    // must come from defaults and not from the app before.
    base::Value dict(base::Value::Type::DICTIONARY);
    dict.SetUint32Key("uint32_log_last_upload_time", 9);
    auto buffer = SystemConfigCodec::Encode(dict);
    ASSERT_NE(buffer, nullptr);
    partial = Bytes(*buffer);
  }
  struct Case {
    const char* name;
    bool exists;
    std::string contents;
  } cases[] = {
      {"missing", false, ""},
      {"garbage", true, std::string("\x0b\xff\xff", 3)},
      {"one value", true, partial},
  };
  for (const Case& c : cases) {
    for (bool reset : {false, true}) {
      // Both files go at the start of each round. Otherwise the first Init would load what the
      // previous round saved for the other app, and the "missing" case could find a file planted
      // earlier.
      base::DeleteFile(Path());
      base::DeleteFile(other_path);
      SystemConfig config;
      config.Init(kRegionApp, dir_.path(), false);
      // Fill gives its ticket kAppId even though the record is open for the other app. A ticket
      // left behind would thus match the app opened next, which makes the GetTicket check below a
      // strict one.
      Fill(&config);
      config.SetAnycastEnabled(true);
      const uint32_t qul = config.GetQulAppID();
      ASSERT_TRUE(config.InternalSave());
      if (c.exists) {
        ASSERT_TRUE(base::WriteFile(Path(), c.contents));
      }
      // Without Reset, the second Init alone has to drop the old values; with it, Init starts from
      // a cleared record. Both ways must end the same.
      if (reset) config.Reset();
      config.Init(kAppId, dir_.path(), false);
      // A new record reading the same file is the reference, so the expected values need not be
      // listed and follow the defaults when those change.
      SystemConfig fresh;
      fresh.Init(kAppId, dir_.path(), false);
      EXPECT_EQ(FileValuesOf(config), FileValuesOf(fresh)) << c.name << "|reset:" << reset;
      EXPECT_NE(config.GetQulAppID(), qul) << c.name << "|reset:" << reset;
      EXPECT_EQ(config.GetTicket("alice"), nullptr) << c.name << "|reset:" << reset;
    }
  }
}

TEST_F(SystemConfigFileTest, PartialEntriesLoadAsTheRulesSay) {
  base::Value dict(base::Value::Type::DICTIONARY);
  base::Value addresses(base::Value::Type::LIST);
  base::Value address(base::Value::Type::DICTIONARY);
  address.SetStringKey("string_ip", "192.0.2.1");
  address.SetUint32Key("uint32_port", 80);
  // The network key under which the list is later looked up. The entry has no channel type, and
  // the address loads with false for it.
  address.SetStringKey("string_net_type", "key");
  addresses.Append(std::move(address));
  dict.SetKey("rpt_tcp_sso_addr", std::move(addresses));
  base::Value accounts(base::Value::Type::LIST);
  for (bool complete : {true, false}) {
    base::Value account(base::Value::Type::DICTIONARY);
    account.SetStringKey("string_user_id", complete ? "kept" : "dropped");
    account.SetUint64Key("uint64_im_db_file_corrupt_count", 1);
    account.SetUint64Key("uint64_msg_db_file_corrupt_count", 1);
    // Zero is enough: an account entry counts as complete because the timestamp is present, not
    // because of its value. The entry without it is dropped along with its counters.
    if (complete) account.SetUint64Key("uint64_account_register_timestamp", 0);
    accounts.Append(std::move(account));
  }
  dict.SetKey("rpt_account_info", std::move(accounts));
  dict.SetStringKey("string_device_id", "");
  auto buffer = SystemConfigCodec::Encode(dict);
  ASSERT_NE(buffer, nullptr);
  ASSERT_TRUE(base::WriteFile(Path(), Bytes(*buffer)));

  SystemConfig config;
  ASSERT_TRUE(config.Init(kAppId, dir_.path(), false));
  auto list = config.GetPushIPList("key");
  ASSERT_EQ(list.size(), 1u);
  EXPECT_FALSE(list[0].channel_type);
  EXPECT_EQ(config.GetIMDBFileCorruptCount("kept"), 1u);
  EXPECT_EQ(config.GetIMDBFileCorruptCount("dropped"), 0u);
  // An empty stored device ID does not replace the app's.
  im::DeviceInfo device;
  // A stored device ID wins over the one the app supplies, so if the empty string counted as
  // stored, this ID would never be taken.
  device.device_id = "app-id";
  config.SetDeviceInfo(device);
  EXPECT_EQ(config.GetDeviceID(), "app-id");
}

// Keeps the text of every line it is given and ignores the level. The logger is handed a plain
// pointer to it, so it must be unregistered before it is destroyed.
class LineCollector : public im::IMLogObserver {
 public:
  void OnLog(int, const std::string& line) override { lines.push_back(line); }
  std::vector<std::string> lines;
};

TEST_F(SystemConfigFileTest, SecretsNeverReachTheLog) {
  LineCollector collector;
  Logger* logger = Logger::GetInstance();
  // The logger is shared by the whole process, so the old level is remembered and put back for the
  // tests that follow.
  int old_level = logger->log_level();
  logger->SetLogLevel(kLogTest);
  logger->SetConsoleLogEnabled(false);
  logger->SetLogObserver(&collector);

  SystemConfig config;
  config.Init(kAppId, dir_.path(), false);
  Fill(&config);
  config.SetDBEncryptKey("DB-KEY-SECRET");
  ASSERT_TRUE(config.InternalSave());
  SystemConfig loaded;
  ASSERT_TRUE(loaded.Init(kAppId, dir_.path(), false));
  // From here on the record goes through further steps that handle the ticket: taking up a stored
  // one, a save whose writer refuses, and a Reset.
  loaded.GetLoginUserTicket();
  loaded.SetFileWriter([](const std::string&, std::string_view) { return false; });
  EXPECT_FALSE(loaded.InternalSave());
  config.Reset();

  logger->SetLogObserver(nullptr);
  logger->SetLogLevel(old_level);
  logger->SetConsoleLogEnabled(true);

  // Without any lines the search below would pass while proving nothing.
  ASSERT_FALSE(collector.lines.empty());
  bool saw_lengths = false;
  for (const std::string& line : collector.lines) {
    for (const char* secret : {"A2-SECRET", "D2-SECRET", "key-bytes", "DB-KEY-SECRET", "user-signature"}) {
      EXPECT_EQ(line.find(secret), std::string::npos) << line;
    }
    // The sizes of the values Fill sets: 9 characters in each of the two tokens and 12 bytes in
    // the key. Finding them shows that the ticket was really logged, by length only.
    if (line.find("a2_size:9|d2_size:9|d2_key_size:12") != std::string::npos) saw_lengths = true;
  }
  EXPECT_TRUE(saw_lengths);
}

// Runs |body| in a child process and returns its wait status.
template <typename Body>
int RunInChild(Body body) {
  pid_t pid = ::fork();
  if (pid == 0) {
    // The body may end the process itself. If it returns, _exit ends the child without running
    // exit handlers or the destructors of the copied test objects, which would otherwise delete
    // the parent's temporary directory.
    body();
    ::_exit(0);
  }
  int status = 0;
  ::waitpid(pid, &status, 0);
  // The raw status, not an exit code: callers need WIFEXITED or WIFSIGNALED to tell a failed save
  // from a killed process.
  return status;
}

// Lists are kept per network: a device that meets network after network
// must not grow the file past what Load reads back, which would lose the
// whole record, tickets included.
TEST_F(SystemConfigFileTest, ListsOfManyNetworksKeepTheFileLoadable) {
  SystemConfig config;
  config.Init(kAppId, dir_.path(), false);
  auto ticket = SystemConfig::MakeEmptyTicket();
  ticket->sdk_app_id = kAppId;
  ticket->user_id = "alice";
  config.SetLoginUserTicket(ticket);
  const std::vector<im::ServerAddress> list(6, im::ServerAddress("198.51.100.200", 8080));
  // 3000 networks with two lists of 6 addresses are 36000 addresses; at 14 characters each, the IP
  // texts alone would come to 504000 bytes if all were kept.
  for (int i = 0; i < 3000; ++i) {
    const std::string network = "1_cafe-" + std::to_string(i) + "-aa:bb:cc:dd:ee:ff_1";
    config.SetPushIPList(network, list, false, 60);
    config.SetAnycastIPList(network, list, 60);
  }
  // The network met last is the one in use, so making room must not cost its list, neither in
  // memory nor after a reload.
  const std::string last = "1_cafe-2999-aa:bb:cc:dd:ee:ff_1";
  EXPECT_EQ(config.GetPushIPList(last).size(), list.size());
  ASSERT_TRUE(config.InternalSave());
  EXPECT_LE(ReadFile().size(), SystemConfig::kMaxConfigFileSize);

  SystemConfig loaded;
  ASSERT_TRUE(loaded.Init(kAppId, dir_.path(), false));
  EXPECT_NE(loaded.GetTicket("alice"), nullptr);
  EXPECT_EQ(loaded.GetPushIPList(last).size(), list.size());
}

TEST_F(SystemConfigFileTest, AFailedOrInterruptedWriteKeepsTheOldFile) {
  SystemConfig config;
  config.Init(kAppId, dir_.path(), false);
  config.SetLogLastUploadTime(1);
  ASSERT_TRUE(config.InternalSave());
  std::string old_contents = ReadFile();
  ASSERT_FALSE(old_contents.empty());

  // A bigger record, so that its write crosses a small file-size limit.
  std::vector<im::ServerAddress> many(200, im::ServerAddress("192.0.2.200", 8080));
  config.SetPushIPList("big", many, false, 60);
  config.SetLogLastUploadTime(2);
  // Runs only what is already due and does not move the clock, so the delayed save stays pending
  // and the file still holds value 1.
  env_.RunUntilIdle();

  for (bool crash : {false, true}) {
    // The child works on a copy of the changed record. Its signal setting and size limit end with
    // it, so the parent can still save normally afterwards.
    int status = RunInChild([&] {
      if (!crash) ::signal(SIGXFSZ, SIG_IGN);  // the write fails with EFBIG
      // 64 bytes is far less than 200 addresses take. With SIGXFSZ ignored the write returns an
      // error and InternalSave reports false, seen as exit code 3; with the default action the
      // signal kills the child.
      struct rlimit limit = {64, 64};
      ::setrlimit(RLIMIT_FSIZE, &limit);
      bool saved = config.InternalSave();
      ::_exit(saved ? 0 : 3);
    });
    if (crash) {
      // Killed in the middle of the write.
      ASSERT_TRUE(WIFSIGNALED(status));
      EXPECT_EQ(WTERMSIG(status), SIGXFSZ);
    } else {
      ASSERT_TRUE(WIFEXITED(status));
      EXPECT_EQ(WEXITSTATUS(status), 3);
    }
    // Compares all bytes, so even a truncated or partly overwritten file would be noticed, not
    // just one that no longer loads.
    EXPECT_EQ(ReadFile(), old_contents) << crash;
    SystemConfig loaded;
    ASSERT_TRUE(loaded.Init(kAppId, dir_.path(), false));
    EXPECT_EQ(loaded.GetLogLastUploadTime(), 1u);
  }
  // The changes are still in the parent's record, and whatever the two children left in the
  // directory must not stop a later save.
  ASSERT_TRUE(config.InternalSave());
  SystemConfig loaded;
  ASSERT_TRUE(loaded.Init(kAppId, dir_.path(), false));
  EXPECT_EQ(loaded.GetLogLastUploadTime(), 2u);
}

}  // namespace
