// V2KEVSoundElem: the app's view of a sound element (read-only). Forwards to
// its KEVSoundElem holder; one thread at a time.
#ifndef NEROVA_API_OBJC_VALUE_V2KEV_SOUND_ELEM_H_
#define NEROVA_API_OBJC_VALUE_V2KEV_SOUND_ELEM_H_

#import <Foundation/Foundation.h>

#include "api/objc/value/V2KEVDownloadCallbacks.h"
#include "api/objc/value/V2KEVElem.h"

@interface V2KEVSoundElem : V2KEVElem

@property(nonatomic, readonly) NSString* path;
@property(nonatomic, readonly) NSString* uuid;
@property(nonatomic, readonly) int dataSize;
@property(nonatomic, readonly) int duration;

// The URL on the main queue; a nil block does nothing.
- (void)getUrl:(V2KEVElemUrlCallback)urlCallBack;
// Downloads the file to |path| (an existing file there is removed first).
// progress(bytes done, bytes in all), then succ or fail, on the main queue.
- (void)downloadSound:(NSString*)path
             progress:(V2KEVDownLoadProgress)progress
                 succ:(V2KEVSucc)succ
                 fail:(V2KEVFail)fail;
// Speech to text of the sound at its URL; without a URL the completion gets
// 6017 "sound url is empty" and an empty result at once.
- (void)convertVoiceToText:(NSString*)language completion:(V2KEVVoiceToTextCompletion)callback;

@end

#endif  // NEROVA_API_OBJC_VALUE_V2KEV_SOUND_ELEM_H_
