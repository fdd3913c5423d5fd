// V2KEVManager (DoruUsage): which client environment the app runs in, found
// by looking class names up in the running process: the UI platform number
// that goes into the start configuration, and the components of the
// companion UI kit that the app uses, with their style, reported to the
// engine. The reports are one-way: nothing the app sees depends on them.
//
// The start-up report (run by initSDK:config:listener:) files the components
// whose classes are present. The per-operation report (run first by the
// operations that a UI-kit component drives: conversation list queries,
// sending, the friend list, joined groups, searches, push registration,
// extensions, conversation marks and conversation groups) files a kind once,
// when one of the first 15 frames of the caller's stack names that
// component; a kind's stack is looked at no more than 5 times per
// initialisation. unInitSDK forgets what was reported.
//
// Threads: any; the two usage dictionaries are guarded by one lock.
#ifndef NEROVA_API_OBJC_V2KEV_MANAGER_DORU_USAGE_H_
#define NEROVA_API_OBJC_V2KEV_MANAGER_DORU_USAGE_H_

#import <Foundation/Foundation.h>

#include "api/objc/V2KEVManager.h"

@interface V2KEVManager (DoruUsage)

// 0 none of the probed environments, 1/2 the cross-platform plugin without
// or with the UI kit, 5/6 the Unity plugin without or with it, 15 the classic
// UI kit, 26 the minimalist one; numberUIPlatform wins when it is not 0.
- (NSInteger)getUIPlatform;
- (BOOL)hasDoruKit;
- (BOOL)hasDoruCore;
- (BOOL)hasDoruKit_Minimalist;
- (void)reportDoruComponentUsage;
- (void)reportDoruComponentUsage:(int)componentType;
// Counts a pass of |componentType|'s per-operation report: NO for the
// first five passes of an initialisation, YES after.
- (BOOL)exceedReportCountLimit:(int)componentType;

// Copies of the bookkeeping: the kinds reported in this initialisation (kind
// to style) and how often each kind's per-operation report got past its
// first checks (kind to count).
- (NSDictionary*)doruComponentsHasReportedMap;
- (NSDictionary*)doruComponentsReportCount;

@end

#endif  // NEROVA_API_OBJC_V2KEV_MANAGER_DORU_USAGE_H_
