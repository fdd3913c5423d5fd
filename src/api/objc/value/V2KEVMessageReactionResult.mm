#include "api/objc/value/V2KEVMessageReactionResult.h"

#include "api/objc/convert/KEVConvert+Properties.h"
#include "api/objc/holder/KEVMessageReactionResult.h"
#include "api/objc/value/V2KEVMessageReaction.h"

@implementation V2KEVMessageReactionResult

- (instancetype)initWithMessageReactionResult:(KEVMessageReactionResult*)holder {
  self = [super init];
  if (self == nil) return nil;
  _result = [holder retain];
  return self;
}

- (void)dealloc {
  [_result release];
  [super dealloc];
}

- (KEVMessageReactionResult*)getMessageReactionResult {
  return _result;
}

- (int)resultCode {
  return [_result resultCode];
}

- (NSString*)resultInfo {
  return [_result resultInfo];
}

- (NSString*)msgID {
  return [_result msgID];
}

- (NSArray*)reactionList {
  NSMutableArray* reactions = [NSMutableArray array];
  for (id reaction in [_result reactionList]) {
    [reactions addObject:[[[V2KEVMessageReaction alloc] initWithMessageReaction:reaction] autorelease]];
  }
  return reactions;
}

- (NSString*)description {
  return KEVDescribe(self, {"resultCode", "resultInfo", "msgID", "reactionList"});
}

@end
