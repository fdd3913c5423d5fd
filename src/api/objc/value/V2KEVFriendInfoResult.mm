#include "api/objc/value/V2KEVFriendInfoResult.h"

#include "api/objc/convert/KEVConvert+Properties.h"
#include "api/objc/value/V2KEVFriendInfo.h"

@implementation V2KEVFriendInfoResult

@synthesize resultCode = _resultCode;
@synthesize resultInfo = _resultInfo;
@synthesize relation = _relation;
@synthesize friendInfo = _friendInfo;

- (void)dealloc {
  [_resultInfo release];
  [_friendInfo release];
  [super dealloc];
}

- (NSString*)description {
  return [KEVConvert convertToPropertiesString:self];
}

@end
