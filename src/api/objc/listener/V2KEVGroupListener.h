// V2KEVGroupListener: the app's listener of the groups it belongs to:
// members entering, leaving, invited, kicked and changed, group information
// and attributes, join applications and their handling, administrators,
// groups created, quit, dismissed and recycled, custom data sent by the
// server, community topics and group counters. Every method is optional and
// called on the main queue; listeners are held weakly.
#ifndef NEROVA_API_OBJC_LISTENER_V2KEV_GROUP_LISTENER_H_
#define NEROVA_API_OBJC_LISTENER_V2KEV_GROUP_LISTENER_H_

#import <Foundation/Foundation.h>

#include <cstdint>

@class V2KEVGroupMemberInfo;
@class V2KEVTopicInfo;

@protocol V2KEVGroupListener <NSObject>
@optional
// Member lists are arrays of V2KEVGroupMemberInfo.
- (void)onMemberEnter:(NSString*)groupID memberList:(NSArray*)memberList;
- (void)onMemberLeave:(NSString*)groupID member:(V2KEVGroupMemberInfo*)member;
- (void)onMemberInvited:(NSString*)groupID opUser:(V2KEVGroupMemberInfo*)opUser memberList:(NSArray*)memberList;
- (void)onMemberKicked:(NSString*)groupID opUser:(V2KEVGroupMemberInfo*)opUser memberList:(NSArray*)memberList;
// An array of V2KEVGroupChangeInfo.
- (void)onGroupInfoChanged:(NSString*)groupID changeInfoList:(NSArray*)changeInfoList;
// The whole attribute map after the change (NSString to NSString).
- (void)onGroupAttributeChanged:(NSString*)groupID attributes:(NSDictionary*)attributes;
// An array of V2KEVGroupMemberChangeInfo.
- (void)onMemberInfoChanged:(NSString*)groupID changeInfoList:(NSArray*)changeInfoList;
- (void)onReceiveJoinApplication:(NSString*)groupID member:(V2KEVGroupMemberInfo*)member opReason:(NSString*)opReason;
- (void)onApplicationProcessed:(NSString*)groupID
                        opUser:(V2KEVGroupMemberInfo*)opUser
                      opResult:(BOOL)isAgreeJoin
                      opReason:(NSString*)opReason;
- (void)onGrantAdministrator:(NSString*)groupID opUser:(V2KEVGroupMemberInfo*)opUser memberList:(NSArray*)memberList;
- (void)onRevokeAdministrator:(NSString*)groupID opUser:(V2KEVGroupMemberInfo*)opUser memberList:(NSArray*)memberList;
- (void)onGroupCreated:(NSString*)groupID;
- (void)onQuitFromGroup:(NSString*)groupID;
- (void)onGroupDismissed:(NSString*)groupID opUser:(V2KEVGroupMemberInfo*)opUser;
- (void)onGroupRecycled:(NSString*)groupID opUser:(V2KEVGroupMemberInfo*)opUser;
- (void)onReceiveRESTCustomData:(NSString*)groupID data:(NSData*)data;
- (void)onTopicCreated:(NSString*)groupID topicID:(NSString*)topicID;
// Topic IDs (NSString).
- (void)onTopicDeleted:(NSString*)groupID topicIDList:(NSArray*)topicIDList;
- (void)onTopicChanged:(NSString*)groupID topicInfo:(V2KEVTopicInfo*)topicInfo;
- (void)onGroupCounterChanged:(NSString*)groupID key:(NSString*)key newValue:(int64_t)newValue;
@end

#endif  // NEROVA_API_OBJC_LISTENER_V2KEV_GROUP_LISTENER_H_
