#include "api/objc/holder/KEVOfflinePushInfo.h"

@implementation KEVOfflinePushInfo

@synthesize title = _title;
@synthesize desc = _desc;
@synthesize ext = _ext;
@synthesize disablePush = _disablePush;
@synthesize iOSPushType = _iOSPushType;
@synthesize iOSSound = _iOSSound;
@synthesize ignoreIOSBadge = _ignoreIOSBadge;
@synthesize AndroidOPPOChannelID = _AndroidOPPOChannelID;
@synthesize AndroidFCMChannelID = _AndroidFCMChannelID;
@synthesize AndroidXiaoMiChannelID = _AndroidXiaoMiChannelID;
@synthesize AndroidVIVOClassification = _AndroidVIVOClassification;
@synthesize AndroidVIVOCategory = _AndroidVIVOCategory;
@synthesize AndroidSound = _AndroidSound;
@synthesize AndroidHuaWeiCategory = _AndroidHuaWeiCategory;

- (instancetype)init {
  self = [super initWithElementType:0];
  if (self == nil) return nil;
  _AndroidVIVOClassification = 1;
  return self;
}

- (void)dealloc {
  [_title release];
  [_desc release];
  [_ext release];
  [_iOSSound release];
  [_AndroidOPPOChannelID release];
  [_AndroidFCMChannelID release];
  [_AndroidXiaoMiChannelID release];
  [_AndroidVIVOCategory release];
  [_AndroidSound release];
  [_AndroidHuaWeiCategory release];
  [super dealloc];
}

@end
