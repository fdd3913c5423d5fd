#include "api/objc/value/V2KEVOfflinePushInfo.h"

#include "api/objc/convert/KEVConvert+Properties.h"
#include "api/objc/holder/KEVOfflinePushInfo.h"

@implementation V2KEVOfflinePushInfo

- (instancetype)init {
  KEVOfflinePushInfo* holder = [[KEVOfflinePushInfo alloc] init];
  self = [self initWithOfflinePushInfo:holder];
  [holder release];
  return self;
}

- (instancetype)initWithOfflinePushInfo:(KEVOfflinePushInfo*)holder {
  self = [super init];
  if (self == nil) return nil;
  _pushInfo = [holder retain];
  return self;
}

- (void)dealloc {
  [_pushInfo release];
  [super dealloc];
}

- (KEVOfflinePushInfo*)getOfflinePushInfo {
  return _pushInfo;
}

- (NSString*)title {
  return [_pushInfo title];
}

- (void)setTitle:(NSString*)value {
  [_pushInfo setTitle:value];
}

- (NSString*)desc {
  return [_pushInfo desc];
}

- (void)setDesc:(NSString*)value {
  [_pushInfo setDesc:value];
}

- (NSString*)ext {
  return [_pushInfo ext];
}

- (void)setExt:(NSString*)value {
  [_pushInfo setExt:value];
}

- (NSString*)iOSSound {
  return [_pushInfo iOSSound];
}

- (void)setIOSSound:(NSString*)value {
  [_pushInfo setIOSSound:value];
}

- (NSString*)AndroidSound {
  return [_pushInfo AndroidSound];
}

- (void)setAndroidSound:(NSString*)value {
  [_pushInfo setAndroidSound:value];
}

- (NSString*)AndroidOPPOChannelID {
  return [_pushInfo AndroidOPPOChannelID];
}

- (void)setAndroidOPPOChannelID:(NSString*)value {
  [_pushInfo setAndroidOPPOChannelID:value];
}

- (NSString*)AndroidFCMChannelID {
  return [_pushInfo AndroidFCMChannelID];
}

- (void)setAndroidFCMChannelID:(NSString*)value {
  [_pushInfo setAndroidFCMChannelID:value];
}

- (NSString*)AndroidXiaoMiChannelID {
  return [_pushInfo AndroidXiaoMiChannelID];
}

- (void)setAndroidXiaoMiChannelID:(NSString*)value {
  [_pushInfo setAndroidXiaoMiChannelID:value];
}

- (NSString*)AndroidVIVOCategory {
  return [_pushInfo AndroidVIVOCategory];
}

- (void)setAndroidVIVOCategory:(NSString*)value {
  [_pushInfo setAndroidVIVOCategory:value];
}

- (NSString*)AndroidHuaWeiCategory {
  return [_pushInfo AndroidHuaWeiCategory];
}

- (void)setAndroidHuaWeiCategory:(NSString*)value {
  [_pushInfo setAndroidHuaWeiCategory:value];
}

- (BOOL)disablePush {
  return [_pushInfo disablePush];
}

- (void)setDisablePush:(BOOL)value {
  [_pushInfo setDisablePush:value];
}

- (BOOL)ignoreIOSBadge {
  return [_pushInfo ignoreIOSBadge];
}

- (void)setIgnoreIOSBadge:(BOOL)value {
  [_pushInfo setIgnoreIOSBadge:value];
}

- (NSInteger)AndroidVIVOClassification {
  return [_pushInfo AndroidVIVOClassification];
}

- (void)setAndroidVIVOClassification:(NSInteger)value {
  [_pushInfo setAndroidVIVOClassification:value];
}

- (NSInteger)iOSPushType {
  return static_cast<NSInteger>(static_cast<uint32_t>([_pushInfo iOSPushType]));
}

- (void)setIOSPushType:(NSInteger)value {
  [_pushInfo setIOSPushType:static_cast<int>(value)];
}

- (NSString*)description {
  return KEVDescribe(self, {"title", "desc", "ext", "iOSSound", "AndroidSound", "AndroidOPPOChannelID",
                            "AndroidFCMChannelID", "AndroidXiaoMiChannelID", "AndroidVIVOCategory",
                            "AndroidHuaWeiCategory", "disablePush", "ignoreIOSBadge", "iOSPushType",
                            "AndroidVIVOClassification"});
}

@end
