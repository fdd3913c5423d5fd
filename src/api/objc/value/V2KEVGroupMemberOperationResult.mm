#include "api/objc/value/V2KEVGroupMemberOperationResult.h"

@implementation V2KEVGroupMemberOperationResult

@synthesize userID = _userID;
@synthesize result = _result;

- (void)dealloc {
  [_userID release];
  [super dealloc];
}

- (NSString*)description {
  return [NSString stringWithFormat:@"V2KEVGroupMemberOperationResult:<userID:%@, result:%ld>", _userID, (long)_result];
}

@end
