// KEVConvert (Signaling): signaling invitations between the engine's record
// and their holder (KEVSignalingInfo), and the action types between the
// interface's numbers and the engine's. Stateless; any thread.
#ifndef NEROVA_API_OBJC_CONVERT_KEV_CONVERT_SIGNALING_H_
#define NEROVA_API_OBJC_CONVERT_KEV_CONVERT_SIGNALING_H_

#import <Foundation/Foundation.h>

#include <cstdint>

#include "api/objc/KEVConvert.h"
#include "core/model/signaling/signaling_info.h"

@class KEVSignalingInfo;

@interface KEVConvert (Signaling)

// A new autoreleased holder; an empty data text gives nil.
+ (KEVSignalingInfo*)convertToOCSignalingInfo:(const im::SignalingInfo*)info;
// The record without a message; a nil holder gives a default record.
+ (im::SignalingInfo)convertToNativeSignalInfo:(KEVSignalingInfo*)holder;
// Engine action to the interface's: 2 to 5 unchanged, anything else 1.
+ (NSInteger)convertToOCSignalingActionType:(int32_t)action;
// Interface action to the engine's: 1 to 5 unchanged, anything else 0.
+ (int32_t)convertToNativeSignalingActionType:(NSInteger)action;

@end

#endif  // NEROVA_API_OBJC_CONVERT_KEV_CONVERT_SIGNALING_H_
