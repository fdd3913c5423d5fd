#include "api/objc/value/V2KEVVOIPConfig.h"

#include "api/objc/convert/KEVConvert+Properties.h"

@implementation V2KEVVOIPConfig

@synthesize token = _token;
@synthesize certificateID = _certificateID;

- (void)dealloc {
  [_token release];
  [super dealloc];
}

- (NSString*)description {
  return [KEVConvert convertToPropertiesString:self];
}

@end
