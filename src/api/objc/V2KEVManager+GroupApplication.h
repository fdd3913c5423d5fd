// V2KEVManager (GroupApplication): the applications that concern groups the
// user manages or is invited to (requests to join, invitations): the list
// with its unread count, accepting, refusing, and marking all read.
//
// A refused argument answers 6017 through fail at once on the calling
// thread; every engine answer reaches succ or fail on the main queue. Any
// thread.
#ifndef NEROVA_API_OBJC_V2KEV_MANAGER_GROUP_APPLICATION_H_
#define NEROVA_API_OBJC_V2KEV_MANAGER_GROUP_APPLICATION_H_

#import <Foundation/Foundation.h>

#include "api/objc/V2KEVManager.h"

@class V2KEVGroupApplication;
@class V2KEVGroupApplicationResult;

typedef void (^V2KEVGroupApplicationResultSucc)(V2KEVGroupApplicationResult* result);

@interface V2KEVManager (GroupApplication)

- (void)getGroupApplicationList:(V2KEVGroupApplicationResultSucc)succ fail:(V2KEVFail)fail;
// |reason| may be nil. The application goes back as the list gave it.
- (void)acceptGroupApplication:(V2KEVGroupApplication*)application
                        reason:(NSString*)reason
                          succ:(V2KEVSucc)succ
                          fail:(V2KEVFail)fail;
- (void)refuseGroupApplication:(V2KEVGroupApplication*)application
                        reason:(NSString*)reason
                          succ:(V2KEVSucc)succ
                          fail:(V2KEVFail)fail;
// Every application up to the server's present time counts as read.
- (void)setGroupApplicationRead:(V2KEVSucc)succ fail:(V2KEVFail)fail;

@end

#endif  // NEROVA_API_OBJC_V2KEV_MANAGER_GROUP_APPLICATION_H_
