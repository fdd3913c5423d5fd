#include "api/objc/value/V2KEVVOIPConfig.h"

@implementation V2KEVVOIPConfig

@synthesize token = _token;
@synthesize certificateID = _certificateID;

- (void)dealloc {
  [_token release];
  [super dealloc];
}

// The token is a device credential: its length is shown, not its bytes.
- (NSString*)description {
  return [NSString stringWithFormat:@"V2KEVVOIPConfig:<token:%lu bytes, certificateID:%ld>",
                                    (unsigned long)[_token length], (long)_certificateID];
}

@end
