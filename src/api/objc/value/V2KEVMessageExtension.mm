#include "api/objc/value/V2KEVMessageExtension.h"

#include "api/objc/convert/KEVConvert+Properties.h"

@implementation V2KEVMessageExtension

@synthesize extensionKey = _extensionKey;
@synthesize extensionValue = _extensionValue;

- (void)dealloc {
  [_extensionKey release];
  [_extensionValue release];
  [super dealloc];
}

- (NSString*)description {
  return [KEVConvert convertToPropertiesString:self];
}

@end
