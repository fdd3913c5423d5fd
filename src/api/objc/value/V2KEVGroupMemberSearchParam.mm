#include "api/objc/value/V2KEVGroupMemberSearchParam.h"

@implementation V2KEVGroupMemberSearchParam

@synthesize groupIDList = _groupIDList;
@synthesize keywordList = _keywordList;
@synthesize isSearchMemberUserID = _isSearchMemberUserID;
@synthesize isSearchMemberNickName = _isSearchMemberNickName;
@synthesize isSearchMemberRemark = _isSearchMemberRemark;
@synthesize isSearchMemberNameCard = _isSearchMemberNameCard;

- (void)dealloc {
  [_groupIDList release];
  [_keywordList release];
  [super dealloc];
}

- (NSString*)description {
  return [NSString
      stringWithFormat:@"V2KEVGroupMemberSearchParam:<groupIDList:%@, keywordList:%@, isSearchMemberUserID:%d, "
                       @"isSearchMemberNickName:%d, isSearchMemberRemark:%d, isSearchMemberNameCard:%d>",
                       _groupIDList, _keywordList, (int)_isSearchMemberUserID, (int)_isSearchMemberNickName,
                       (int)_isSearchMemberRemark, (int)_isSearchMemberNameCard];
}

@end
