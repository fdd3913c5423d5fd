#include "api/objc/value/V2KEVMessageReceipt.h"

#include "api/objc/convert/KEVConvert+Properties.h"
#include "api/objc/holder/KEVMessageReadReceipt.h"

@implementation V2KEVMessageReceipt

- (instancetype)init {
  KEVMessageReadReceipt* holder = [[KEVMessageReadReceipt alloc] init];
  self = [self initWithMessageReceipt:holder];
  [holder release];
  return self;
}

- (instancetype)initWithMessageReceipt:(KEVMessageReadReceipt*)holder {
  self = [super init];
  if (self == nil) return nil;
  _receipt = [holder retain];
  return self;
}

- (void)dealloc {
  [_receipt release];
  [super dealloc];
}

- (KEVMessageReadReceipt*)getMessageReceipt {
  return _receipt;
}

- (NSString*)msgID {
  return [_receipt msgID];
}

- (NSString*)userID {
  return [_receipt userID];
}

- (BOOL)isPeerRead {
  return [_receipt isPeerRead];
}

- (NSString*)groupID {
  return [_receipt groupID];
}

- (int)readCount {
  return [_receipt readCount];
}

- (int)unreadCount {
  return [_receipt unreadCount];
}

- (NSInteger)timestamp {
  return static_cast<NSInteger>([_receipt timestamp]);
}

- (NSString*)description {
  return KEVDescribe(self, {"msgID", "userID", "isPeerRead", "timestamp", "groupID", "readCount", "unreadCount"});
}

@end
