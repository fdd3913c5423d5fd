// KEVGroupApplication: the holder of one group application (a request to
// join or an invitation) on the Objective-C side, kept by
// V2KEVGroupApplication. Keeps the engine's raw type, status and result and
// the authentication text a response must send back. One thread at a time.
#ifndef NEROVA_API_OBJC_HOLDER_KEV_GROUP_APPLICATION_H_
#define NEROVA_API_OBJC_HOLDER_KEV_GROUP_APPLICATION_H_

#import <Foundation/Foundation.h>

#include <cstdint>

@interface KEVGroupApplication : NSObject {
  NSString* _groupID;
  NSString* _fromUser;
  NSString* _fromUserNickName;
  NSString* _fromUserFaceUrl;
  NSString* _toUser;
  uint64_t _addTime;
  NSString* _requestMsg;
  NSString* _handledMsg;
  int _applicationType;
  int _handleStatus;
  int _handleResult;
  NSString* _authentication;
}

@property(nonatomic, retain) NSString* groupID;
@property(nonatomic, retain) NSString* fromUser;
@property(nonatomic, retain) NSString* fromUserNickName;
@property(nonatomic, retain) NSString* fromUserFaceUrl;
@property(nonatomic, retain) NSString* toUser;
@property(nonatomic, assign) uint64_t addTime;
@property(nonatomic, retain) NSString* requestMsg;
@property(nonatomic, retain) NSString* handledMsg;
@property(nonatomic, assign) int applicationType;  // engine value
@property(nonatomic, assign) int handleStatus;     // engine value
@property(nonatomic, assign) int handleResult;     // engine value
@property(nonatomic, retain) NSString* authentication;

@end

#endif  // NEROVA_API_OBJC_HOLDER_KEV_GROUP_APPLICATION_H_
