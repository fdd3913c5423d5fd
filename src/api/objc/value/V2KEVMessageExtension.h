// V2KEVMessageExtension: one extension of a message, a key and a value. A
// plain value; one thread at a time; owned by the app.
#ifndef NEROVA_API_OBJC_VALUE_V2KEV_MESSAGE_EXTENSION_H_
#define NEROVA_API_OBJC_VALUE_V2KEV_MESSAGE_EXTENSION_H_

#import <Foundation/Foundation.h>

@interface V2KEVMessageExtension : NSObject {
  NSString* _extensionKey;
  NSString* _extensionValue;
}

@property(nonatomic, retain) NSString* extensionKey;
@property(nonatomic, retain) NSString* extensionValue;

@end

#endif  // NEROVA_API_OBJC_VALUE_V2KEV_MESSAGE_EXTENSION_H_
