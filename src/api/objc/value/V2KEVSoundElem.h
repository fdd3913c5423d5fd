// V2KEVSoundElem: the app's view of a sound element (read-only). Forwards to
// its KEVSoundElem holder; one thread at a time.
#ifndef NEROVA_API_OBJC_VALUE_V2KEV_SOUND_ELEM_H_
#define NEROVA_API_OBJC_VALUE_V2KEV_SOUND_ELEM_H_

#import <Foundation/Foundation.h>

#include "api/objc/value/V2KEVElem.h"

@interface V2KEVSoundElem : V2KEVElem

@property(nonatomic, readonly) NSString* path;
@property(nonatomic, readonly) NSString* uuid;
@property(nonatomic, readonly) int dataSize;
@property(nonatomic, readonly) int duration;

@end

#endif  // NEROVA_API_OBJC_VALUE_V2KEV_SOUND_ELEM_H_
