// V2KEVOfflinePushInfo: the offline-push settings the app gives a message
// when it sends it. Forwards to its KEVOfflinePushInfo holder; a view made
// over no holder answers nil and 0 and keeps nothing. One thread at a time.
#ifndef NEROVA_API_OBJC_VALUE_V2KEV_OFFLINE_PUSH_INFO_H_
#define NEROVA_API_OBJC_VALUE_V2KEV_OFFLINE_PUSH_INFO_H_

#import <Foundation/Foundation.h>

@class KEVOfflinePushInfo;

@interface V2KEVOfflinePushInfo : NSObject {
  KEVOfflinePushInfo* _pushInfo;
}

@property(nonatomic, retain) NSString* title;
@property(nonatomic, retain) NSString* desc;
@property(nonatomic, retain) NSString* ext;
@property(nonatomic, retain) NSString* iOSSound;
@property(nonatomic, retain) NSString* AndroidSound;
@property(nonatomic, retain) NSString* AndroidOPPOChannelID;
@property(nonatomic, retain) NSString* AndroidFCMChannelID;
@property(nonatomic, retain) NSString* AndroidXiaoMiChannelID;
@property(nonatomic, retain) NSString* AndroidVIVOCategory;
@property(nonatomic, retain) NSString* AndroidHuaWeiCategory;
@property(nonatomic, assign) BOOL disablePush;
@property(nonatomic, assign) BOOL ignoreIOSBadge;
@property(nonatomic, assign) NSInteger iOSPushType;
@property(nonatomic, assign) NSInteger AndroidVIVOClassification;

// Keeps |holder| (nil too) without copying it.
- (instancetype)initWithOfflinePushInfo:(KEVOfflinePushInfo*)holder;
- (KEVOfflinePushInfo*)getOfflinePushInfo;

@end

#endif  // NEROVA_API_OBJC_VALUE_V2KEV_OFFLINE_PUSH_INFO_H_
