#include "api/objc/holder/KEVElem.h"

#include "api/objc/holder/KEVLiveHolders.h"
#include "api/objc/holder/KEVMessage.h"

@implementation KEVElem

@synthesize nativeElementType = _nativeElementType;
@synthesize elementIndex = _elementIndex;

- (instancetype)init {
  return [self initWithElementType:0];
}

- (instancetype)initWithElementType:(int)type {
  self = [super init];
  if (self == nil) return nil;
  KEVLiveHolders::Created();
  _nativeElementType = type;
  _messageKey = new im::MessageKey();
  return self;
}

- (void)dealloc {
  // Usually nil here: a message clears its elements' owner before it frees
  // them (a message to nil still costs a method lookup on this runtime).
  if (_message != nil) [_message detachOwnedElement:self];
  _message = nil;
  delete _messageKey;
  KEVLiveHolders::Freed();
  [super dealloc];
}

- (KEVMessage*)message {
  return _message;
}

- (void)setMessage:(KEVMessage*)message {
  if (message == _message) return;
  if (_message != nil) [_message detachOwnedElement:self];
  _message = message;
  if (_message != nil) [_message attachOwnedElement:self];
}

- (im::MessageKey)messageKey {
  return *_messageKey;
}

- (void)setMessageKey:(const im::MessageKey&)key {
  *_messageKey = key;
}

int KEVElemType(KEVElem* element) { return element != nil ? element->_nativeElementType : 0; }

KEVMessage* KEVElemOwner(KEVElem* element) { return element != nil ? element->_message : nil; }

void KEVElemForgetOwner(KEVElem* element) {
  if (element != nil) element->_message = nil;
}

void KEVElemJoinMessage(KEVElem* element, KEVMessage* message, const im::MessageKey& key, NSUInteger index) {
  if (element->_message != nil && element->_message != message) [element->_message detachOwnedElement:element];
  element->_message = message;
  *element->_messageKey = key;
  element->_elementIndex = index;
}

@end
