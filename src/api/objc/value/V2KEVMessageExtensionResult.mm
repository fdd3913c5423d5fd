#include "api/objc/value/V2KEVMessageExtensionResult.h"

#include "api/objc/convert/KEVConvert+Properties.h"
#include "api/objc/holder/KEVMessageExtension.h"
#include "api/objc/holder/KEVMessageExtensionResult.h"
#include "api/objc/value/V2KEVMessageExtension.h"

@implementation V2KEVMessageExtensionResult

- (instancetype)initWithMessageExtensionResult:(KEVMessageExtensionResult*)holder {
  self = [super init];
  if (self == nil) return nil;
  _result = [holder retain];
  return self;
}

- (void)dealloc {
  [_result release];
  [super dealloc];
}

- (KEVMessageExtensionResult*)getMessageExtensionResult {
  return _result;
}

- (int)resultCode {
  return [_result resultCode];
}

- (NSString*)resultInfo {
  return [_result resultInfo];
}

- (V2KEVMessageExtension*)extension {
  V2KEVMessageExtension* extension = [[[V2KEVMessageExtension alloc] init] autorelease];
  [extension setExtensionKey:[[_result extension] extensionKey]];
  [extension setExtensionValue:[[_result extension] extensionValue]];
  return extension;
}

- (NSString*)description {
  return KEVDescribe(self, {"resultCode", "resultInfo", "extension"});
}

@end
