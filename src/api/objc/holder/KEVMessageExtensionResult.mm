#include "api/objc/holder/KEVMessageExtensionResult.h"

#include "api/objc/holder/KEVMessageExtension.h"

@implementation KEVMessageExtensionResult

@synthesize resultCode = _resultCode;
@synthesize resultInfo = _resultInfo;
@synthesize extension = _extension;

- (void)dealloc {
  [_resultInfo release];
  [_extension release];
  [super dealloc];
}

@end
