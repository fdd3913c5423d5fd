// V2KEVManager's engine-side state, for the interface's own files and tests
// (not installed): the engine observer, the user preference and the proxy
// settings the next initialisation hands to the engine. Threads as
// V2KEVManager.
#ifndef NEROVA_API_OBJC_V2KEV_MANAGER_INTERNAL_H_
#define NEROVA_API_OBJC_V2KEV_MANAGER_INTERNAL_H_

#import <Foundation/Foundation.h>

#include <memory>

#include "api/objc/V2KEVManager.h"
#include "core/model/settings/proxy_info.h"
#include "core/model/user/user_preference.h"

class KEVEngineObserver;

@interface V2KEVManager ()
- (std::shared_ptr<KEVEngineObserver>)engineObserver;
- (im::UserPreference)userPreference;
- (void)setUserPreference:(const im::UserPreference&)preference;
- (im::ProxyInfo)proxyInfo;
- (void)setProxyInfo:(const im::ProxyInfo&)proxyInfo;
@end

@interface V2KEVManager (DoruUsageInternal)
// Forgets the UI-kit usage reported so far (run by unInitSDK).
- (void)resetDoruComponentUsage;
@end

#endif  // NEROVA_API_OBJC_V2KEV_MANAGER_INTERNAL_H_
