// V2KEVSDKConfig: what the app passes to initSDK:config:listener: besides the
// app ID: the log level (the interface's enumeration, 3 by default), an
// optional block that receives every log line on the main queue (kept as a
// Block_copy) and whether the lines also go to standard output (YES by
// default). Main thread or any single thread; owned by the app.
#ifndef NEROVA_API_OBJC_V2KEV_SDK_CONFIG_H_
#define NEROVA_API_OBJC_V2KEV_SDK_CONFIG_H_

#import <Foundation/Foundation.h>

typedef void (^V2KEVLogListener)(NSInteger logLevel, NSString* logContent);

@interface V2KEVSDKConfig : NSObject {
  NSInteger _logLevel;
  V2KEVLogListener _logListener;
  BOOL _enableConsoleLog;
}
@property(nonatomic, assign) NSInteger logLevel;
// The lines that pass |logLevel| are also printed on the process's standard
// output while this is YES (the default); NO keeps the console quiet and
// leaves the log files and the listener as they are.
@property(nonatomic, assign) BOOL enableConsoleLog;
// The getter answers the stored copy; the setter copies with Block_copy.
- (V2KEVLogListener)logListener;
- (void)setLogListener:(V2KEVLogListener)logListener;
@end

#endif  // NEROVA_API_OBJC_V2KEV_SDK_CONFIG_H_
