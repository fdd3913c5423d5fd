#include "api/objc/value/V2KEVGroupApplicationResult.h"

@implementation V2KEVGroupApplicationResult

@synthesize unreadCount = _unreadCount;
@synthesize applicationList = _applicationList;

- (void)dealloc {
  [_applicationList release];
  [super dealloc];
}

- (NSString*)description {
  return [NSString stringWithFormat:@"V2KEVGroupApplicationResult:<unreadCount:%llu, applicationList:%@>",
                                    (unsigned long long)_unreadCount, _applicationList];
}

@end
