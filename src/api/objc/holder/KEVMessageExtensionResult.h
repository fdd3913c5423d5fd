// KEVMessageExtensionResult: the holder of the outcome of setting or
// deleting one message extension: a code, a text and the extension. Kept by
// V2KEVMessageExtensionResult. One thread at a time.
#ifndef NEROVA_API_OBJC_HOLDER_KEV_MESSAGE_EXTENSION_RESULT_H_
#define NEROVA_API_OBJC_HOLDER_KEV_MESSAGE_EXTENSION_RESULT_H_

#import <Foundation/Foundation.h>

@class KEVMessageExtension;

@interface KEVMessageExtensionResult : NSObject {
  int _resultCode;
  NSString* _resultInfo;
  KEVMessageExtension* _extension;
}

@property(nonatomic, assign) int resultCode;
@property(nonatomic, retain) NSString* resultInfo;
@property(nonatomic, retain) KEVMessageExtension* extension;

@end

#endif  // NEROVA_API_OBJC_HOLDER_KEV_MESSAGE_EXTENSION_RESULT_H_
