#include "api/objc/V2KEVSDKConfig.h"

#include <Block.h>

@implementation V2KEVSDKConfig

@synthesize logLevel = _logLevel;
@synthesize enableConsoleLog = _enableConsoleLog;

- (instancetype)init {
  self = [super init];
  if (self == nil) return nil;
  _logLevel = 3;
  _enableConsoleLog = YES;
  return self;
}

- (void)dealloc {
  if (_logListener != NULL) Block_release(_logListener);
  [super dealloc];
}

- (V2KEVLogListener)logListener {
  return _logListener;
}

- (void)setLogListener:(V2KEVLogListener)logListener {
  V2KEVLogListener copy = NULL;
  if (logListener != NULL) copy = Block_copy(logListener);
  if (_logListener != NULL) Block_release(_logListener);
  _logListener = copy;
}

- (NSString*)description {
  return [NSString stringWithFormat:@"V2KEVSDKConfig:<logLevel:%ld, logListener:%@>", (long)_logLevel,
                                    _logListener != NULL ? @"set" : @"(null)"];
}

@end
