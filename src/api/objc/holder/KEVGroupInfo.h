// KEVGroupInfo: the holder of one group (or topic) on the Objective-C side,
// kept by V2KEVGroupInfo and, as a topic's group information, by
// KEVTopicInfo. It keeps the engine's raw numbers (add and approve options,
// role, receive option); the public class converts them. One thread at a
// time.
#ifndef NEROVA_API_OBJC_HOLDER_KEV_GROUP_INFO_H_
#define NEROVA_API_OBJC_HOLDER_KEV_GROUP_INFO_H_

#import <Foundation/Foundation.h>

#include <cstdint>

@interface KEVGroupInfo : NSObject {
  NSString* _groupID;
  NSString* _groupType;
  NSString* _groupName;
  NSString* _notification;
  NSString* _introduction;
  NSString* _faceURL;
  BOOL _isSupportTopic;
  NSString* _communityID;
  NSString* _topicCustomString;
  BOOL _allMuted;
  NSString* _owner;
  uint32_t _createTime;
  int _groupAddOpt;
  int _groupApproveOpt;
  uint32_t _lastInfoTime;
  uint32_t _lastMessageTime;
  uint32_t _memberCount;
  uint32_t _onlineCount;
  uint32_t _memberMaxCount;
  uint32_t _selfMuteTime;
  uint32_t _role;
  int _recvOpt;
  uint32_t _joinTime;
  uint32_t _readSequence;
  NSMutableDictionary* _customInfo;
  BOOL _customInfoRefused;
}

@property(nonatomic, retain) NSString* groupID;
@property(nonatomic, retain) NSString* groupType;
@property(nonatomic, retain) NSString* groupName;
@property(nonatomic, retain) NSString* notification;
@property(nonatomic, retain) NSString* introduction;
@property(nonatomic, retain) NSString* faceURL;
@property(nonatomic, assign) BOOL isSupportTopic;
@property(nonatomic, retain) NSString* communityID;
@property(nonatomic, retain) NSString* topicCustomString;
@property(nonatomic, assign) BOOL allMuted;
@property(nonatomic, retain) NSString* owner;
@property(nonatomic, assign) uint32_t createTime;
@property(nonatomic, assign) int groupAddOpt;      // engine value
@property(nonatomic, assign) int groupApproveOpt;  // engine value
@property(nonatomic, assign) uint32_t lastInfoTime;
@property(nonatomic, assign) uint32_t lastMessageTime;
@property(nonatomic, assign) uint32_t memberCount;
@property(nonatomic, assign) uint32_t onlineCount;
@property(nonatomic, assign) uint32_t memberMaxCount;
// The login user's own membership.
@property(nonatomic, assign) uint32_t selfMuteTime;
@property(nonatomic, assign) uint32_t role;
@property(nonatomic, assign) int recvOpt;  // engine value
@property(nonatomic, assign) uint32_t joinTime;
@property(nonatomic, assign) uint32_t readSequence;
@property(nonatomic, retain) NSMutableDictionary* customInfo;  // NSString to NSData
// The app's last custom info was not a dictionary: the manager refuses
// to send this object (6017) until a dictionary replaces it.
@property(nonatomic, assign) BOOL customInfoRefused;

@end

#endif  // NEROVA_API_OBJC_HOLDER_KEV_GROUP_INFO_H_
