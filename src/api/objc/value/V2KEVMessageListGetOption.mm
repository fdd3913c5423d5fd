#include "api/objc/value/V2KEVMessageListGetOption.h"

@implementation V2KEVMessageListGetOption

@synthesize getType = _getType;
@synthesize userID = _userID;
@synthesize groupID = _groupID;
@synthesize count = _count;
@synthesize messageTypeList = _messageTypeList;
@synthesize lastMsg = _lastMsg;
@synthesize lastMsgSeq = _lastMsgSeq;
@synthesize getTimeBegin = _getTimeBegin;
@synthesize getTimePeriod = _getTimePeriod;
@synthesize messageSeqList = _messageSeqList;

- (instancetype)init {
  self = [super init];
  if (self == nil) return nil;
  [self setGetType:V2KEV_GET_CLOUD_OLDER_MSG];
  return self;
}

- (void)dealloc {
  [_userID release];
  [_groupID release];
  [_messageTypeList release];
  [_lastMsg release];
  [_messageSeqList release];
  [super dealloc];
}

- (NSString*)description {
  return [NSString stringWithFormat:@"V2KEVMessageListGetOption:<getType:%ld, userID:%@, groupID:%@, count:%lu, "
                                    @"messageTypeList:%@, lastMsg:%p, lastMsgSeq:%llu, getTimeBegin:%llu, "
                                    @"getTimePeriod:%llu, messageSeqList:%@>",
                                    (long)_getType, _userID, _groupID, (unsigned long)_count, _messageTypeList,
                                    (void*)_lastMsg, (unsigned long long)_lastMsgSeq,
                                    (unsigned long long)_getTimeBegin, (unsigned long long)_getTimePeriod,
                                    _messageSeqList];
}

@end
