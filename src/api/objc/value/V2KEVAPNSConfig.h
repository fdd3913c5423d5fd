// V2KEVAPNSConfig: The device token of the phone's push service for setAPNS:succ:fail:, the
// ID of the push certificate on the server, and whether the token comes from
// the vendor push service instead.
// Plain storage of the Objective-C interface; one thread at a time.
#ifndef NEROVA_API_OBJC_VALUE_V2KEV_APNS_CONFIG_H_
#define NEROVA_API_OBJC_VALUE_V2KEV_APNS_CONFIG_H_

#import <Foundation/Foundation.h>

@interface V2KEVAPNSConfig : NSObject {
  NSData* _token;
  int _businessID;
  BOOL _isKELVOToken;
}

@property(nonatomic, retain) NSData* token;
@property(nonatomic, assign) int businessID;
@property(nonatomic, assign) BOOL isKELVOToken;

@end

#endif  // NEROVA_API_OBJC_VALUE_V2KEV_APNS_CONFIG_H_
