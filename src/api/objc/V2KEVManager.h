// V2KEVManager: the entry point of the Objective-C interface. One object for
// the process (sharedInstance, never freed) that owns the engine observer,
// keeps the settings the app may change before initialisation, turns them and
// the device and network facts into the engine's start configuration, starts
// and stops the engine, and logs the user in and out.
//
// Every operation checks its arguments on the caller's thread (nil or an
// object of the wrong class answers 6017 through the failure block at once,
// before the method returns), then calls the engine; the engine's answer
// reaches the app's blocks on the main queue, which a thread of the library
// serves from initSDK on (the app runs no loop for it). Getters of engine state and the
// listener methods answer at once on the caller's thread.
//
// Threads: any; initSDK, unInitSDK and the setters are serialised by a lock.
// The library's own files reach the engine-side state through
// V2KEVManager+Internal.h; an app includes this header and its categories.
#ifndef NEROVA_API_OBJC_V2KEV_MANAGER_H_
#define NEROVA_API_OBJC_V2KEV_MANAGER_H_

#import <Foundation/Foundation.h>

#include <cstdint>

#include "api/objc/V2KEVCallbacks.h"
#include "api/objc/V2KEVSDKConfig.h"
#include "api/objc/V2KEVSDKListener.h"

struct KEVManagerState;
@class KEVReachability;

// The interface's login status numbers.
enum V2KEVLoginStatus : NSInteger {
  V2KEV_STATUS_LOGINED = 1,
  V2KEV_STATUS_LOGINING = 2,
  V2KEV_STATUS_LOGOUT = 3,
};

@interface V2KEVManager : NSObject {
  KEVManagerState* _state;
  BOOL _isInit;
  BOOL _isTestEnvironment;
  BOOL _forceUseQuicChannel;
  BOOL _isIPv6Prior;
  BOOL _disableBadgeNumber;
  int _databaseEncryptType;
  uint32_t _maxRetryCount;
  NSString* _stringUIPlatform;
  NSInteger _numberUIPlatform;
  NSString* _databaseEncryptKey;
  int64_t _packetRequestTimeout;
  KEVReachability* _networkReachability;
  // UI-kit usage bookkeeping (V2KEVManager+DoruUsage): kinds reported in this
  // initialisation and per-kind report passes; guarded by that file's lock.
  NSMutableDictionary* _doruComponentsHasReportedMap;
  NSMutableDictionary* _doruComponentsReportCount;
}

+ (V2KEVManager*)sharedInstance;

@property(nonatomic, assign) BOOL isInit;
@property(nonatomic, assign) BOOL isTestEnvironment;
@property(nonatomic, assign) BOOL forceUseQuicChannel;
@property(nonatomic, assign) BOOL isIPv6Prior;
@property(nonatomic, assign) BOOL disableBadgeNumber;
@property(nonatomic, assign) int databaseEncryptType;
@property(nonatomic, assign) uint32_t maxRetryCount;
@property(nonatomic, retain) NSString* stringUIPlatform;
@property(nonatomic, assign) NSInteger numberUIPlatform;
// A secret: never printed; the description shows its length.
@property(nonatomic, retain) NSString* databaseEncryptKey;
@property(nonatomic, assign) int64_t packetRequestTimeout;
@property(nonatomic, retain) KEVReachability* networkReachability;

- (BOOL)initSDK:(int)sdkAppID config:(V2KEVSDKConfig*)config listener:(id<V2KEVSDKListener>)listener;
- (BOOL)initSDK:(int)sdkAppID config:(V2KEVSDKConfig*)config;
- (void)unInitSDK;
// Reads the JSON text parameter of the experimental calls. 0 "OK" and the
// dictionary for a JSON object; 6017 with "param is not string", "param is
// empty" or "convert param to json failed" otherwise (the result is then nil,
// or what the parser gave). |code| and |msg| are written only when not NULL.
- (id)convertParamToJson:(id)param errorCode:(int*)code errorMsg:(NSString**)msg;
- (NSString*)getVersion;
- (uint64_t)getServerTime;

- (void)login:(NSString*)userID userSig:(NSString*)userSig succ:(V2KEVSucc)succ fail:(V2KEVFail)fail;
- (void)logout:(V2KEVSucc)succ fail:(V2KEVFail)fail;
- (NSString*)getLoginUser;
- (NSInteger)getLoginStatus;
- (void)addNEROVAListener:(id<V2KEVSDKListener>)listener;
- (void)removeNEROVAListener:(id<V2KEVSDKListener>)listener;

// Simple messages: one text or custom-data element, sent at once. The
// content is checked first, then the receiver; a rejected argument answers
// 6017 on the calling thread and nil. Otherwise the message ID; the blocks
// run on the main queue (see V2KEVManager+Message).
- (void)addSimpleMsgListener:(id)listener;
- (void)removeSimpleMsgListener:(id)listener;
- (NSString*)sendC2CTextMessage:(NSString*)text to:(NSString*)userID succ:(V2KEVSucc)succ fail:(V2KEVFail)fail;
- (NSString*)sendC2CCustomMessage:(NSData*)customData to:(NSString*)userID succ:(V2KEVSucc)succ fail:(V2KEVFail)fail;
- (NSString*)sendGroupTextMessage:(NSString*)text
                               to:(NSString*)groupID
                         priority:(NSInteger)priority
                             succ:(V2KEVSucc)succ
                             fail:(V2KEVFail)fail;
- (NSString*)sendGroupCustomMessage:(NSData*)customData
                                 to:(NSString*)groupID
                           priority:(NSInteger)priority
                               succ:(V2KEVSucc)succ
                               fail:(V2KEVFail)fail;

// Notification handlers (registered by initSDK, removed by unInitSDK).
- (void)appEnterBackground;
- (void)appEnterForeground;
- (void)onNetworkChanged:(NSNotification*)notification;

@end

#endif  // NEROVA_API_OBJC_V2KEV_MANAGER_H_
