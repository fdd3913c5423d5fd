#include "api/objc/holder/KEVMergerElem.h"

@implementation KEVMergerElem

@synthesize title = _title;
@synthesize compatibleText = _compatibleText;
@synthesize abstractList = _abstractList;
@synthesize relayPbKey = _relayPbKey;
@synthesize relayJsonKey = _relayJsonKey;
@synthesize relayBuffer = _relayBuffer;
@synthesize messageNumber = _messageNumber;
@synthesize messageList = _messageList;
@synthesize layerOverLimit = _layerOverLimit;

- (instancetype)init {
  self = [super initWithElementType:10];
  if (self == nil) return nil;
  return self;
}

- (void)dealloc {
  [_title release];
  [_compatibleText release];
  [_abstractList release];
  [_relayPbKey release];
  [_relayJsonKey release];
  [_relayBuffer release];
  [_messageList release];
  [super dealloc];
}

@end
