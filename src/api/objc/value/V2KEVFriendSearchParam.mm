#include "api/objc/value/V2KEVFriendSearchParam.h"

#include "api/objc/convert/KEVConvert+Properties.h"

@implementation V2KEVFriendSearchParam

@synthesize keywordList = _keywordList;
@synthesize isSearchUserID = _isSearchUserID;
@synthesize isSearchNickName = _isSearchNickName;
@synthesize isSearchRemark = _isSearchRemark;

- (void)dealloc {
  [_keywordList release];
  [super dealloc];
}

- (NSString*)description {
  return [KEVConvert convertToPropertiesString:self];
}

@end
