#include "api/objc/V2KEVManager+APNS.h"

#include <mutex>
#include <string>

#include "api/objc/KEVArgumentChecks.h"
#include "api/objc/KEVConvert.h"
#include "api/objc/KEVMainQueue.h"
#include "api/objc/KEVResultCallback.h"
#include "api/objc/KEVRetained.h"
#include "api/objc/KEVTerminalInfo.h"
#include "api/objc/KEVWeakTable.h"
#include "api/objc/V2KEVManager+DoruUsage.h"
#include "api/objc/value/V2KEVAPNSConfig.h"
#include "api/objc/value/V2KEVVOIPConfig.h"
#include "core/engine/im_engine.h"
#include "core/model/conversation/conversation_list_filter.h"
#include "core/model/enums/doru_types.h"
#include "core/model/offline_push/enter_background_param.h"
#include "core/model/offline_push/enter_foreground_param.h"
#include "core/model/offline_push/offline_push_token.h"
#include "platform/apple/ui_application.h"

namespace {

constexpr uint32_t kBrandIPhone = 1000;
constexpr uint32_t kBrandIPad = 1002;
constexpr uint32_t kTokenTypeAPNs = 0;
constexpr uint32_t kTokenTypeVendor = 1;
constexpr uint32_t kTokenTypeVoIP = 2;

// The push listener, weakly; set from any thread.
std::mutex g_listener_mutex;
KEVWeakTable* ListenerTable() {
  static KEVWeakTable* table = [[KEVWeakTable alloc] init];
  return table;
}

uint32_t DeviceBrand() {
  const bool ipad = [[KEVTerminalInfo deviceModel] isEqual:@"iPad"] || [KEVTerminalInfo userInterfaceIdiom] == 1;
  return ipad ? kBrandIPad : kBrandIPhone;
}

// The background and foreground reports never reach the app: a failure is
// logged on the main queue.
void LogFailureLater(const char* function, int32_t code, const std::string& desc) {
  KEVRetained<NSString*> text([KEVConvert convertToOCString:desc]);
  std::string name(function);
  KEVDispatchMain(^{
    NSString* line = [NSString stringWithFormat:@"error code:%d|error message:%@", code, text.get()];
    im::IMEngine::GetInstance()->WriteLog(im::kLogLevelError, "V2KEVManager+APNS", name, __LINE__,
                                          [KEVConvert convertToNativeString:line]);
  });
}

}  // namespace

@implementation V2KEVManager (APNS)

- (void)setAPNSListener:(id<V2KEVAPNSListener>)apnsListener {
  std::lock_guard<std::mutex> lock(g_listener_mutex);
  [ListenerTable() removeAllObjects];
  if (apnsListener != nil) [ListenerTable() addObject:apnsListener];
}

- (id<V2KEVAPNSListener>)apnsListener {
  std::lock_guard<std::mutex> lock(g_listener_mutex);
  return [[ListenerTable() allObjects] firstObject];
}

- (void)setAPNS:(V2KEVAPNSConfig*)config succ:(V2KEVSucc)succ fail:(V2KEVFail)fail {
  // A nil config (or another class) registers an empty APNs token.
  V2KEVAPNSConfig* used =
      KEVIsKind(config, [V2KEVAPNSConfig class]) ? config : [[[V2KEVAPNSConfig alloc] init] autorelease];
  im::OfflinePushToken token;
  token.business_id = static_cast<uint32_t>([used businessID]);
  token.device_token = [KEVConvert convertToNativeData:[used token]];
  token.device_brand = DeviceBrand();
  token.token_type = [used isKELVOToken] ? kTokenTypeVendor : kTokenTypeAPNs;
  [self reportDoruComponentUsage:im::kDoruComponentOfflinePush];
  im::IMEngine::GetInstance()->SetOfflinePushToken(token, KEVResultCallback(succ, fail));
  // A token set by a logged-in manager before initialisation still follows
  // the app's life cycle.
  NSString* user = [[V2KEVManager sharedInstance] getLoginUser];
  if (![self isInit] && [user length] != 0) {
    NSNotificationCenter* center = [NSNotificationCenter defaultCenter];
    NSString* background = @(platform::apple::kDidEnterBackgroundNotification);
    NSString* active = @(platform::apple::kDidBecomeActiveNotification);
    [center removeObserver:self name:background object:nil];
    [center removeObserver:self name:active object:nil];
    [center addObserver:self selector:@selector(apnsEnterBackground) name:background object:nil];
    [center addObserver:self selector:@selector(apnsBecomeActive) name:active object:nil];
  }
}

- (void)setVOIP:(V2KEVVOIPConfig*)config succ:(V2KEVSucc)succ fail:(V2KEVFail)fail {
  V2KEVVOIPConfig* used =
      KEVIsKind(config, [V2KEVVOIPConfig class]) ? config : [[[V2KEVVOIPConfig alloc] init] autorelease];
  im::OfflinePushToken token;
  token.business_id = static_cast<uint32_t>([used certificateID]);
  token.device_token = [KEVConvert convertToNativeData:[used token]];
  token.device_brand = DeviceBrand();
  token.token_type = kTokenTypeVoIP;
  [self reportDoruComponentUsage:im::kDoruComponentOfflinePush];
  im::IMEngine::GetInstance()->SetOfflinePushToken(token, KEVResultCallback(succ, fail));
}

- (void)apnsEnterBackground {
  auto* application = platform::apple::UIApplication::SharedApplication();
  auto task = std::make_shared<platform::apple::UIApplication::BackgroundTaskId>();
  *task = application->BeginBackgroundTask([application, task] {
    application->EndBackgroundTask(*task);
    *task = platform::apple::UIApplication::kInvalidBackgroundTask;
  });
  id listener = [self apnsListener];
  if (listener != nil && [listener respondsToSelector:@selector(onSetAPPUnreadCount)]) {
    [self handleEnterBackground:static_cast<int>([listener onSetAPPUnreadCount])];
    return;
  }
  if ([[V2KEVManager sharedInstance] getLoginStatus] != V2KEV_STATUS_LOGINED) return;
  im::IMEngine::GetInstance()->GetUnreadMessageCount(
      im::ConversationListFilter(), [](int32_t code, const std::string& desc, const im::ConversationListFilter&,
                                       uint64_t count) {
        if (code != 0) return LogFailureLater("-[V2KEVManager(APNS) apnsEnterBackground]", code, desc);
        const int unread = static_cast<int>(static_cast<uint32_t>(count));
        KEVDispatchMain(^{
          [[V2KEVManager sharedInstance] handleEnterBackground:unread];
        });
      });
}

- (void)handleEnterBackground:(int)unreadCount {
  // The server's switch: a failed read counts as off (value 0).
  im::IMEngine::GetInstance()->GetServerConfigUInt64(
      "disable_ios_badge_number", [unreadCount](int32_t, const std::string&, uint64_t value) {
        if (value != 0) return;
        KEVDispatchMain(^{
          if ([[V2KEVManager sharedInstance] disableBadgeNumber]) return;
          platform::apple::UIApplication::SharedApplication()->SetApplicationIconBadgeNumber(unreadCount);
        });
      });
  im::EnterBackgroundParam param;
  param.unread_message_count = static_cast<uint32_t>(unreadCount);
  im::IMEngine::GetInstance()->DoEnterBackground(param, [](int32_t code, const std::string& desc) {
    if (code != 0) LogFailureLater("-[V2KEVManager(APNS) handleEnterBackground:]", code, desc);
  });
}

- (void)apnsBecomeActive {
  im::IMEngine::GetInstance()->DoEnterForeground(im::EnterForegroundParam(), [](int32_t code, const std::string& desc) {
    if (code != 0) LogFailureLater("-[V2KEVManager(APNS) apnsBecomeActive]", code, desc);
  });
}

@end
