#include "api/objc/value/V2KEVTopicOperationResult.h"

@implementation V2KEVTopicOperationResult

@synthesize errorCode = _errorCode;
@synthesize errorMsg = _errorMsg;
@synthesize topicID = _topicID;

- (void)dealloc {
  [_errorMsg release];
  [_topicID release];
  [super dealloc];
}

- (NSString*)description {
  return [NSString stringWithFormat:@"V2KEVTopicOperationResult:<errorCode:%d, errorMsg:%@, topicID:%@>", _errorCode,
                                    _errorMsg, _topicID];
}

@end
