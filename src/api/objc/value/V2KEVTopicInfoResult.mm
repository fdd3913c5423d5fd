#include "api/objc/value/V2KEVTopicInfoResult.h"
#include "api/objc/value/V2KEVTopicInfo.h"

@implementation V2KEVTopicInfoResult

@synthesize errorCode = _errorCode;
@synthesize errorMsg = _errorMsg;
@synthesize topicInfo = _topicInfo;

- (void)dealloc {
  [_errorMsg release];
  [_topicInfo release];
  [super dealloc];
}

- (NSString*)description {
  return [NSString stringWithFormat:@"V2KEVTopicInfoResult:<errorCode:%d, errorMsg:%@, topicInfo:%@>", _errorCode,
                                    _errorMsg, _topicInfo];
}

@end
