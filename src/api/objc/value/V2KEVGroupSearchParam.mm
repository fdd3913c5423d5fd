#include "api/objc/value/V2KEVGroupSearchParam.h"

@implementation V2KEVGroupSearchParam

@synthesize keywordList = _keywordList;
@synthesize isSearchGroupID = _isSearchGroupID;
@synthesize isSearchGroupName = _isSearchGroupName;

- (void)dealloc {
  [_keywordList release];
  [super dealloc];
}

- (NSString*)description {
  return [NSString stringWithFormat:@"V2KEVGroupSearchParam:<keywordList:%@, isSearchGroupID:%d, isSearchGroupName:%d>",
                                    _keywordList, (int)_isSearchGroupID, (int)_isSearchGroupName];
}

@end
