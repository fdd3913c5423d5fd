// V2KEVManager against the local test service: initialisation and its
// refusals, the network it hands the engine, login and logout with the SDK
// listener's events, every block answered on the main queue (served by hand
// here), a listener freed while registered, and arguments of the wrong
// class. The engine is process-wide, so each test runs in a process of its
// own (CTest runs them one by one).
#import <Foundation/Foundation.h>
#include <gtest/gtest.h>

#include <Block.h>

#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "api/objc/KEVEngineObserver.h"
#include "api/objc/KEVReachability.h"
#include "api/objc/KEVTerminalInfo.h"
#include "api/objc/V2KEVManager+Internal.h"
#include "core/engine/im_engine.h"
#include "core/engine/module/engine_module_factory.h"
#include "core/foundation/log/logger.h"
#include "core/model/server/server_address.h"
#include "core/storage/config/system_config.h"
#include "platform/apple/interface_addresses.h"
#include "platform/apple/network_reachability.h"
#include "platform/apple/telephony_network_info.h"
#include "platform/system/main_queue_poster.h"
#include "testing/server/login_service.h"
#include "testing/server/test_service.h"
#include "testing/support/engine_waiter.h"
#include "testing/support/temp_dir.h"
#include "testing/support/test_server_key.h"
#include "tests/api_objc/main_queue_drain.h"

// Records the SDK events it implements; onConnectFailed:err: is left out on
// purpose, so that event must skip it.
@interface SDKRecorder : NSObject <V2KEVSDKListener> {
 @public
  int connecting;
  int connected;
  int kicked;
  bool on_main_queue;
}
@end

@implementation SDKRecorder
- (instancetype)init {
  self = [super init];
  if (self != nil) on_main_queue = true;
  return self;
}
- (void)note {
  on_main_queue = on_main_queue && platform::MainQueuePoster::GetInstance()->RunsTasksOnCurrentThread();
}
- (void)onConnecting {
  [self note];
  ++connecting;
}
- (void)onConnectSuccess {
  [self note];
  ++connected;
}
- (void)onKickedOffline {
  [self note];
  ++kicked;
}
@end

@interface FailureRecorder : SDKRecorder {
 @public
  int failures;
  int last_code;
  NSString* last_text;
}
@end

@implementation FailureRecorder
- (void)dealloc {
  [last_text release];
  [super dealloc];
}
- (void)onConnectFailed:(int)code err:(NSString*)err {
  [self note];
  ++failures;
  last_code = code;
  [last_text release];
  last_text = [err copy];
}
@end

namespace {

using nerova::testing::DrainMainQueue;
using nerova::testing::DrainMainQueueUntil;

// One answer of an operation: where and with what it arrived.
struct Answer {
  int calls = 0;
  int code = -1;
  std::string text;
  bool on_main_queue = false;
};

// The success and failure blocks of one operation, copied with Block_copy
// and released with the holder (blocks are never sent messages).
class Blocks {
 public:
  explicit Blocks(std::shared_ptr<Answer> answer) {
    V2KEVSucc succ = ^{
      ++answer->calls;
      answer->code = 0;
      answer->on_main_queue = platform::MainQueuePoster::GetInstance()->RunsTasksOnCurrentThread();
    };
    V2KEVFail fail = ^(int code, NSString* desc) {
      ++answer->calls;
      answer->code = code;
      answer->text = desc != nil ? [desc UTF8String] : "";
      answer->on_main_queue = platform::MainQueuePoster::GetInstance()->RunsTasksOnCurrentThread();
    };
    succ_ = Block_copy(succ);
    fail_ = Block_copy(fail);
  }
  ~Blocks() {
    Block_release(succ_);
    Block_release(fail_);
  }
  Blocks(const Blocks&) = delete;
  Blocks& operator=(const Blocks&) = delete;
  V2KEVSucc succ() const { return succ_; }
  V2KEVFail fail() const { return fail_; }

 private:
  V2KEVSucc succ_;
  V2KEVFail fail_;
};

class V2KEVManagerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The manager's folders default to the XDG folders under $HOME: a fresh
    // one per test.
    setenv("HOME", home_.path().c_str(), 1);
    unsetenv("XDG_DATA_HOME");
    unsetenv("XDG_CACHE_HOME");
    platform::apple::NetworkReachability::SetFlagsForTesting(platform::apple::kReachabilityFlagReachable);
  }
  void TearDown() override {
    [[V2KEVManager sharedInstance] unInitSDK];
    // The home folder goes with the fixture: nothing may write there after.
    EXPECT_TRUE(nerova::testing::WaitForEngineUninit(im::IMEngine::GetInstance()));
    DrainMainQueue();
    platform::apple::NetworkReachability::SetFlagsForTesting(std::nullopt);
    platform::apple::SetInterfaceAddressesForTesting(std::nullopt);
    platform::apple::TelephonyNetworkInfo::SetCurrentRadioAccessTechnology("");
    [KEVTerminalInfo setDeviceVersion:nil];
  }

  // Starts the test service with user alice and points the engine at it.
  void StartService() {
    ASSERT_TRUE(service_.Start());
    login_ = std::make_unique<nerova::testing::LoginService>(&service_, nerova::testing::kTestServerPrivateKeyHex);
    login_->AddUser("alice", "alice-sig");
    im::ServerInfoSetting custom;
    custom.localdns_longconnection_address_list = {im::ServerAddress("127.0.0.1", service_.sso_port())};
    im::IMEngine::GetInstance()->SetCustomServerInfo(custom);
  }

  nerova::testing::TempDir home_;
  nerova::testing::TestService service_;
  std::unique_ptr<nerova::testing::LoginService> login_;
};

TEST_F(V2KEVManagerTest, InitRefusesBadIDsAndIgnoresASecondInit) {
  V2KEVManager* manager = [V2KEVManager sharedInstance];
  EXPECT_EQ(manager, [V2KEVManager sharedInstance]);
  EXPECT_FALSE([manager initSDK:0 config:nil]);
  EXPECT_FALSE([manager initSDK:-5 config:nil]);
  EXPECT_FALSE([manager isInit]);

  SDKRecorder* first = [[[SDKRecorder alloc] init] autorelease];
  SDKRecorder* second = [[[SDKRecorder alloc] init] autorelease];
  ASSERT_TRUE([manager initSDK:1400000001 config:nil listener:first]);
  EXPECT_TRUE([manager isInit]);
  EXPECT_TRUE([manager initSDK:1400000001 config:nil listener:second]);  // ignored
  DrainMainQueue();
  EXPECT_EQ([manager engineObserver]->SDKListenerCount(), 1u);

  // The terminal ID is stored once and reused by the next initialisation.
  NSString* stored = [[[[NSUserDefaults standardUserDefaults] objectForKey:@"terminalID"] retain] autorelease];
  EXPECT_EQ([stored length], 36u);
  [manager unInitSDK];
  EXPECT_FALSE([manager isInit]);
  ASSERT_TRUE([manager initSDK:1400000001 config:nil]);
  EXPECT_TRUE([[[NSUserDefaults standardUserDefaults] objectForKey:@"terminalID"] isEqualToString:stored]);
}

// The engine's module factory is installed once for the process: another
// manager's init leaves it as it is (replacing it would free the factory
// another thread may be building the engine with).
TEST_F(V2KEVManagerTest, AnotherManagerLeavesTheEngineModulesAsInstalled) {
  V2KEVManager* shared = [V2KEVManager sharedInstance];
  EngineModuleFactory* installed = EngineModuleFactory::ForProcess();
  V2KEVManager* other = [[V2KEVManager alloc] init];
  EXPECT_EQ(EngineModuleFactory::ForProcess(), installed);
  [other release];
  // The other manager took the engine's events: they go back to the shared
  // one's observer for the tests that follow in this process.
  std::shared_ptr<KEVEngineObserver> observer = [shared engineObserver];
  im::IMEngine* engine = im::IMEngine::GetInstance();
  engine->SetConnectionObserver(observer);
  engine->SetUserStatusObserver(observer);
  engine->SetMessageObserver(observer);
  engine->SetConversationObserver(observer);
  engine->SetGroupObserver(observer);
  engine->SetRelationshipObserver(observer);
  engine->SetSignalingObserver(observer);
}

TEST_F(V2KEVManagerTest, ConsoleLogFollowsTheConfig) {
  V2KEVManager* manager = [V2KEVManager sharedInstance];
  V2KEVSDKConfig* quiet = [[[V2KEVSDKConfig alloc] init] autorelease];
  quiet.enableConsoleLog = NO;
  V2KEVSDKConfig* loud = [[[V2KEVSDKConfig alloc] init] autorelease];
  EXPECT_TRUE(loud.enableConsoleLog);
  const struct {
    V2KEVSDKConfig* config;
    bool console;
  } cases[] = {{quiet, false}, {loud, true}, {quiet, false}, {nil, true}};
  for (const auto& c : cases) {
    ASSERT_TRUE([manager initSDK:1400000001 config:c.config]);
    // The initialisation runs on the logic thread, before this task.
    ASSERT_TRUE(nerova::testing::RunOnEngineLogicThread(im::IMEngine::GetInstance(), [] {}));
    EXPECT_EQ(Logger::GetInstance()->console_log_enabled(), c.console) << (c.config == nil ? "nil" : "config");
    [manager unInitSDK];
  }
}

// initSDK measures the network with a reachability object of its own and
// hands the engine what it measured: every field, each from its own source
// (the Wi-Fi and cellular interfaces are told apart, the IP type is the
// Wi-Fi marks when there are any).
TEST_F(V2KEVManagerTest, InitHandsTheEngineTheNetworkItMeasured) {
  namespace apple = platform::apple;
  using platform::AddressFamily;
  auto address = [](const char* name, AddressFamily family, const char* text) {
    platform::InterfaceAddress entry;
    entry.name = name;
    entry.family = family;
    entry.address = text;
    return entry;
  };
  const uint32_t reach = apple::kReachabilityFlagReachable;
  struct {
    const char* what;
    uint32_t flags;
    std::vector<platform::InterfaceAddress> interfaces;
    const char* radio;
    int32_t ip_type;
    int32_t network_type;
    int32_t status;
    const char* wifi;
    const char* cellular;
  } cases[] = {
      {"cellular LTE, v4 and v6",
       reach | apple::kReachabilityFlagIsWWAN,
       {address("pdp_ip0", AddressFamily::kIPv4, "10.0.0.2"), address("pdp_ip0", AddressFamily::kIPv6, "2001:db8::2")},
       "CTRadioAccessTechnologyLTE", 3, 113, 2, "", "pdp_ip0"},
      {"Wi-Fi v6 beside a cellular v4",
       reach,
       {address("en0", AddressFamily::kIPv6, "2001:db8::1"), address("pdp_ip0", AddressFamily::kIPv4, "10.0.0.2")},
       "CTRadioAccessTechnologyNR", 2, 1, 2, "en0", "pdp_ip0"},
      {"no network", 0, {}, "", 0, 0, 0, "", ""},
  };
  V2KEVManager* manager = [V2KEVManager sharedInstance];
  [KEVTerminalInfo setDeviceVersion:@"16.1"];
  for (const auto& c : cases) {
    apple::NetworkReachability::SetFlagsForTesting(c.flags);
    apple::SetInterfaceAddressesForTesting(c.interfaces);
    apple::TelephonyNetworkInfo::SetCurrentRadioAccessTechnology(c.radio);
    ASSERT_TRUE([manager initSDK:1400000001 config:nil]) << c.what;
    // The initialisation runs on the logic thread, before this task.
    ASSERT_TRUE(nerova::testing::RunOnEngineLogicThread(im::IMEngine::GetInstance(), [] {})) << c.what;
    const im::NetworkInfo info = SystemConfig::GetInstance()->GetNetworkInfo();
    EXPECT_EQ(info.ip_type, c.ip_type) << c.what;
    EXPECT_EQ(info.network_type, c.network_type) << c.what;
    EXPECT_EQ(info.network_status, c.status) << c.what;
    EXPECT_EQ(info.network_id, "") << c.what;
    EXPECT_EQ(info.wifi_network_interface.network_interface_name, c.wifi) << c.what;
    EXPECT_EQ(info.xg_network_interface.network_interface_name, c.cellular) << c.what;
    KEVReachability* reachability = [manager networkReachability];
    ASSERT_NE(reachability, nil) << c.what;
    EXPECT_EQ(info.initialize_cost_time, [reachability initializeCostTime]) << c.what;
    [manager unInitSDK];
  }
}

TEST_F(V2KEVManagerTest, SettingsTextShowsSecretsAsLengthsOnly) {
  V2KEVManager* manager = [V2KEVManager sharedInstance];
  [manager setDatabaseEncryptKey:@"0123456789abcdef-db-secret"];
  im::ProxyInfo proxy;
  proxy.proxy_type = 2;
  proxy.proxy_host = "127.0.0.1";
  proxy.proxy_password = "proxy-secret-pass";
  [manager setProxyInfo:proxy];
  std::string text = [[manager description] UTF8String];
  EXPECT_EQ(text.find("db-secret"), std::string::npos) << text;
  EXPECT_EQ(text.find("proxy-secret-pass"), std::string::npos) << text;
  EXPECT_NE(text.find("databaseEncryptKey size:26"), std::string::npos) << text;
  EXPECT_NE(text.find("proxy_password size:17"), std::string::npos) << text;
}

TEST_F(V2KEVManagerTest, WrongArgumentsAnswer6017AtOnceOnTheCallingThread) {
  V2KEVManager* manager = [V2KEVManager sharedInstance];
  id number = [NSNumber numberWithInt:7];
  id data = [@"alice-sig" dataUsingEncoding:NSUTF8StringEncoding];
  struct {
    id user;
    id sig;
    const char* text;
  } cases[] = {
      {nil, @"sig", "invalid userID"},
      {number, @"sig", "invalid userID"},
      {[NSArray array], @"sig", "invalid userID"},
      {@"alice", nil, "invalid userSig"},
      {@"alice", data, "invalid userSig"},
  };
  for (const auto& c : cases) {
    auto answer = std::make_shared<Answer>();
    [manager login:c.user userSig:c.sig succ:Blocks(answer).succ() fail:Blocks(answer).fail()];
    EXPECT_EQ(answer->calls, 1) << c.text;  // before the method returned
    EXPECT_EQ(answer->code, 6017);
    EXPECT_EQ(answer->text, c.text);
    EXPECT_FALSE(answer->on_main_queue);
  }
  // A nil failure block is never called; nothing else happens.
  [manager login:nil userSig:nil succ:nil fail:nil];
  // A wrong class where a listener is expected is ignored, never messaged.
  [manager addNEROVAListener:(id<V2KEVSDKListener>)[NSObject class]];
  [manager removeNEROVAListener:nil];
  EXPECT_EQ(platform::MainQueuePoster::GetInstance()->PendingTaskCount(), 0u);
}

TEST_F(V2KEVManagerTest, JsonParameterOfTheExperimentalCalls) {
  V2KEVManager* manager = [V2KEVManager sharedInstance];
  struct {
    id param;
    int code;
    const char* msg;
  } cases[] = {
      {@"{\"a\":1}", 0, "OK"},
      {nil, 6017, "param is not string"},
      {[NSNumber numberWithInt:1], 6017, "param is not string"},
      {@"", 6017, "param is empty"},
      {@"not json", 6017, "convert param to json failed"},
      {@"[1,2]", 6017, "convert param to json failed"},
  };
  for (const auto& c : cases) {
    int code = -1;
    NSString* msg = nil;
    id result = [manager convertParamToJson:c.param errorCode:&code errorMsg:&msg];
    EXPECT_EQ(code, c.code) << c.msg;
    EXPECT_TRUE([msg isEqualToString:[NSString stringWithUTF8String:c.msg]]) << c.msg;
    if (c.code == 0) EXPECT_TRUE([result isKindOfClass:[NSMutableDictionary class]]);
  }
  // The out-pointers may be NULL.
  EXPECT_EQ([manager convertParamToJson:@"" errorCode:NULL errorMsg:NULL], nil);
}

TEST_F(V2KEVManagerTest, BeforeInitTheEngineAnswers6013OnTheMainQueue) {
  auto answer = std::make_shared<Answer>();
  [[V2KEVManager sharedInstance] logout:Blocks(answer).succ() fail:Blocks(answer).fail()];
  EXPECT_EQ(answer->calls, 0);
  ASSERT_TRUE(DrainMainQueueUntil([&] { return answer->calls > 0; }));
  EXPECT_EQ(answer->code, 6013);
  EXPECT_TRUE(answer->on_main_queue);
}

TEST_F(V2KEVManagerTest, LoginAndLogoutWithListenerEvents) {
  StartService();
  V2KEVManager* manager = [V2KEVManager sharedInstance];
  SDKRecorder* set_listener = [[[SDKRecorder alloc] init] autorelease];
  FailureRecorder* added = [[[FailureRecorder alloc] init] autorelease];
  SDKRecorder* freed = [[SDKRecorder alloc] init];
  [manager addNEROVAListener:added];
  [manager addNEROVAListener:freed];
  [freed release];  // freed while registered: must never be called
  EXPECT_EQ([manager getLoginUser], nil);

  ASSERT_TRUE([manager initSDK:static_cast<int>(service_.user().sdk_app_id) config:nil listener:set_listener]);
  ASSERT_TRUE(DrainMainQueueUntil([&] { return set_listener->connected > 0 && added->connected > 0; }));
  EXPECT_TRUE(set_listener->on_main_queue);
  EXPECT_EQ([manager engineObserver]->SDKListenerCount(), 2u);

  // An empty user ID reaches the engine, which refuses it on the main queue.
  auto empty = std::make_shared<Answer>();
  [manager login:@"" userSig:@"alice-sig" succ:Blocks(empty).succ() fail:Blocks(empty).fail()];
  EXPECT_EQ(empty->calls, 0);
  ASSERT_TRUE(DrainMainQueueUntil([&] { return empty->calls > 0; }));
  EXPECT_EQ(empty->code, 6017);
  EXPECT_TRUE(empty->on_main_queue);

  auto login = std::make_shared<Answer>();
  [manager login:@"alice" userSig:@"alice-sig" succ:Blocks(login).succ() fail:Blocks(login).fail()];
  ASSERT_TRUE(DrainMainQueueUntil([&] { return login->calls > 0; }));
  EXPECT_EQ(login->code, 0) << login->text;
  EXPECT_TRUE(login->on_main_queue);
  EXPECT_TRUE([[manager getLoginUser] isEqualToString:@"alice"]);
  EXPECT_EQ([manager getLoginStatus], V2KEV_STATUS_LOGINED);

  // A connection failure reaches only the listener that implements it.
  [manager engineObserver]->OnConnectFailed(9508, "network is disconnected");
  ASSERT_TRUE(DrainMainQueueUntil([&] { return added->failures > 0; }));
  EXPECT_EQ(added->last_code, 9508);
  EXPECT_TRUE([added->last_text isEqualToString:@"network is disconnected"]);

  auto logout = std::make_shared<Answer>();
  [manager logout:Blocks(logout).succ() fail:Blocks(logout).fail()];
  ASSERT_TRUE(DrainMainQueueUntil([&] { return logout->calls > 0; }));
  EXPECT_EQ(logout->code, 0);
  EXPECT_EQ([manager getLoginUser], nil);
  EXPECT_EQ([manager getLoginStatus], V2KEV_STATUS_LOGOUT);

  // Logged in again, then kicked out by the server.
  auto again = std::make_shared<Answer>();
  [manager login:@"alice" userSig:@"alice-sig" succ:Blocks(again).succ() fail:Blocks(again).fail()];
  ASSERT_TRUE(DrainMainQueueUntil([&] { return again->calls > 0; }));
  ASSERT_EQ(again->code, 0);
  ASSERT_NE(login_->KickOut("alice", "", 1, 2), 0u);
  ASSERT_TRUE(DrainMainQueueUntil([&] { return set_listener->kicked > 0 && added->kicked > 0; }));

  // A removed listener gets nothing more.
  [manager removeNEROVAListener:added];
  DrainMainQueue();
  int before = added->connecting;
  [manager engineObserver]->OnConnecting();
  DrainMainQueue();
  EXPECT_EQ(added->connecting, before);
  EXPECT_GT(set_listener->connecting, 0);
  [manager unInitSDK];
  DrainMainQueue();
  service_.Stop();
}

}  // namespace
