// V2KEVImage: one picture of an image element (origin 1, thumb 2, large 4)
// as the app sees it. Forwards to its KEVImage holder; one thread at a time.
#ifndef NEROVA_API_OBJC_VALUE_V2KEV_IMAGE_H_
#define NEROVA_API_OBJC_VALUE_V2KEV_IMAGE_H_

#import <Foundation/Foundation.h>

#include "api/objc/value/V2KEVDownloadCallbacks.h"

@class KEVImage;

@interface V2KEVImage : NSObject {
  KEVImage* _image;
}

@property(nonatomic, readonly) NSString* uuid;
@property(nonatomic, readonly) NSInteger type;
@property(nonatomic, readonly) int size;
@property(nonatomic, readonly) int width;
@property(nonatomic, readonly) int height;
@property(nonatomic, readonly) NSString* url;

// Keeps |holder| (nil too) without copying it.
- (instancetype)initWithImage:(KEVImage*)holder;
- (KEVImage*)getImage;
// Downloads the file to |path| (an existing file there is removed first).
// progress(bytes done, bytes in all), then succ or fail, on the main queue.
- (void)downloadImage:(NSString*)path
             progress:(V2KEVDownLoadProgress)progress
                 succ:(V2KEVSucc)succ
                 fail:(V2KEVFail)fail;

@end

#endif  // NEROVA_API_OBJC_VALUE_V2KEV_IMAGE_H_
