#include "api/objc/value/V2KEVVideoElem.h"

#include "api/objc/convert/KEVConvert+Properties.h"
#include "api/objc/holder/KEVVideoElem.h"
#include "api/objc/KEVClassCache.h"
#include "api/objc/KEVRetained.h"
#include "api/objc/operation/KEVElementDownload.h"

@implementation V2KEVVideoElem

- (instancetype)init {
  KEVElem* holder = [[KEVVideoElem alloc] init];
  self = [self initWithElement:holder];
  [holder release];
  return self;
}

// The holder when it is of this kind, else nil (whose answers are 0 and nil).
- (KEVVideoElem*)holder {
  KEVElem* element = [self getElement];
  return [element isKindOfClass:KEV_CLASS(KEVVideoElem)] ? (KEVVideoElem*)element : nil;
}

- (NSString*)videoPath {
  return [[self holder] videoPath];
}

- (NSString*)snapshotPath {
  return [[self holder] snapshotPath];
}

- (NSString*)videoUUID {
  return [[self holder] videoUUID];
}

- (NSString*)videoType {
  return [[self holder] videoType];
}

- (NSString*)snapshotUUID {
  return [[self holder] snapshotUUID];
}

- (int)videoSize {
  return [[self holder] videoSize];
}

- (int)duration {
  return [[self holder] duration];
}

- (int)snapshotSize {
  return [[self holder] snapshotSize];
}

- (int)snapshotWidth {
  return [[self holder] snapshotWidth];
}

- (int)snapshotHeight {
  return [[self holder] snapshotHeight];
}

- (void)getVideoUrl:(V2KEVElemUrlCallback)urlCallBack {
  KEVRetained<KEVVideoElem*> holder([self holder]);
  KEVPostURL(urlCallBack, ^NSString* {
    return [holder.get() videoURL];
  });
}

- (void)getSnapshotUrl:(V2KEVElemUrlCallback)urlCallBack {
  KEVRetained<KEVVideoElem*> holder([self holder]);
  KEVPostURL(urlCallBack, ^NSString* {
    return [holder.get() snapshotURL];
  });
}

- (void)downloadVideo:(NSString*)path
             progress:(V2KEVDownLoadProgress)progress
                 succ:(V2KEVSucc)succ
                 fail:(V2KEVFail)fail {
  KEVVideoElem* holder = [self holder];
  KEVDownloadElement([holder videoURL], [holder videoUUID], path, 2, [holder businessId], progress, succ, fail);
}

- (void)downloadSnapshot:(NSString*)path
                progress:(V2KEVDownLoadProgress)progress
                    succ:(V2KEVSucc)succ
                    fail:(V2KEVFail)fail {
  KEVVideoElem* holder = [self holder];
  KEVDownloadElement([holder snapshotURL], [holder snapshotUUID], path, 0, [holder businessId], progress, succ,
                     fail);
}

- (NSString*)description {
  return KEVDescribe(self, {"videoPath", "snapshotPath", "videoUUID", "videoType", "snapshotUUID", "videoSize",
                            "duration", "snapshotSize", "snapshotWidth", "snapshotHeight"});
}

@end
