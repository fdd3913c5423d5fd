// V2KEVAPNSListener: the app's push listener. When the app goes to the
// background the manager asks it for the unread count to show on the icon
// and to report to the server (the low 32 bits are used); without it the
// engine's total unread count is used. Optional; called on the main thread;
// held weakly.
#ifndef NEROVA_API_OBJC_LISTENER_V2KEV_APNS_LISTENER_H_
#define NEROVA_API_OBJC_LISTENER_V2KEV_APNS_LISTENER_H_

#import <Foundation/Foundation.h>

@protocol V2KEVAPNSListener <NSObject>
@optional
- (uint32_t)onSetAPPUnreadCount;
@end

#endif  // NEROVA_API_OBJC_LISTENER_V2KEV_APNS_LISTENER_H_
