#include "api/objc/value/V2KEVFriendCheckResult.h"

#include "api/objc/convert/KEVConvert+Properties.h"

@implementation V2KEVFriendCheckResult

@synthesize userID = _userID;
@synthesize resultCode = _resultCode;
@synthesize resultInfo = _resultInfo;
@synthesize relationType = _relationType;

- (void)dealloc {
  [_userID release];
  [_resultInfo release];
  [super dealloc];
}

- (NSString*)description {
  return [KEVConvert convertToPropertiesString:self];
}

@end
