#include "api/objc/value/V2KEVFriendOperationResult.h"

#include "api/objc/convert/KEVConvert+Properties.h"

@implementation V2KEVFriendOperationResult

@synthesize userID = _userID;
@synthesize resultCode = _resultCode;
@synthesize resultInfo = _resultInfo;

- (void)dealloc {
  [_userID release];
  [_resultInfo release];
  [super dealloc];
}

- (NSString*)description {
  return [KEVConvert convertToPropertiesString:self];
}

@end
