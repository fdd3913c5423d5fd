#include "api/objc/holder/KEVGroupTipsElem.h"

#include "api/objc/holder/KEVGroupMemberFullInfo.h"

@implementation KEVGroupTipsElem

@synthesize groupID = _groupID;
@synthesize groupType = _groupType;
@synthesize nativeType = _nativeType;
@synthesize opMember = _opMember;
@synthesize memberList = _memberList;
@synthesize groupChangeInfoList = _groupChangeInfoList;
@synthesize memberChangeInfoList = _memberChangeInfoList;
@synthesize memberCount = _memberCount;

- (instancetype)init {
  self = [super initWithElementType:9];
  if (self == nil) return nil;
  _memberList = [[NSArray alloc] init];
  _groupChangeInfoList = [[NSArray alloc] init];
  _memberChangeInfoList = [[NSArray alloc] init];
  return self;
}

- (void)dealloc {
  [_groupID release];
  [_groupType release];
  [_opMember release];
  [_memberList release];
  [_groupChangeInfoList release];
  [_memberChangeInfoList release];
  [super dealloc];
}

@end
