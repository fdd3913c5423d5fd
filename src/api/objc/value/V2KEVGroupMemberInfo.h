// V2KEVGroupMemberInfo: a group member's IDs and names as the app sees
// them. Forwards to its KEVGroupMemberFullInfo holder; setting the name card
// marks it changed (flag 8) for a later member update. One thread at a time.
#ifndef NEROVA_API_OBJC_VALUE_V2KEV_GROUP_MEMBER_INFO_H_
#define NEROVA_API_OBJC_VALUE_V2KEV_GROUP_MEMBER_INFO_H_

#import <Foundation/Foundation.h>

@class KEVGroupMemberFullInfo;

@interface V2KEVGroupMemberInfo : NSObject {
  KEVGroupMemberFullInfo* _groupMemberFullInfo;
}

@property(nonatomic, retain) NSString* userID;
@property(nonatomic, retain) NSString* nickName;
@property(nonatomic, retain) NSString* friendRemark;
@property(nonatomic, retain) NSString* nameCard;
@property(nonatomic, retain) NSString* faceURL;

// Keeps |holder| (nil too) without copying it.
- (instancetype)initWithGroupMemberInfo:(KEVGroupMemberFullInfo*)holder;
- (KEVGroupMemberFullInfo*)getGroupMemberFullInfo;
// The same holder.
- (KEVGroupMemberFullInfo*)getGroupMemberInfo;

@end

#endif  // NEROVA_API_OBJC_VALUE_V2KEV_GROUP_MEMBER_INFO_H_
