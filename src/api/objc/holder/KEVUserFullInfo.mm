#include "api/objc/holder/KEVUserFullInfo.h"

#include <initializer_list>

#include "api/objc/KEVConvert.h"
#include "api/objc/KEVStringReuse.h"

namespace {

constexpr char kCustomPrefix[] = "Tag_Profile_Custom_";

void RecordNumber(KEVModifyItems* items, const std::string& tag, uint64_t value) {
  im::UserInfoItem item;
  item.tag = tag;
  item.value_type = im::UserInfoItem::kValueTypeNumber;
  item.number_value = value;
  (*items)[tag] = item;
}

// A nil new text never counts as equal, so setting nil always records.
bool SameText(NSString* stored, NSString* value) { return value != nil && [value isEqualToString:stored]; }

}  // namespace

void KEVRecordText(KEVModifyItems* items, const std::string& tag, const std::string& text) {
  im::UserInfoItem item;
  item.tag = tag;
  item.value_type = im::UserInfoItem::kValueTypeString;
  item.string_value = text;
  (*items)[tag] = item;
}

void KEVRecordCustom(KEVModifyItems* items, const char* prefix, NSDictionary* dictionary, NSMutableDictionary* stored) {
  // The argument may be |stored| itself: read a copy before emptying it.
  NSDictionary* source = [dictionary isKindOfClass:[NSDictionary class]] ? [[dictionary copy] autorelease] : nil;
  [stored removeAllObjects];
  const std::string head(prefix);
  for (auto it = items->begin(); it != items->end();) {
    it = it->first.rfind(head, 0) == 0 ? items->erase(it) : std::next(it);
  }
  for (id key in source) {
    if (![key isKindOfClass:[NSString class]]) continue;
    NSString* full = [key hasPrefix:@(prefix)] ? key : [NSString stringWithFormat:@"%s%@", prefix, key];
    id value = [source objectForKey:key];
    [stored setObject:value forKey:full];
    KEVRecordText(items, [KEVConvert convertToNativeString:full], [KEVConvert convertToNativeData:value]);
  }
}

void KEVFillCustom(NSMutableDictionary* dictionary, const std::map<std::string, std::string>& map, const char* prefix) {
  const std::string head(prefix);
  for (const auto& [key, value] : map) {
    if (key.empty()) continue;
    const std::string name = key.rfind(head, 0) == 0 ? key.substr(head.size()) : key;
    NSString* text = [KEVConvert convertToOCString:name];
    if (text != nil) [dictionary setObject:[KEVConvert convertToOCData:value] forKey:text];
  }
}

std::vector<im::UserInfoItem> KEVModifyItemList(const KEVModifyItems& items) {
  std::vector<im::UserInfoItem> list;
  list.reserve(items.size());
  for (const auto& [tag, item] : items) list.push_back(item);
  return list;
}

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

// The record of changes is made by the first setter: a profile that comes
// with a received message is read, never changed.
- (KEVModifyItems*)modifyItems {
  if (_modifyItems == nullptr) _modifyItems = new KEVModifyItems();
  return _modifyItems;
}

- (void)dealloc {
  // Most of these are nil for a received sender's profile; a message to nil
  // still costs a method lookup on this runtime.
  for (id field : {static_cast<id>(_userID), static_cast<id>(_nickName), static_cast<id>(_faceURL),
                   static_cast<id>(_selfSignature), static_cast<id>(_customStringInfo)}) {
    if (field != nil) [field release];
  }
  delete _modifyItems;
  [super dealloc];
}

// Made on first use: most profiles that cross (senders, revokers) carry no
// custom data.
- (NSMutableDictionary*)customStringInfo {
  if (_customStringInfo == nil) _customStringInfo = [[NSMutableDictionary alloc] init];
  return _customStringInfo;
}

- (void)setCustomStringInfo:(NSMutableDictionary*)customStringInfo {
  KEVRecordCustom([self modifyItems], kCustomPrefix, customStringInfo, [self customStringInfo]);
}

- (void)setNickName:(NSString*)nickName {
  if (SameText(_nickName, nickName)) return;
  [_nickName autorelease];
  _nickName = [nickName retain];
  KEVRecordText([self modifyItems], "Tag_Profile_IM_Nick", [KEVConvert convertToNativeString:nickName]);
}

- (void)setFaceURL:(NSString*)faceURL {
  if (SameText(_faceURL, faceURL)) return;
  [_faceURL autorelease];
  _faceURL = [faceURL retain];
  KEVRecordText([self modifyItems], "Tag_Profile_IM_Image", [KEVConvert convertToNativeString:faceURL]);
}

- (void)setSelfSignature:(NSString*)selfSignature {
  if (SameText(_selfSignature, selfSignature)) return;
  [_selfSignature autorelease];
  _selfSignature = [selfSignature retain];
  KEVRecordText([self modifyItems], "Tag_Profile_IM_SelfSignature", [KEVConvert convertToNativeString:selfSignature]);
}

- (void)setCoreGender:(int32_t)coreGender {
  if (coreGender == _coreGender) return;
  _coreGender = coreGender;
  const char* word = coreGender == 1 ? "Gender_Type_Male" : coreGender == 2 ? "Gender_Type_Female" : "Gender_Type_Unknown";
  KEVRecordText([self modifyItems], "Tag_Profile_IM_Gender", word);
}

- (void)setRole:(uint32_t)role {
  if (role == _role) return;
  _role = role;
  RecordNumber([self modifyItems], "Tag_Profile_IM_Role", role);
}

- (void)setLevel:(uint32_t)level {
  if (level == _level) return;
  _level = level;
  RecordNumber([self modifyItems], "Tag_Profile_IM_Level", level);
}

- (void)setBirthday:(uint32_t)birthday {
  if (birthday == _birthday) return;
  _birthday = birthday;
  RecordNumber([self modifyItems], "Tag_Profile_IM_BirthDay", birthday);
}

// Recorded even when unchanged: the rule is always sent once set.
- (void)setCoreAllowType:(int32_t)coreAllowType {
  _coreAllowType = coreAllowType;
  const char* word = coreAllowType == 0   ? "AllowType_Type_AllowAny"
                     : coreAllowType == 1 ? "AllowType_Type_NeedConfirm"
                                          : "AllowType_Type_DenyAny";
  KEVRecordText([self modifyItems], "Tag_Profile_IM_AllowType", word);
}

- (std::vector<im::UserInfoItem>)getModifyItemList {
  return _modifyItems != nullptr ? KEVModifyItemList(*_modifyItems) : std::vector<im::UserInfoItem>();
}

- (instancetype)initWithNativeInfo:(const im::UserInfo*)info {
  self = [self init];
  if (self == nil || info == nullptr) return self;
  // A new holder: the fields are empty, so they are written directly (a
  // profile comes with every received message) and nothing is recorded.
  _userID = KEVNewSharedOCString(info->user_id);
  _nickName = KEVNewSharedOCString(info->nick_name);
  _faceURL = KEVNewSharedOCString(info->face_url);
  _selfSignature = KEVNewSharedOCString(info->signature);
  _coreGender = info->gender;
  _role = info->role;
  _level = info->level;
  _birthday = info->birthday;
  _coreAllowType = info->allow_type;
  if (!info->custom_info_string.empty()) KEVFillCustom([self customStringInfo], info->custom_info_string, kCustomPrefix);
  return self;
}

@end
