// KEVUserFullInfo: the holder of a user's profile on the Objective-C side,
// kept by V2KEVUserInfo and V2KEVUserFullInfo: user ID, nickname, avatar,
// signature and the raw engine numbers. Its setters record each change as a
// profile item under the service's tag, so that a profile change sends only
// what the app set (getModifyItemList); a holder filled from an engine record
// has recorded nothing. One thread at a time.
#ifndef NEROVA_API_OBJC_HOLDER_KEV_USER_FULL_INFO_H_
#define NEROVA_API_OBJC_HOLDER_KEV_USER_FULL_INFO_H_

#import <Foundation/Foundation.h>

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "core/model/user/user_info.h"
#include "core/model/user/user_info_item.h"

// The recorded changes of a profile holder, by tag (byte-wise order).
using KEVModifyItems = std::map<std::string, im::UserInfoItem>;

// Records a text item under |tag| (replacing an earlier one of that tag).
void KEVRecordText(KEVModifyItems* items, const std::string& tag, const std::string& text);
// Replaces the custom items of |prefix| with |dictionary|'s entries: each
// key gets the prefix unless it has it already; |stored| (emptied first)
// receives the values under the prefixed keys.
void KEVRecordCustom(KEVModifyItems* items, const char* prefix, NSDictionary* dictionary, NSMutableDictionary* stored);
// |dictionary| refilled from an engine map: empty keys left out, |prefix|
// taken off the keys that start with it.
void KEVFillCustom(NSMutableDictionary* dictionary, const std::map<std::string, std::string>& map, const char* prefix);
std::vector<im::UserInfoItem> KEVModifyItemList(const KEVModifyItems& items);

@interface KEVUserFullInfo : NSObject {
  NSString* _userID;
  NSString* _nickName;
  NSString* _faceURL;
  NSString* _selfSignature;
  int32_t _coreGender;
  uint32_t _role;
  uint32_t _level;
  uint32_t _birthday;
  int32_t _coreAllowType;
  NSMutableDictionary* _customStringInfo;
  KEVModifyItems* _modifyItems;  // owned; made by the first setter
}

@property(nonatomic, retain) NSString* userID;
@property(nonatomic, retain) NSString* nickName;
@property(nonatomic, retain) NSString* faceURL;
@property(nonatomic, retain) NSString* selfSignature;
@property(nonatomic, assign) int32_t coreGender;
@property(nonatomic, assign) uint32_t role;
@property(nonatomic, assign) uint32_t level;
@property(nonatomic, assign) uint32_t birthday;
@property(nonatomic, assign) int32_t coreAllowType;
// NSString to NSData. The setter refills the holder's own dictionary with
// the prefixed keys ("Tag_Profile_Custom_<key>") and records each entry.
@property(nonatomic, retain) NSMutableDictionary* customStringInfo;

// A holder filled from an engine profile, without recorded changes; custom
// keys lose the "Tag_Profile_Custom_" prefix.
- (instancetype)initWithNativeInfo:(const im::UserInfo*)info;
// Copies of the recorded items in tag order.
- (std::vector<im::UserInfoItem>)getModifyItemList;

@end

// As KEVNewMessageViewTaking (KEVMessage.h), for the public profile view of
// a sender's profile: a new V2KEVUserInfo that takes over the caller's
// reference to |holder|.
@class V2KEVUserInfo;
V2KEVUserInfo* KEVNewUserInfoViewTaking(KEVUserFullInfo* holder);

#endif  // NEROVA_API_OBJC_HOLDER_KEV_USER_FULL_INFO_H_
