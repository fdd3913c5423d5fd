// KEVTerminalInfo: what the interface tells the engine about the device:
// model and system version (both replaceable by the app), the terminal ID,
// the hardware's display name and three usage figures. Class methods only.
// The model and version are fetched once from the UIDevice stand-in; a value
// set afterwards (nil included) is what the getters answer from then on, kept
// as given: an app may set another kind of object than a string (the
// experimental "setDeviceInfo" passes its JSON values through), so every
// reader checks what it got before using it as a string. The
// usage figures come from the Mach stand-ins through platform::LoadSampler,
// which keeps the 15-second and 2-second caching rules.
// Any thread (a lock guards the stored model and version).
#ifndef NEROVA_API_OBJC_KEV_TERMINAL_INFO_H_
#define NEROVA_API_OBJC_KEV_TERMINAL_INFO_H_

#import <Foundation/Foundation.h>

@interface KEVTerminalInfo : NSObject

+ (void)setDeviceModel:(NSString*)model;
+ (NSString*)deviceModel;
+ (void)setDeviceVersion:(NSString*)version;
+ (NSString*)deviceVersion;
+ (NSInteger)userInterfaceIdiom;
+ (NSString*)terminalModel;
+ (NSString*)terminalVersion;
+ (NSString*)createUUID;
// XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX: 16 hex digits from the model and
// version, then 16 that differ on every call.
+ (NSString*)terminalID;
// sysctl "hw.machine".
+ (NSString*)platform;
+ (NSString*)terminalType;
+ (float)appMemoryUsage;
+ (float)appCpuUsage;
+ (float)systemCpuUsage;
// Forgets the stored model and version, as in a new process (tests).
+ (void)resetForTesting;

@end

#endif  // NEROVA_API_OBJC_KEV_TERMINAL_INFO_H_
