#include "api/objc/holder/KEVMessageExtension.h"

@implementation KEVMessageExtension

@synthesize extensionKey = _extensionKey;
@synthesize extensionValue = _extensionValue;

- (void)dealloc {
  [_extensionKey release];
  [_extensionValue release];
  [super dealloc];
}

@end
