#include "api/objc/holder/KEVUserFullInfo.h"

#include "api/objc/KEVConvert.h"

@implementation KEVUserFullInfo

@synthesize userID = _userID;
@synthesize nickName = _nickName;
@synthesize faceURL = _faceURL;
@synthesize selfSignature = _selfSignature;
@synthesize coreGender = _coreGender;
@synthesize role = _role;
@synthesize level = _level;
@synthesize birthday = _birthday;
@synthesize coreAllowType = _coreAllowType;
@synthesize customStringInfo = _customStringInfo;

- (instancetype)init {
  self = [super init];
  if (self == nil) return nil;
  return self;
}

- (void)dealloc {
  [_userID release];
  [_nickName release];
  [_faceURL release];
  [_selfSignature release];
  [_customStringInfo release];
  [super dealloc];
}

// Made on first use: most profiles that cross (senders, revokers) carry no
// custom data.
- (NSMutableDictionary*)customStringInfo {
  if (_customStringInfo == nil) _customStringInfo = [[NSMutableDictionary alloc] init];
  return _customStringInfo;
}

- (instancetype)initWithNativeInfo:(const im::UserInfo*)info {
  self = [self init];
  if (self == nil || info == nullptr) return self;
  // A new holder: the fields are empty, so they are written directly (a
  // profile comes with every received message).
  _userID = KEVNewOCString(info->user_id);
  _nickName = KEVNewOCString(info->nick_name);
  _faceURL = KEVNewOCString(info->face_url);
  _selfSignature = KEVNewOCString(info->signature);
  _coreGender = info->gender;
  _role = info->role;
  _level = info->level;
  _birthday = info->birthday;
  _coreAllowType = info->allow_type;
  for (const auto& [key, value] : info->custom_info_string) {
    NSString* name = [KEVConvert convertToOCString:key];
    if (name != nil) [[self customStringInfo] setObject:[KEVConvert convertToOCData:value] forKey:name];
  }
  return self;
}

@end
