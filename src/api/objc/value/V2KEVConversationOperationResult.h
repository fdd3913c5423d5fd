// V2KEVConversationOperationResult: the outcome for one conversation of a
// batch operation (delete, mark, custom data): its ID, a code (0 success)
// and a text. A plain value; one thread at a time; owned by the app.
#ifndef NEROVA_API_OBJC_VALUE_V2KEV_CONVERSATION_OPERATION_RESULT_H_
#define NEROVA_API_OBJC_VALUE_V2KEV_CONVERSATION_OPERATION_RESULT_H_

#import <Foundation/Foundation.h>

@interface V2KEVConversationOperationResult : NSObject {
  NSString* _conversationID;
  NSInteger _resultCode;
  NSString* _resultInfo;
}

@property(nonatomic, retain) NSString* conversationID;
@property(nonatomic, assign) NSInteger resultCode;
@property(nonatomic, retain) NSString* resultInfo;

@end

#endif  // NEROVA_API_OBJC_VALUE_V2KEV_CONVERSATION_OPERATION_RESULT_H_
