// KEVMessageExtension: the holder of one message extension (its key and
// value; the server's sequence of the key is not kept). Carried inside a
// KEVMessageExtensionResult. One thread at a time.
#ifndef NEROVA_API_OBJC_HOLDER_KEV_MESSAGE_EXTENSION_H_
#define NEROVA_API_OBJC_HOLDER_KEV_MESSAGE_EXTENSION_H_

#import <Foundation/Foundation.h>

@interface KEVMessageExtension : NSObject {
  NSString* _extensionKey;
  NSString* _extensionValue;
}

@property(nonatomic, retain) NSString* extensionKey;
@property(nonatomic, retain) NSString* extensionValue;

@end

#endif  // NEROVA_API_OBJC_HOLDER_KEV_MESSAGE_EXTENSION_H_
