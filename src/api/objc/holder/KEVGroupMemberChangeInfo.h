// KEVGroupMemberChangeInfo: one changed member of a group tips element: the
// member and the new mute time. Kept by V2KEVGroupMemberChangeInfo. One
// thread at a time.
#ifndef NEROVA_API_OBJC_HOLDER_KEV_GROUP_MEMBER_CHANGE_INFO_H_
#define NEROVA_API_OBJC_HOLDER_KEV_GROUP_MEMBER_CHANGE_INFO_H_

#import <Foundation/Foundation.h>

#include <cstdint>

@interface KEVGroupMemberChangeInfo : NSObject {
  NSString* _userID;
  uint32_t _muteTime;
}

@property(nonatomic, retain) NSString* userID;
@property(nonatomic, assign) uint32_t muteTime;

@end

#endif  // NEROVA_API_OBJC_HOLDER_KEV_GROUP_MEMBER_CHANGE_INFO_H_
