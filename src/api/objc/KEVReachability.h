// KEVReachability: the network facts that initialisation and every network
// change hand to the engine (IP type, network type, network ID, the Wi-Fi and
// cellular interfaces, status and the time the measurement took), read from
// the SystemConfiguration, interface-list and CoreTelephony stand-ins.
// On every reachability change it measures again and posts the notification
// named by +notificationName (object nil) to the default centre.
//
// Threads: created, started and stopped on one thread; the change callback
// and the notification come on the main queue (the stand-in's run loop).
// A measurement is published whole under a lock, so the getters may be read
// from any thread while the main queue measures again. The object may be
// released on its own thread while the main queue runs the callback: the
// callback works on state it keeps alive for the call, never on the object.
// Owned by the manager.
#ifndef NEROVA_API_OBJC_KEV_REACHABILITY_H_
#define NEROVA_API_OBJC_KEV_REACHABILITY_H_

#import <Foundation/Foundation.h>

#include <cstdint>

struct sockaddr;

#include "core/model/settings/network_interface.h"

struct KEVReachabilityState;

@interface KEVReachability : NSObject {
  KEVReachabilityState* _state;
}

// A measured instance watching |address| (an IPv4 or IPv6 socket address),
// or nil when the system cannot watch it (null, another family).
+ (instancetype)reachabilityWithAddress:(const struct sockaddr*)address;
// reachabilityWithAddress: of the zero IPv4 address.
+ (instancetype)reachabilityForInternetConnection;
+ (NSString*)notificationName;

- (BOOL)startNotifier;
- (void)stopNotifier;
// 0 not reachable, 1 Wi-Fi (or wired), 2 cellular.
- (int)networkStatusForFlags:(uint32_t)flags;
- (int)getReachabilityStatusFromSystem;
- (BOOL)connectionRequired;
- (void)updateLocalNetworkInfo;
- (void)updateIPTypeAndNetworkInterface;

- (int32_t)ipType;
- (int32_t)networkStatus;
- (int32_t)networkType;
- (NSString*)networkID;
- (im::NetworkInterface)wifiNetworkInterface;
- (im::NetworkInterface)xgNetworkInterface;
- (int64_t)initializeCostTime;

@end

#endif  // NEROVA_API_OBJC_KEV_REACHABILITY_H_
