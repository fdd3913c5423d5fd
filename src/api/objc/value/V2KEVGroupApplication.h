// V2KEVGroupApplication: a request to join a group or an invitation, as the
// app sees it. Forwards to its KEVGroupApplication holder, which also keeps
// the authentication text that accepting or refusing sends back. Type,
// status and result in the app's numbering (type 0 join request, 1
// invitation to the invitee, 2 invitation to an administrator; status 0
// unhandled, 1 handled by another, 2 handled by me; result 1 agreed, 0
// refused). One thread at a time.
#ifndef NEROVA_API_OBJC_VALUE_V2KEV_GROUP_APPLICATION_H_
#define NEROVA_API_OBJC_VALUE_V2KEV_GROUP_APPLICATION_H_

#import <Foundation/Foundation.h>

#include <cstdint>

@class KEVGroupApplication;

@interface V2KEVGroupApplication : NSObject {
  KEVGroupApplication* _groupApplication;
}

@property(nonatomic, readonly) NSString* groupID;
@property(nonatomic, readonly) NSString* fromUser;
@property(nonatomic, readonly) NSString* fromUserNickName;
@property(nonatomic, readonly) NSString* fromUserFaceUrl;
@property(nonatomic, readonly) NSString* toUser;
@property(nonatomic, readonly) uint64_t addTime;
@property(nonatomic, readonly) NSString* requestMsg;
@property(nonatomic, readonly) NSString* handledMsg;
@property(nonatomic, readonly) NSInteger applicationType;
@property(nonatomic, readonly) NSInteger handleStatus;
@property(nonatomic, readonly) NSInteger handleResult;

// Keeps |holder| without copying it.
- (instancetype)initWithGroupApplication:(KEVGroupApplication*)holder;
- (KEVGroupApplication*)getGroupApplication;

- (void)setGroupID:(NSString*)value;
- (void)setFromUser:(NSString*)value;
- (void)setFromUserNickName:(NSString*)value;
- (void)setFromUserFaceUrl:(NSString*)value;
- (void)setToUser:(NSString*)value;
- (void)setAddTime:(uint64_t)value;
- (void)setRequestMsg:(NSString*)value;
- (void)setHandledMsg:(NSString*)value;
- (void)setApplicationType:(NSInteger)value;
- (void)setHandleStatus:(NSInteger)value;
- (void)setHandleResult:(NSInteger)value;

@end

#endif  // NEROVA_API_OBJC_VALUE_V2KEV_GROUP_APPLICATION_H_
