#include "api/objc/value/V2KEVMessageReactionChangeInfo.h"

#include "api/objc/convert/KEVConvert+Properties.h"
#include "api/objc/holder/KEVMessageReactionChangeInfo.h"
#include "api/objc/value/V2KEVMessageReaction.h"

@implementation V2KEVMessageReactionChangeInfo

- (instancetype)initWithMessageReactionChangeInfo:(KEVMessageReactionChangeInfo*)holder {
  self = [super init];
  if (self == nil) return nil;
  _changeInfo = [holder retain];
  return self;
}

- (void)dealloc {
  [_changeInfo release];
  [super dealloc];
}

- (KEVMessageReactionChangeInfo*)getMessageReactionChangeInfo {
  return _changeInfo;
}

- (NSString*)msgID {
  return [_changeInfo msgID];
}

// A new array of V2KEVMessageReaction on every call.
- (NSArray*)reactionList {
  NSMutableArray* reactions = [NSMutableArray array];
  for (id reaction in [_changeInfo reactionList]) {
    [reactions addObject:[[[V2KEVMessageReaction alloc] initWithMessageReaction:reaction] autorelease]];
  }
  return reactions;
}

- (NSString*)description {
  return KEVDescribe(self, {"msgID", "reactionList"});
}

@end
