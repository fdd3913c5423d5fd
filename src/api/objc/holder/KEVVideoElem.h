// KEVVideoElem: the holder of a video element (type 5) and its
// snapshot picture.
// Threads and ownership as KEVElem.
#ifndef NEROVA_API_OBJC_HOLDER_KEV_VIDEO_ELEM_H_
#define NEROVA_API_OBJC_HOLDER_KEV_VIDEO_ELEM_H_

#import <Foundation/Foundation.h>

#include "api/objc/holder/KEVElem.h"

// Keeps a video and its snapshot picture side by side, each with its own path, UUID, URL and size,
// as plain properties added to what KEVElem holds.
@interface KEVVideoElem : KEVElem {
  NSString* _videoPath;
  NSString* _snapshotPath;
  NSString* _videoUUID;
  NSString* _videoURL;
  NSString* _videoType;
  NSString* _snapshotUUID;
  NSString* _snapshotURL;
  int _videoSize;
  int _duration;
  int _snapshotSize;
  int _snapshotWidth;
  int _snapshotHeight;
  int _businessId;
}

// Retained, not copied, as are the other strings here: a mutable string changed after it was set
// changes in the holder too.
@property(nonatomic, retain) NSString* videoPath;
@property(nonatomic, retain) NSString* snapshotPath;
@property(nonatomic, retain) NSString* videoUUID;
@property(nonatomic, retain) NSString* videoURL;
@property(nonatomic, retain) NSString* videoType;
@property(nonatomic, retain) NSString* snapshotUUID;
@property(nonatomic, retain) NSString* snapshotURL;
// An int is 32 bits on Apple platforms, so the sizes here reach at most 2147483647 bytes, one
// short of 2 GiB.
@property(nonatomic, assign) int videoSize;  // bytes
@property(nonatomic, assign) int duration;  // seconds
@property(nonatomic, assign) int snapshotSize;  // bytes
@property(nonatomic, assign) int snapshotWidth;
@property(nonatomic, assign) int snapshotHeight;
@property(nonatomic, assign) int businessId;

@end

#endif  // NEROVA_API_OBJC_HOLDER_KEV_VIDEO_ELEM_H_
