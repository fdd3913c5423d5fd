// V2KEVManager (APNS): offline push registration and the app-state reports
// that go with it: the device token or the VoIP token handed to the engine,
// the push listener that supplies the unread count, and the background and
// foreground handling (badge number and unread count reported to the
// server when the app goes to the background, the foreground report when it
// becomes active).
//
// setAPNS and setVOIP answer on the main queue (a nil config registers an
// empty token); the background and foreground paths never reach the app:
// their failures are only logged. Any thread; the notification handlers run
// on the main thread.
#ifndef NEROVA_API_OBJC_V2KEV_MANAGER_APNS_H_
#define NEROVA_API_OBJC_V2KEV_MANAGER_APNS_H_

#import <Foundation/Foundation.h>

#include "api/objc/V2KEVManager.h"
#include "api/objc/listener/V2KEVAPNSListener.h"

@class V2KEVAPNSConfig;
@class V2KEVVOIPConfig;

@interface V2KEVManager (APNS)

// Held weakly.
- (void)setAPNSListener:(id<V2KEVAPNSListener>)apnsListener;
- (id<V2KEVAPNSListener>)apnsListener;
- (void)setAPNS:(V2KEVAPNSConfig*)config succ:(V2KEVSucc)succ fail:(V2KEVFail)fail;
- (void)setVOIP:(V2KEVVOIPConfig*)config succ:(V2KEVSucc)succ fail:(V2KEVFail)fail;

- (void)apnsEnterBackground;
// Badge (unless switched off) and the background report with |unreadCount|.
- (void)handleEnterBackground:(int)unreadCount;
- (void)apnsBecomeActive;

@end

#endif  // NEROVA_API_OBJC_V2KEV_MANAGER_APNS_H_
