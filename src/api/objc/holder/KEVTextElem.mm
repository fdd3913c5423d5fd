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

NSString* KEVTextElemText(KEVTextElem* element) { return element != nil ? element->_text : nil; }

- (void)dealloc {
  [_text release];
  [super dealloc];
}

@end
