// V2KEVGroupInfo: a group as the app sees it. Forwards to its KEVGroupInfo
// holder (shared with any wrapper made from the same holder) and records in
// a modify flag which changeable fields the app set, so that setGroupInfo:
// sends only those: 0x1 name, 0x2 notification, 0x4 introduction, 0x8 face
// URL, 0x10 add option, 0x100 all muted, 0x200 custom information, 0x1000
// approve option. A bit once set stays set. Options in the app's numbering
// (0 forbid, 1 authentication, 2 allow); receive option 0 receive, 1 do not
// receive, 2 receive without offline push. One thread at a time.
#ifndef NEROVA_API_OBJC_VALUE_V2KEV_GROUP_INFO_H_
#define NEROVA_API_OBJC_VALUE_V2KEV_GROUP_INFO_H_

#import <Foundation/Foundation.h>

#include <cstdint>

@class KEVGroupInfo;

@interface V2KEVGroupInfo : NSObject {
  uint32_t _modifyFlag;
  KEVGroupInfo* _groupInfo;
}

@property(nonatomic, retain) NSString* groupID;
// A stored "Private" reads as "Work", a stored "ChatRoom" as "Meeting".
@property(nonatomic, retain) NSString* groupType;
@property(nonatomic, assign) BOOL isSupportTopic;
@property(nonatomic, retain) NSString* groupName;
@property(nonatomic, retain) NSString* notification;
@property(nonatomic, retain) NSString* introduction;
@property(nonatomic, retain) NSString* faceURL;
@property(nonatomic, assign) BOOL allMuted;
// The setter stores a mutable copy; the getter answers the holder's own
// dictionary (NSString to NSData).
@property(nonatomic, retain) NSDictionary* customInfo;
@property(nonatomic, readonly) NSString* owner;
@property(nonatomic, readonly) uint32_t createTime;
@property(nonatomic, assign) NSInteger groupAddOpt;
@property(nonatomic, assign) NSInteger groupApproveOpt;
@property(nonatomic, readonly) uint32_t lastInfoTime;
@property(nonatomic, readonly) uint32_t lastMessageTime;
@property(nonatomic, readonly) uint32_t memberCount;
@property(nonatomic, readonly) uint32_t onlineCount;
@property(nonatomic, readonly) uint32_t memberMaxCount;
@property(nonatomic, readonly) uint32_t role;
@property(nonatomic, readonly) NSInteger recvOpt;
@property(nonatomic, readonly) uint32_t joinTime;

// Keeps |holder| without copying it; modify flag 0.
- (instancetype)initWithGroupInfo:(KEVGroupInfo*)holder;
- (KEVGroupInfo*)getGroupInfo;
- (uint32_t)getModifyFlag;
- (void)setOwner:(NSString*)owner;

@end

#endif  // NEROVA_API_OBJC_VALUE_V2KEV_GROUP_INFO_H_
