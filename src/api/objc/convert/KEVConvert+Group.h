// KEVConvert (Group): the group records of the engine (group information,
// applications, member changes, topics, member operation results) to their
// holders and back, and the enumeration tables of the group area (join
// option, application type, handling status and result, member operation
// result). Texts through convertToOCString:/convertToNativeString: (an empty
// engine text becomes nil), numbers raw. Class methods; stateless; any
// thread; results autoreleased.
#ifndef NEROVA_API_OBJC_CONVERT_KEV_CONVERT_GROUP_H_
#define NEROVA_API_OBJC_CONVERT_KEV_CONVERT_GROUP_H_

#import <Foundation/Foundation.h>

#include <cstdint>
#include <map>
#include <string>

#include "api/objc/KEVConvert.h"
#include "core/model/group/group_info.h"
#include "core/model/group_change/group_info_change_item.h"
#include "core/model/group_change/group_member_info_change_item.h"
#include "core/model/group_result/group_application.h"
#include "core/model/group_result/group_topic_info.h"

@class KEVGroupApplication;
@class KEVGroupChangeInfo;
@class KEVGroupInfo;
@class KEVGroupMemberChangeInfo;
@class KEVTopicInfo;

@interface KEVConvert (Group)

// Every field of the holder both ways; towards the engine the fields the
// holder does not carry keep the record's defaults.
+ (KEVGroupInfo*)convertToOCGroupInfo:(const im::GroupInfo&)info;
+ (im::GroupInfo)convertToNativeGroupInfo:(KEVGroupInfo*)holder;
+ (KEVGroupApplication*)convertToOCGroupApplication:(const im::GroupApplication&)application;
+ (im::GroupApplication)convertToNativeGroupApplication:(KEVGroupApplication*)holder;
// Towards the engine: type, value text and key only (an owner change
// carries the new owner in the value text).
+ (im::GroupInfoChangeItem)convertToNativeGroupChangeInfo:(KEVGroupChangeInfo*)holder;
+ (KEVGroupMemberChangeInfo*)convertToOCGroupMemberChangeInfo:(const im::GroupMemberInfoChangeItem&)item;
+ (im::GroupMemberInfoChangeItem)convertToNativeGroupMemberChangeInfo:(KEVGroupMemberChangeInfo*)holder;
// The topic's group information, and its conversation and draft text when
// the topic has a conversation. Code and message are not carried.
+ (KEVTopicInfo*)convertToOCTopicInfo:(const im::GroupTopicInfo&)topic;

// Custom information: engine entries with an empty key are left out;
// towards the engine, values that are not NSData become empty bytes.
+ (void)fillOCCustomInfo:(NSMutableDictionary*)dictionary from:(const std::map<std::string, std::string>&)custom;
+ (std::map<std::string, std::string>)convertToNativeCustomInfo:(NSDictionary*)dictionary;

// Join option: engine 1 forbid, 2 authentication, other allow; app 0, 1, 2.
+ (NSInteger)convertToOCGroupAddOption:(int32_t)option;
+ (int32_t)convertToNativeGroupAddOption:(NSInteger)option;
// Application type: engine 1 join, 2 invitation to the invitee, 3 to an
// administrator; app 0, 1, 2.
+ (NSInteger)convertToOCGroupApplicationType:(int32_t)type;
+ (int32_t)convertToNativeGroupApplicationType:(NSInteger)type;
// Handling status: engine 1 unhandled, 2 by another, 3 by me; app 0, 1, 2.
+ (NSInteger)convertToOCGroupResponseStatus:(int32_t)status;
+ (int32_t)convertToNativeGroupResponseStatus:(NSInteger)status;
// Handling result: engine 1 agree, 2 refuse; app 1 agree, 0 refuse.
+ (NSInteger)convertToOCGroupResponseType:(int32_t)type;
+ (int32_t)convertToNativeGroupResponseType:(NSInteger)type;
// Member operation result: engine 2..5 give 1..4, anything else 0.
+ (NSInteger)convertToOCGroupMemberResult:(uint32_t)result;

@end

#endif  // NEROVA_API_OBJC_CONVERT_KEV_CONVERT_GROUP_H_
