#include "api/objc/holder/KEVVideoElem.h"

@implementation KEVVideoElem

@synthesize videoPath = _videoPath;
@synthesize snapshotPath = _snapshotPath;
@synthesize videoUUID = _videoUUID;
@synthesize videoURL = _videoURL;
@synthesize videoType = _videoType;
@synthesize snapshotUUID = _snapshotUUID;
@synthesize snapshotURL = _snapshotURL;
@synthesize videoSize = _videoSize;
@synthesize duration = _duration;
@synthesize snapshotSize = _snapshotSize;
@synthesize snapshotWidth = _snapshotWidth;
@synthesize snapshotHeight = _snapshotHeight;
@synthesize businessId = _businessId;

- (instancetype)init {
  self = [super initWithElementType:5];
  if (self == nil) return nil;
  return self;
}

- (void)dealloc {
  [_videoPath release];
  [_snapshotPath release];
  [_videoUUID release];
  [_videoURL release];
  [_videoType release];
  [_snapshotUUID release];
  [_snapshotURL release];
  [super dealloc];
}

@end
