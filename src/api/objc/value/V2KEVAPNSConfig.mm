#include "api/objc/value/V2KEVAPNSConfig.h"

@implementation V2KEVAPNSConfig

@synthesize token = _token;
@synthesize businessID = _businessID;
@synthesize isKELVOToken = _isKELVOToken;

- (void)dealloc {
  [_token release];
  [super dealloc];
}

// The token is a device credential: its length is shown, not its bytes.
- (NSString*)description {
  return [NSString stringWithFormat:@"V2KEVAPNSConfig:<token:%lu bytes, businessID:%d, isKELVOToken:%d>",
                                    (unsigned long)[_token length], _businessID, (int)_isKELVOToken];
}

@end
