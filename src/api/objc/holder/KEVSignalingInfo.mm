#include "api/objc/holder/KEVSignalingInfo.h"

@implementation KEVSignalingInfo

@synthesize inviteID = _inviteID;
@synthesize groupID = _groupID;
@synthesize inviter = _inviter;
@synthesize inviteeList = _inviteeList;
@synthesize data = _data;
@synthesize timeout = _timeout;
@synthesize actionType = _actionType;

- (instancetype)init {
  self = [super init];
  if (self == nil) return nil;
  _inviteeList = [[NSArray alloc] init];
  return self;
}

- (void)dealloc {
  [_inviteID release];
  [_groupID release];
  [_inviter release];
  [_inviteeList release];
  [_data release];
  [super dealloc];
}

@end
