#include "api/objc/holder/KEVTextElem.h"

#include "api/objc/KEVConvert.h"

@implementation KEVTextElem

@synthesize text = _text;

- (instancetype)init {
  self = [super initWithElementType:1];
  if (self == nil) return nil;
  return self;
}

- (instancetype)initWithNativeText:(const std::string&)content {
  self = [super initWithElementType:1];
  if (self == nil) return nil;
  _text = KEVNewOCString(content);
  return self;
}

NSString* KEVTextElemText(id element) {
  // As isKindOfClass:, without the message send.
  static Class text_class = [KEVTextElem class];
  for (Class kind = element != nil ? object_getClass(element) : Nil; kind != Nil; kind = class_getSuperclass(kind)) {
    if (kind == text_class) return static_cast<KEVTextElem*>(element)->_text;
  }
  return nil;
}

- (void)dealloc {
  [_text release];
  [super dealloc];
}

@end
