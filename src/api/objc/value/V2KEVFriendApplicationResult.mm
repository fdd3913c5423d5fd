#include "api/objc/value/V2KEVFriendApplicationResult.h"

#include "api/objc/convert/KEVConvert+Properties.h"

@implementation V2KEVFriendApplicationResult

@synthesize unreadCount = _unreadCount;
@synthesize applicationList = _applicationList;

- (void)dealloc {
  [_applicationList release];
  [super dealloc];
}

- (NSString*)description {
  return [KEVConvert convertToPropertiesString:self];
}

@end
