// V2KEVGroupMemberChangeInfo: one changed member as the app sees it: who
// and the new mute time. Forwards to its holder; one thread at a time.
#ifndef NEROVA_API_OBJC_VALUE_V2KEV_GROUP_MEMBER_CHANGE_INFO_H_
#define NEROVA_API_OBJC_VALUE_V2KEV_GROUP_MEMBER_CHANGE_INFO_H_

#import <Foundation/Foundation.h>

@class KEVGroupMemberChangeInfo;

@interface V2KEVGroupMemberChangeInfo : NSObject {
  KEVGroupMemberChangeInfo* _changeInfo;
}

@property(nonatomic, readonly) NSString* userID;
@property(nonatomic, readonly) uint32_t muteTime;

// Read-only to the app's eye, but writable through the holder.
- (void)setUserID:(NSString*)userID;
- (void)setMuteTime:(uint32_t)muteTime;

// Keeps |holder| (nil too) without copying it.
- (instancetype)initWithGroupMemberChangeInfo:(KEVGroupMemberChangeInfo*)holder;
- (KEVGroupMemberChangeInfo*)getGroupMemberChangeInfo;

@end

#endif  // NEROVA_API_OBJC_VALUE_V2KEV_GROUP_MEMBER_CHANGE_INFO_H_
