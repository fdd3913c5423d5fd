// KEVOfflinePushInfo: the offline-push settings of a message (title, text,
// sounds, the vendor channels of Android phones). It derives from KEVElem but
// is never an element of a message: its type stays 0 and nothing sets its
// owner. Threads and ownership as KEVElem.
#ifndef NEROVA_API_OBJC_HOLDER_KEV_OFFLINE_PUSH_INFO_H_
#define NEROVA_API_OBJC_HOLDER_KEV_OFFLINE_PUSH_INFO_H_

#import <Foundation/Foundation.h>

#include "api/objc/holder/KEVElem.h"

@interface KEVOfflinePushInfo : KEVElem {
  NSString* _title;
  NSString* _desc;
  NSString* _ext;
  BOOL _disablePush;
  int _iOSPushType;
  NSString* _iOSSound;
  BOOL _ignoreIOSBadge;
  NSString* _AndroidOPPOChannelID;
  NSString* _AndroidFCMChannelID;
  NSString* _AndroidXiaoMiChannelID;
  NSInteger _AndroidVIVOClassification;
  NSString* _AndroidVIVOCategory;
  NSString* _AndroidSound;
  NSString* _AndroidHuaWeiCategory;
}

@property(nonatomic, retain) NSString* title;
@property(nonatomic, retain) NSString* desc;
@property(nonatomic, retain) NSString* ext;
@property(nonatomic, assign) BOOL disablePush;
@property(nonatomic, assign) int iOSPushType;
@property(nonatomic, retain) NSString* iOSSound;
@property(nonatomic, assign) BOOL ignoreIOSBadge;
@property(nonatomic, retain) NSString* AndroidOPPOChannelID;
@property(nonatomic, retain) NSString* AndroidFCMChannelID;
@property(nonatomic, retain) NSString* AndroidXiaoMiChannelID;
@property(nonatomic, assign) NSInteger AndroidVIVOClassification;
@property(nonatomic, retain) NSString* AndroidVIVOCategory;
@property(nonatomic, retain) NSString* AndroidSound;
@property(nonatomic, retain) NSString* AndroidHuaWeiCategory;

@end

#endif  // NEROVA_API_OBJC_HOLDER_KEV_OFFLINE_PUSH_INFO_H_
