#include "api/objc/value/V2KEVTextElem.h"

#include "api/objc/convert/KEVConvert+Properties.h"
#include "api/objc/holder/KEVTextElem.h"
#include "api/objc/KEVClassCache.h"

@implementation V2KEVTextElem

- (instancetype)init {
  KEVElem* holder = [[KEVTextElem alloc] init];
  self = [self initWithElement:holder];
  [holder release];
  return self;
}

// The holder when it is of this kind, else nil (whose answers are 0 and nil).
- (KEVTextElem*)holder {
  KEVElem* element = [self getElement];
  return [element isKindOfClass:KEV_CLASS(KEVTextElem)] ? (KEVTextElem*)element : nil;
}

- (NSString*)text {
  // As [[self holder] text], without the message sends: read for every
  // received text.
  return KEVTextElemText(_elem);
}

- (void)setText:(NSString*)value {
  [[self holder] setText:value];
}

- (NSString*)description {
  return KEVDescribe(self, {"text"});
}

@end
