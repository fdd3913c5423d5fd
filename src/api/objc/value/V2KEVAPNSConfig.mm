#include "api/objc/value/V2KEVAPNSConfig.h"

#include "api/objc/convert/KEVConvert+Properties.h"

@implementation V2KEVAPNSConfig

@synthesize token = _token;
@synthesize businessID = _businessID;
@synthesize isKELVOToken = _isKELVOToken;

- (void)dealloc {
  [_token release];
  [super dealloc];
}

- (NSString*)description {
  return [KEVConvert convertToPropertiesString:self];
}

@end
