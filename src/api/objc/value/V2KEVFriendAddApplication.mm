#include "api/objc/value/V2KEVFriendAddApplication.h"

#include "api/objc/convert/KEVConvert+Properties.h"

@implementation V2KEVFriendAddApplication

@synthesize userID = _userID;
@synthesize friendRemark = _friendRemark;
@synthesize friendGroup = _friendGroup;
@synthesize addWording = _addWording;
@synthesize addSource = _addSource;
@synthesize addType = _addType;

- (void)dealloc {
  [_userID release];
  [_friendRemark release];
  [_friendGroup release];
  [_addWording release];
  [_addSource release];
  [super dealloc];
}

- (NSString*)description {
  return [KEVConvert convertToPropertiesString:self];
}

@end
