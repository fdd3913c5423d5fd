// V2KEVVideoElem: the app's view of a video element and its snapshot
// (read-only). Forwards to its KEVVideoElem holder; one thread at a time.
#ifndef NEROVA_API_OBJC_VALUE_V2KEV_VIDEO_ELEM_H_
#define NEROVA_API_OBJC_VALUE_V2KEV_VIDEO_ELEM_H_

#import <Foundation/Foundation.h>

#include "api/objc/value/V2KEVDownloadCallbacks.h"
#include "api/objc/value/V2KEVElem.h"

@interface V2KEVVideoElem : V2KEVElem

@property(nonatomic, readonly) NSString* videoPath;
@property(nonatomic, readonly) NSString* snapshotPath;
@property(nonatomic, readonly) NSString* videoUUID;
@property(nonatomic, readonly) NSString* videoType;
@property(nonatomic, readonly) NSString* snapshotUUID;
@property(nonatomic, readonly) int videoSize;
@property(nonatomic, readonly) int duration;
@property(nonatomic, readonly) int snapshotSize;
@property(nonatomic, readonly) int snapshotWidth;
@property(nonatomic, readonly) int snapshotHeight;


// The URLs on the main queue; a nil block does nothing.
- (void)getVideoUrl:(V2KEVElemUrlCallback)urlCallBack;
- (void)getSnapshotUrl:(V2KEVElemUrlCallback)urlCallBack;
// Downloads the file to |path| (an existing file there is removed first).
// progress(bytes done, bytes in all), then succ or fail, on the main queue.
- (void)downloadVideo:(NSString*)path
             progress:(V2KEVDownLoadProgress)progress
                 succ:(V2KEVSucc)succ
                 fail:(V2KEVFail)fail;
- (void)downloadSnapshot:(NSString*)path
                progress:(V2KEVDownLoadProgress)progress
                    succ:(V2KEVSucc)succ
                    fail:(V2KEVFail)fail;

@end

#endif  // NEROVA_API_OBJC_VALUE_V2KEV_VIDEO_ELEM_H_
