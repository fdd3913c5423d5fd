// V2KEVVOIPConfig: The VoIP push token for setVOIP:succ:fail: and its certificate's ID on
// the server.
// Plain storage of the Objective-C interface; one thread at a time.
#ifndef NEROVA_API_OBJC_VALUE_V2KEV_VOIP_CONFIG_H_
#define NEROVA_API_OBJC_VALUE_V2KEV_VOIP_CONFIG_H_

#import <Foundation/Foundation.h>

@interface V2KEVVOIPConfig : NSObject {
  NSData* _token;
  NSInteger _certificateID;
}

@property(nonatomic, retain) NSData* token;
@property(nonatomic, assign) NSInteger certificateID;

@end

#endif  // NEROVA_API_OBJC_VALUE_V2KEV_VOIP_CONFIG_H_
