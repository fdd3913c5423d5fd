#include "api/objc/value/V2KEVFriendGroup.h"

#include "api/objc/convert/KEVConvert+Properties.h"

@implementation V2KEVFriendGroup

@synthesize groupName = _groupName;
@synthesize userCount = _userCount;
@synthesize friendList = _friendList;

- (void)dealloc {
  [_groupName release];
  [_friendList release];
  [super dealloc];
}

- (NSString*)description {
  return [KEVConvert convertToPropertiesString:self];
}

@end
