#include "api/objc/V2KEVManager+Internal.h"

#include <objc/runtime.h>

#include <memory>
#include <mutex>
#include <string>

#include "api/objc/KEVArgumentChecks.h"
#include "api/objc/KEVConvert.h"
#include "api/objc/V2KEVManager+DoruUsage.h"
#include "api/objc/V2KEVManager+Message.h"
#include "api/objc/holder/KEVCustomElem.h"
#include "api/objc/holder/KEVMessage.h"
#include "api/objc/holder/KEVTextElem.h"
#include "api/objc/KEVEngineObserver.h"
#include "api/objc/V2KEVManager+APNS.h"
#include "api/objc/KEVResultCallback.h"
#include "api/objc/KEVReachability.h"
#include "api/objc/KEVTerminalInfo.h"
#include "core/conversation/manager/conversation_module_factory.h"
#include "core/group/manager/group_module_factory.h"
#include "core/relationship/manager/relationship_module_factory.h"
#include "core/engine/im_engine.h"
#include "platform/apple/ui_application.h"
#include "platform/system/app_directories.h"
#include "platform/system/main_queue_poster.h"

struct KEVManagerState {
  std::mutex mutex;  // serialises initSDK and unInitSDK
  std::shared_ptr<KEVEngineObserver> observer;
  im::UserPreference user_preference;
  im::ProxyInfo proxy_info;
};

namespace {

NSString* DidEnterBackground() {
  return [NSString stringWithUTF8String:platform::apple::kDidEnterBackgroundNotification];
}

NSString* DidBecomeActive() {
  return [NSString stringWithUTF8String:platform::apple::kDidBecomeActiveNotification];
}

bool IsString(id object) { return object != nil && [object isKindOfClass:[NSString class]]; }

// An instance of an NSObject class: not nil, not a class object.
bool IsListenerObject(id object) {
  return object != nil && !class_isMetaClass(object_getClass(object)) && [object isKindOfClass:[NSObject class]];
}

void WriteLog(im::LogLevel level, const char* function, int line, NSString* text) {
  im::IMEngine::GetInstance()->WriteLog(level, "V2KEVManager", function, line,
                                        [KEVConvert convertToNativeString:text]);
}

im::NetworkInfo NetworkInfoOf(KEVReachability* reachability) {
  im::NetworkInfo info;
  if (reachability == nil) return info;
  info.ip_type = [reachability ipType];
  info.network_type = [reachability networkType];
  info.network_id = [KEVConvert convertToNativeString:[reachability networkID]];
  info.wifi_network_interface = [reachability wifiNetworkInterface];
  info.xg_network_interface = [reachability xgNetworkInterface];
  info.network_status = [reachability networkStatus];
  info.initialize_cost_time = [reachability initializeCostTime];
  return info;
}

std::string BundleValue(NSString* key) {
  id value = [[[NSBundle mainBundle] infoDictionary] objectForKey:key];
  return [KEVConvert convertToNativeString:value];
}

// The engine this interface drives has the message, conversation,
// relationship and group modules: their factory goes in once for the
// process, before the engine is first built (an engine built earlier keeps
// the modules it was built with). Installed again, it would replace the
// factory while another thread may be building the engine with it. The
// group factory wraps the relationship one, which wraps the conversation
// one.
void InstallEngineModules() {
  static std::once_flag once;
  std::call_once(once, [] {
    EngineModuleFactory::SetForProcess(std::make_unique<GroupModuleFactory>(
        std::make_unique<RelationshipModuleFactory>(std::make_unique<ConversationModuleFactory>())));
  });
}

// While the library is loaded, before the app's own code can reach the
// engine; the manager's init asks again for links that drop this.
[[maybe_unused]] const bool kEngineModulesInstalledAtLoad = (InstallEngineModules(), true);

}  // namespace

@implementation V2KEVManager

@synthesize isInit = _isInit;
@synthesize isTestEnvironment = _isTestEnvironment;
@synthesize forceUseQuicChannel = _forceUseQuicChannel;
@synthesize isIPv6Prior = _isIPv6Prior;
@synthesize disableBadgeNumber = _disableBadgeNumber;
@synthesize databaseEncryptType = _databaseEncryptType;
@synthesize maxRetryCount = _maxRetryCount;
@synthesize stringUIPlatform = _stringUIPlatform;
@synthesize numberUIPlatform = _numberUIPlatform;
@synthesize databaseEncryptKey = _databaseEncryptKey;
@synthesize packetRequestTimeout = _packetRequestTimeout;
@synthesize networkReachability = _networkReachability;

+ (V2KEVManager*)sharedInstance {
  // C++ guarantees one creation also when two threads ask first at once.
  static V2KEVManager* manager = [[V2KEVManager alloc] init];
  return manager;
}

- (instancetype)init {
  self = [super init];
  if (self == nil) return nil;
  _state = new KEVManagerState();
  _state->observer = std::make_shared<KEVEngineObserver>();
  _doruComponentsHasReportedMap = [[NSMutableDictionary alloc] init];
  _doruComponentsReportCount = [[NSMutableDictionary alloc] init];
  InstallEngineModules();
  im::IMEngine* engine = im::IMEngine::GetInstance();
  engine->SetConnectionObserver(_state->observer);
  engine->SetUserStatusObserver(_state->observer);
  engine->SetMessageObserver(_state->observer);
  engine->SetConversationObserver(_state->observer);
  engine->SetGroupObserver(_state->observer);
  engine->SetRelationshipObserver(_state->observer);
  engine->SetSignalingObserver(_state->observer);
  // The manager lives as long as the process, so the function may hold it.
  V2KEVManager* manager = self;
  _state->observer->SetSignalingPresenceCallback([manager](bool present) {
    im::UserPreference preference = [manager userPreference];
    preference.enable_signaling = present;
    [manager setUserPreference:preference];
    im::IMEngine::GetInstance()->SetUserPreference(preference);
  });
  return self;
}

- (void)dealloc {
  // Only a manager made outside sharedInstance (tests) is ever freed.
  [[NSNotificationCenter defaultCenter] removeObserver:self];
  [_stringUIPlatform release];
  [_databaseEncryptKey release];
  [_networkReachability release];
  [_doruComponentsHasReportedMap release];
  [_doruComponentsReportCount release];
  delete _state;
  [super dealloc];
}

- (NSString*)description {
  std::lock_guard<std::mutex> lock(_state->mutex);
  // The database key and the proxy credentials are secrets: lengths only.
  return [NSString stringWithFormat:@"V2KEVManager:<isInit:%d, isTestEnvironment:%d, forceUseQuicChannel:%d, "
                                    @"isIPv6Prior:%d, databaseEncryptType:%d, databaseEncryptKey size:%lu, "
                                    @"maxRetryCount:%u, packetRequestTimeout:%lld, proxyInfo:%s>",
                                    _isInit, _isTestEnvironment, _forceUseQuicChannel, _isIPv6Prior,
                                    _databaseEncryptType,
                                    (unsigned long)(IsString(_databaseEncryptKey) ? [_databaseEncryptKey length] : 0),
                                    _maxRetryCount, (long long)_packetRequestTimeout,
                                    _state->proxy_info.ToString().c_str()];
}

- (std::shared_ptr<KEVEngineObserver>)engineObserver {
  return _state->observer;
}

- (im::UserPreference)userPreference {
  std::lock_guard<std::mutex> lock(_state->mutex);
  return _state->user_preference;
}

- (void)setUserPreference:(const im::UserPreference&)preference {
  std::lock_guard<std::mutex> lock(_state->mutex);
  _state->user_preference = preference;
}

- (im::ProxyInfo)proxyInfo {
  std::lock_guard<std::mutex> lock(_state->mutex);
  return _state->proxy_info;
}

- (void)setProxyInfo:(const im::ProxyInfo&)proxyInfo {
  std::lock_guard<std::mutex> lock(_state->mutex);
  _state->proxy_info = proxyInfo;
}

- (BOOL)initSDK:(int)sdkAppID config:(V2KEVSDKConfig*)config {
  return [self initSDK:sdkAppID config:config listener:nil];
}

- (BOOL)initSDK:(int)sdkAppID config:(V2KEVSDKConfig*)config listener:(id<V2KEVSDKListener>)listener {
  static const char kFunction[] = "-[V2KEVManager initSDK:config:listener:]";
  if (sdkAppID <= 0) {
    WriteLog(im::kLogLevelError, kFunction, __LINE__, [NSString stringWithFormat:@"invalid sdkAppID:%d", sdkAppID]);
    return NO;
  }
  // A configuration or listener of another class is treated as absent.
  if (config != nil && ![config isKindOfClass:[V2KEVSDKConfig class]]) config = nil;
  if (listener != nil && !IsListenerObject(listener)) listener = nil;

  std::unique_lock<std::mutex> lock(_state->mutex);
  if (_isInit) {
    lock.unlock();
    WriteLog(im::kLogLevelError, kFunction, __LINE__, @"Has initSDK");
    return YES;
  }
  // The app's blocks and listener calls reach it through the main queue. As
  // with the C++ interface, the queue's own thread serves it from now on,
  // unless the app serves it itself (manual mode); the app runs no loop.
  platform::MainQueuePoster* main_queue = platform::MainQueuePoster::GetInstance();
  if (!main_queue->IsInited()) main_queue->Init();
  im::SDKConfig sdk;
  sdk.sdk_app_id = static_cast<uint32_t>(sdkAppID);
  // The phone's data and caches folders, which follow $HOME and the XDG
  // base directories here.
  sdk.sdk_init_path = platform::GetDataDirectory();
  sdk.enable_test_environment = _isTestEnvironment;
  sdk.force_use_quic_channel = _forceUseQuicChannel;
  sdk.enable_ipv6_prior = _isIPv6Prior;
  sdk.api_type = 2;
  sdk.log_setting.enable_console_log = true;
  sdk.log_setting.log_file_path = platform::GetLogDirectory();
  if (config != nil) {
    sdk.log_setting.enable_console_log = [config enableConsoleLog] ? true : false;
    sdk.log_setting.log_level = [KEVConvert convertToNativeLogLevel:[config logLevel]];
    if ([config logListener] != NULL) {
      im::IMEngine::GetInstance()->SetLogObserver(_state->observer);
      _state->observer->SetLogListener([config logListener]);
    }
  }
  sdk.ui_platform_number = static_cast<uint32_t>([self getUIPlatform]);
  sdk.ui_platform_string = [KEVConvert convertToNativeString:_stringUIPlatform];

  // The terminal ID is made once and kept in the user defaults.
  NSUserDefaults* defaults = [NSUserDefaults standardUserDefaults];
  id stored = [defaults objectForKey:@"terminalID"];
  if (IsString(stored) && [(NSString*)stored length] != 0) {
    sdk.device_info.device_id = [KEVConvert convertToNativeString:stored];
  } else {
    NSString* terminal_id = [KEVTerminalInfo terminalID];
    [defaults setObject:terminal_id forKey:@"terminalID"];
    [defaults synchronize];
    sdk.device_info.device_id = [KEVConvert convertToNativeString:terminal_id];
  }
  // The model and version may be any object the app set; only texts count.
  NSString* version = [KEVTerminalInfo terminalVersion];
  if (IsString(version) && [version length] != 0) {
    sdk.device_info.system_version = [KEVConvert convertToNativeString:version];
  }
  NSString* type = [KEVTerminalInfo terminalType];
  if (IsString(type) && [type length] != 0) sdk.device_info.device_type = [KEVConvert convertToNativeString:type];
  bool pad = [[KEVTerminalInfo deviceModel] isEqual:@"iPad"] || [KEVTerminalInfo userInterfaceIdiom] == 1;
  sdk.device_info.platform = pad ? 13 : 3;
  sdk.sdk_instance_type = pad ? 1002 : 1000;
  sdk.device_info.device_code = pad ? 1002 : 1000;
  sdk.device_info.app_memory_usage = [] { return [KEVTerminalInfo appMemoryUsage]; };
  sdk.device_info.app_cpu_usage = [] { return [KEVTerminalInfo appCpuUsage]; };
  sdk.device_info.system_cpu_usage = [] { return [KEVTerminalInfo systemCpuUsage]; };

  NSNotificationCenter* center = [NSNotificationCenter defaultCenter];
  [center addObserver:self selector:@selector(onNetworkChanged:) name:[KEVReachability notificationName] object:nil];
  [self setNetworkReachability:[KEVReachability reachabilityForInternetConnection]];
  [_networkReachability startNotifier];
  sdk.network_info = NetworkInfoOf(_networkReachability);

  sdk.proxy_info = _state->proxy_info;
  sdk.max_retry_count = _maxRetryCount;
  sdk.packet_request_timeout = _packetRequestTimeout;
  sdk.database_encrypt_type = static_cast<uint32_t>(_databaseEncryptType);
  sdk.database_encrypt_key = [KEVConvert convertToNativeString:_databaseEncryptKey];
  sdk.package_name = BundleValue(@"CFBundleIdentifier");
  sdk.app_name = BundleValue(@"CFBundleDisplayName");

  _state->observer->SetSDKListener(listener);
  im::IMEngine::GetInstance()->Init(sdk);
  _isInit = YES;
  [center addObserver:self selector:@selector(appEnterBackground) name:DidEnterBackground() object:nil];
  [center addObserver:self selector:@selector(appEnterForeground) name:DidBecomeActive() object:nil];
  lock.unlock();
  [self reportDoruComponentUsage];
  return YES;
}

- (void)unInitSDK {
  std::lock_guard<std::mutex> lock(_state->mutex);
  NSNotificationCenter* center = [NSNotificationCenter defaultCenter];
  [center removeObserver:self name:DidEnterBackground() object:nil];
  [center removeObserver:self name:DidBecomeActive() object:nil];
  [center removeObserver:self];
  [_networkReachability stopNotifier];
  im::IMEngine::GetInstance()->Uninit();
  _isInit = NO;
  _isTestEnvironment = NO;
  _forceUseQuicChannel = NO;
  _isIPv6Prior = NO;
  _state->proxy_info = im::ProxyInfo();
  [_stringUIPlatform release];
  _stringUIPlatform = nil;
  _numberUIPlatform = 0;
  _databaseEncryptType = 0;
  [_databaseEncryptKey release];
  _databaseEncryptKey = [@"" retain];
  _maxRetryCount = 0;
  _packetRequestTimeout = 0;
  _state->user_preference = im::UserPreference();
  _disableBadgeNumber = NO;
  [self resetDoruComponentUsage];
}

- (id)convertParamToJson:(id)param errorCode:(int*)code errorMsg:(NSString**)msg {
  int result_code = kKEVInvalidParam;
  NSString* result_msg = nil;
  id result = nil;
  NSData* data = IsString(param) ? [(NSString*)param dataUsingEncoding:NSUTF8StringEncoding] : nil;
  if (!IsString(param)) {
    result_msg = @"param is not string";
  } else if (data == nil || [data length] == 0) {
    result_msg = @"param is empty";
  } else {
    result = [NSJSONSerialization JSONObjectWithData:data options:NSJSONReadingMutableContainers error:NULL];
    if (result != nil && [result isKindOfClass:[NSDictionary class]]) {
      result_code = 0;
      result_msg = @"OK";
    } else {
      result_msg = @"convert param to json failed";
    }
  }
  if (code != NULL) *code = result_code;
  if (msg != NULL) *msg = result_msg;
  return result;
}

- (NSString*)getVersion {
  return [KEVConvert convertToOCString:im::IMEngine::GetInstance()->GetSDKVersion()];
}

- (uint64_t)getServerTime {
  return static_cast<uint64_t>(im::IMEngine::GetInstance()->GetServerTime());
}

- (void)login:(NSString*)userID userSig:(NSString*)userSig succ:(V2KEVSucc)succ fail:(V2KEVFail)fail {
  static const char kFunction[] = "-[V2KEVManager login:userSig:succ:fail:]";
  if (!IsString(userID)) {
    WriteLog(im::kLogLevelError, kFunction, __LINE__, [NSString stringWithFormat:@"invalid userID:%@", userID]);
    KEVFailNow(fail, kKEVInvalidParam, @"invalid userID");
    return;
  }
  if (!IsString(userSig)) {
    // The signature is a secret: a wrong object is named by its class only.
    NSString* shown = userSig == nil ? @"(null)" : NSStringFromClass([userSig class]);
    WriteLog(im::kLogLevelError, kFunction, __LINE__, [NSString stringWithFormat:@"invalid userSig:%@", shown]);
    KEVFailNow(fail, kKEVInvalidParam, @"invalid userSig");
    return;
  }
  im::IMEngine::GetInstance()->Login([KEVConvert convertToNativeString:userID],
                                     [KEVConvert convertToNativeString:userSig], KEVResultCallback(succ, fail));
}

- (void)logout:(V2KEVSucc)succ fail:(V2KEVFail)fail {
  im::IMEngine::GetInstance()->Logout(KEVResultCallback(succ, fail));
}

- (NSString*)getLoginUser {
  return [KEVConvert convertToOCString:im::IMEngine::GetInstance()->GetLoginUserID()];
}

- (NSInteger)getLoginStatus {
  return [KEVConvert convertToOCLoginStatus:im::IMEngine::GetInstance()->GetLoginStatus()];
}

- (void)addNEROVAListener:(id<V2KEVSDKListener>)listener {
  if (!IsListenerObject(listener)) return;
  _state->observer->AddSDKListener(listener);
}

- (void)removeNEROVAListener:(id<V2KEVSDKListener>)listener {
  if (!IsListenerObject(listener)) return;
  _state->observer->RemoveSDKListener(listener);
}

- (void)addSimpleMsgListener:(id)listener {
  if (!IsListenerObject(listener)) return;
  _state->observer->AddSimpleMsgListener(listener);
}

- (void)removeSimpleMsgListener:(id)listener {
  if (!IsListenerObject(listener)) return;
  _state->observer->RemoveSimpleMsgListener(listener);
}

// Checks the content of a simple send (a text, or custom data) and its
// receiver; false after answering 6017 with the argument's text.
- (BOOL)checkSimpleContent:(id)content
                    isText:(BOOL)isText
                  receiver:(id)receiver
             receiverLabel:(NSString*)label
                  function:(const char*)function
                      fail:(V2KEVFail)fail {
  bool content_ok = isText ? KEVIsNonEmptyString(content) : KEVIsData(content);
  if (!content_ok) {
    // A text is a message's content: the line names the argument, never the
    // text itself.
    NSString* name = isText ? @"text" : @"customData";
    NSString* shown = content == nil ? @"(null)" : NSStringFromClass([content class]);
    WriteLog(im::kLogLevelError, function, __LINE__, [NSString stringWithFormat:@"invalid %@:%@", name, shown]);
    KEVFailNow(fail, kKEVInvalidParam, [NSString stringWithFormat:@"invalid %@", name]);
    return NO;
  }
  if (!KEVIsNonEmptyString(receiver)) {
    WriteLog(im::kLogLevelError, function, __LINE__,
             [NSString stringWithFormat:@"invalid %@:%@", label, KEVIsString(receiver) ? receiver : nil]);
    KEVFailNow(fail, kKEVInvalidParam, [NSString stringWithFormat:@"invalid %@", label]);
    return NO;
  }
  return YES;
}

// A new message holding one text (isText) or custom-data element.
- (KEVMessage*)simpleMessageWith:(id)content isText:(BOOL)isText {
  KEVMessage* message = [[[KEVMessage alloc] init] autorelease];
  if (isText) {
    KEVTextElem* element = [[[KEVTextElem alloc] init] autorelease];
    [element setText:content];
    [message addElement:element];
  } else {
    KEVCustomElem* element = [[[KEVCustomElem alloc] init] autorelease];
    [element setData:content];
    [message addElement:element];
  }
  return message;
}

- (NSString*)sendC2CTextMessage:(NSString*)text to:(NSString*)userID succ:(V2KEVSucc)succ fail:(V2KEVFail)fail {
  if (![self checkSimpleContent:text isText:YES receiver:userID receiverLabel:@"userID"
                       function:"-[V2KEVManager sendC2CTextMessage:to:succ:fail:]" fail:fail]) {
    return nil;
  }
  KEVMessage* message = [self simpleMessageWith:text isText:YES];
  [message setNativeMessageType:1];
  [message setReceiver:userID];
  return [self sendMessage:message progress:nil succ:succ fail:fail];
}

- (NSString*)sendC2CCustomMessage:(NSData*)customData to:(NSString*)userID succ:(V2KEVSucc)succ fail:(V2KEVFail)fail {
  if (![self checkSimpleContent:customData isText:NO receiver:userID receiverLabel:@"userID"
                       function:"-[V2KEVManager sendC2CCustomMessage:to:succ:fail:]" fail:fail]) {
    return nil;
  }
  KEVMessage* message = [self simpleMessageWith:customData isText:NO];
  [message setNativeMessageType:1];
  [message setReceiver:userID];
  return [self sendMessage:message progress:nil succ:succ fail:fail];
}

- (NSString*)sendGroupTextMessage:(NSString*)text
                               to:(NSString*)groupID
                         priority:(NSInteger)priority
                             succ:(V2KEVSucc)succ
                             fail:(V2KEVFail)fail {
  if (![self checkSimpleContent:text isText:YES receiver:groupID receiverLabel:@"groupID"
                       function:"-[V2KEVManager sendGroupTextMessage:to:priority:succ:fail:]" fail:fail]) {
    return nil;
  }
  KEVMessage* message = [self simpleMessageWith:text isText:YES];
  [message setNativeMessageType:2];
  [message setGroupID:groupID];
  [message setNativePriority:[KEVConvert convertToNativePriority:priority]];
  return [self sendMessage:message progress:nil succ:succ fail:fail];
}

- (NSString*)sendGroupCustomMessage:(NSData*)customData
                                 to:(NSString*)groupID
                           priority:(NSInteger)priority
                               succ:(V2KEVSucc)succ
                               fail:(V2KEVFail)fail {
  if (![self checkSimpleContent:customData isText:NO receiver:groupID receiverLabel:@"groupID"
                       function:"-[V2KEVManager sendGroupCustomMessage:to:priority:succ:fail:]" fail:fail]) {
    return nil;
  }
  KEVMessage* message = [self simpleMessageWith:customData isText:NO];
  [message setNativeMessageType:2];
  [message setGroupID:groupID];
  [message setNativePriority:[KEVConvert convertToNativePriority:priority]];
  return [self sendMessage:message progress:nil succ:succ fail:fail];
}

- (void)appEnterBackground {
  WriteLog(im::kLogLevelInfo, "-[V2KEVManager appEnterBackground]", __LINE__, @"enterBackground");
  [self apnsEnterBackground];
}

- (void)appEnterForeground {
  WriteLog(im::kLogLevelInfo, "-[V2KEVManager appEnterForeground]", __LINE__, @"enterForeground");
  [self apnsBecomeActive];
}

- (void)onNetworkChanged:(NSNotification*)notification {
  im::IMEngine::GetInstance()->NotifySystemNetworkChange(NetworkInfoOf(_networkReachability));
}

@end
