#include "api/objc/holder/KEVTopicInfo.h"

#include "api/objc/holder/KEVConversation.h"
#include "api/objc/holder/KEVGroupInfo.h"

@implementation KEVTopicInfo

@synthesize groupInfo = _groupInfo;
@synthesize conversation = _conversation;
@synthesize draftText = _draftText;

- (void)dealloc {
  [_groupInfo release];
  [_conversation release];
  [_draftText release];
  [super dealloc];
}

@end
