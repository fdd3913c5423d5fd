// V2KEVMessageExtensionResult: the outcome of setting or deleting one
// extension of a message, as the app sees it (read-only). Forwards to its
// KEVMessageExtensionResult holder; one thread at a time.
#ifndef NEROVA_API_OBJC_VALUE_V2KEV_MESSAGE_EXTENSION_RESULT_H_
#define NEROVA_API_OBJC_VALUE_V2KEV_MESSAGE_EXTENSION_RESULT_H_

#import <Foundation/Foundation.h>

@class KEVMessageExtensionResult;
@class V2KEVMessageExtension;

@interface V2KEVMessageExtensionResult : NSObject {
  KEVMessageExtensionResult* _result;
}

@property(nonatomic, readonly) int resultCode;
@property(nonatomic, readonly) NSString* resultInfo;
// A new object on every call, with the holder's key and value.
@property(nonatomic, readonly) V2KEVMessageExtension* extension;

// Keeps |holder| (nil too) without copying it.
- (instancetype)initWithMessageExtensionResult:(KEVMessageExtensionResult*)holder;
- (KEVMessageExtensionResult*)getMessageExtensionResult;

@end

#endif  // NEROVA_API_OBJC_VALUE_V2KEV_MESSAGE_EXTENSION_RESULT_H_
