#include "api/objc/value/V2KEVGroupInfoResult.h"
#include "api/objc/value/V2KEVGroupInfo.h"

@implementation V2KEVGroupInfoResult

@synthesize resultCode = _resultCode;
@synthesize resultMsg = _resultMsg;
@synthesize info = _info;

- (void)dealloc {
  [_resultMsg release];
  [_info release];
  [super dealloc];
}

- (NSString*)description {
  return [NSString
      stringWithFormat:@"V2KEVGroupInfoResult:<resultCode:%d, resultMsg:%@, info:%@>", _resultCode, _resultMsg, _info];
}

@end
