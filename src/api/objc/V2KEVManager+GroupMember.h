// V2KEVManager (GroupMember): the members of a group: pages of the member
// list, chosen members, member search across groups, a member's
// information, muting, roles, invitations and removals (with or without a
// ban time), marks, and handing the group to a new owner.
//
// A refused argument answers 6017 through fail at once on the calling
// thread; every engine answer reaches succ or fail on the main queue. Any
// thread.
#ifndef NEROVA_API_OBJC_V2KEV_MANAGER_GROUP_MEMBER_H_
#define NEROVA_API_OBJC_V2KEV_MANAGER_GROUP_MEMBER_H_

#import <Foundation/Foundation.h>

#include <cstdint>

#include "api/objc/V2KEVManager.h"

@class V2KEVGroupMemberFullInfo;
@class V2KEVGroupMemberSearchParam;

// The value to pass for the next page (0 after the last) and this page, an
// NSArray of V2KEVGroupMemberFullInfo.
typedef void (^V2KEVGroupMemberInfoResultSucc)(uint64_t nextSeq, NSArray* memberList);
// An NSArray of V2KEVGroupMemberFullInfo.
typedef void (^V2KEVGroupMemberInfoListSucc)(NSArray* memberList);
// Group ID to an NSArray of V2KEVGroupMemberFullInfo; groups without a
// match are left out.
typedef void (^V2KEVGroupMemberInfoListSearchSucc)(NSDictionary* memberList);
// An NSArray of V2KEVGroupMemberOperationResult, one per user.
typedef void (^V2KEVGroupMemberOperationResultListSucc)(NSArray* resultList);

// Member list filters.
enum V2KEVGroupMemberFilter : uint32_t {
  V2KEV_GROUP_MEMBER_FILTER_ALL = 0,
  V2KEV_GROUP_MEMBER_FILTER_OWNER = 1,
  V2KEV_GROUP_MEMBER_FILTER_ADMIN = 2,
  V2KEV_GROUP_MEMBER_FILTER_COMMON = 4,
};

@interface V2KEVManager (GroupMember)

- (void)getGroupMemberList:(NSString*)groupID
                    filter:(uint32_t)filter
                   nextSeq:(uint64_t)nextSeq
                      succ:(V2KEVGroupMemberInfoResultSucc)succ
                      fail:(V2KEVFail)fail;
- (void)getGroupMembersInfo:(NSString*)groupID
                 memberList:(NSArray*)memberList
                       succ:(V2KEVGroupMemberInfoListSucc)succ
                       fail:(V2KEVFail)fail;
- (void)searchGroupMembers:(V2KEVGroupMemberSearchParam*)param
                      succ:(V2KEVGroupMemberInfoListSearchSucc)succ
                      fail:(V2KEVFail)fail;
// Sends only the fields whose setters were called on |info|.
- (void)setGroupMemberInfo:(NSString*)groupID
                      info:(V2KEVGroupMemberFullInfo*)info
                      succ:(V2KEVSucc)succ
                      fail:(V2KEVFail)fail;
// |seconds| 0 lifts the mute.
- (void)muteGroupMember:(NSString*)groupID
                 member:(NSString*)userID
               muteTime:(uint32_t)seconds
                   succ:(V2KEVSucc)succ
                   fail:(V2KEVFail)fail;
// 200 member, 300 administrator.
- (void)setGroupMemberRole:(NSString*)groupID
                    member:(NSString*)userID
                   newRole:(uint32_t)role
                      succ:(V2KEVSucc)succ
                      fail:(V2KEVFail)fail;
- (void)markGroupMemberList:(NSString*)groupID
                 memberList:(NSArray*)memberList
                   markType:(uint32_t)markType
                 enableMark:(BOOL)enableMark
                       succ:(V2KEVSucc)succ
                       fail:(V2KEVFail)fail;
- (void)transferGroupOwner:(NSString*)groupID member:(NSString*)userID succ:(V2KEVSucc)succ fail:(V2KEVFail)fail;
- (void)inviteUserToGroup:(NSString*)groupID
                 userList:(NSArray*)userList
                     succ:(V2KEVGroupMemberOperationResultListSucc)succ
                     fail:(V2KEVFail)fail;
- (void)kickGroupMember:(NSString*)groupID
             memberList:(NSArray*)memberList
                 reason:(NSString*)reason
                   succ:(V2KEVGroupMemberOperationResultListSucc)succ
                   fail:(V2KEVFail)fail;
// Removes and keeps the users out for |duration| seconds.
- (void)kickGroupMember:(NSString*)groupID
             memberList:(NSArray*)memberList
                 reason:(NSString*)reason
               duration:(uint32_t)duration
                   succ:(V2KEVGroupMemberOperationResultListSucc)succ
                   fail:(V2KEVFail)fail;

@end

#endif  // NEROVA_API_OBJC_V2KEV_MANAGER_GROUP_MEMBER_H_
