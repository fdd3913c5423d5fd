// KEVGroupMemberFullInfo: the holder of one group member on the
// Objective-C side, kept by V2KEVGroupMemberInfo: the member's IDs, names,
// role, mute time and custom data, and the mask of fields changed through
// the public setters (2 role, 4 mute time, 8 name card, 16 custom info).
// One thread at a time.
#ifndef NEROVA_API_OBJC_HOLDER_KEV_GROUP_MEMBER_FULL_INFO_H_
#define NEROVA_API_OBJC_HOLDER_KEV_GROUP_MEMBER_FULL_INFO_H_

#import <Foundation/Foundation.h>

#include <cstdint>

@interface KEVGroupMemberFullInfo : NSObject {
  NSString* _groupID;
  NSString* _userID;
  NSString* _nickName;
  NSString* _friendRemark;
  NSString* _nameCard;
  NSString* _faceURL;
  uint32_t _role;
  uint32_t _muteUntil;
  int64_t _joinTime;
  BOOL _isOnline;
  uint32_t _modifyFlag;
  NSMutableDictionary* _customInfo;
  BOOL _customInfoRefused;
}

@property(nonatomic, retain) NSString* groupID;
@property(nonatomic, retain) NSString* userID;
@property(nonatomic, retain) NSString* nickName;
@property(nonatomic, retain) NSString* friendRemark;
@property(nonatomic, retain) NSString* nameCard;
@property(nonatomic, retain) NSString* faceURL;
@property(nonatomic, assign) uint32_t role;
@property(nonatomic, assign) uint32_t muteUntil;
@property(nonatomic, assign) int64_t joinTime;
@property(nonatomic, assign) BOOL isOnline;
@property(nonatomic, assign) uint32_t modifyFlag;
@property(nonatomic, retain) NSMutableDictionary* customInfo;  // NSString to NSData
// The app's last custom info was not a dictionary: the manager refuses
// to send this object (6017) until a dictionary replaces it.
@property(nonatomic, assign) BOOL customInfoRefused;

@end

#endif  // NEROVA_API_OBJC_HOLDER_KEV_GROUP_MEMBER_FULL_INFO_H_
