#include "api/objc/value/V2KEVMessageReaction.h"

#include "api/objc/convert/KEVConvert+Properties.h"
#include "api/objc/holder/KEVMessageReaction.h"
#include "api/objc/value/V2KEVUserInfo.h"

@implementation V2KEVMessageReaction

- (instancetype)initWithMessageReaction:(KEVMessageReaction*)holder {
  self = [super init];
  if (self == nil) return nil;
  _reaction = [holder retain];
  return self;
}

- (void)dealloc {
  [_reaction release];
  [super dealloc];
}

- (KEVMessageReaction*)getMessageReaction {
  return _reaction;
}

- (NSString*)reactionID {
  return [_reaction reactionID];
}

- (uint32_t)totalUserCount {
  return [_reaction totalUserCount];
}

// A new array of V2KEVUserInfo on every call.
- (NSArray*)partialUserList {
  NSMutableArray* users = [NSMutableArray array];
  for (id user in [_reaction userInfoList]) {
    [users addObject:[[[V2KEVUserInfo alloc] initWithUserFullInfo:user] autorelease]];
  }
  return users;
}

- (NSString*)description {
  return KEVDescribe(self, {"reactionID", "totalUserCount", "partialUserList"});
}

@end
