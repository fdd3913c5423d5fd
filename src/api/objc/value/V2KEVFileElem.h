// V2KEVFileElem: the app's view of a file element (read-only). Forwards to
// its KEVFileElem holder; one thread at a time.
#ifndef NEROVA_API_OBJC_VALUE_V2KEV_FILE_ELEM_H_
#define NEROVA_API_OBJC_VALUE_V2KEV_FILE_ELEM_H_

#import <Foundation/Foundation.h>

#include "api/objc/value/V2KEVDownloadCallbacks.h"
#include "api/objc/value/V2KEVElem.h"

@interface V2KEVFileElem : V2KEVElem

@property(nonatomic, readonly) NSString* path;
@property(nonatomic, readonly) NSString* uuid;
@property(nonatomic, readonly) NSString* filename;
@property(nonatomic, readonly) int fileSize;


// The URL on the main queue; a nil block does nothing.
- (void)getUrl:(V2KEVElemUrlCallback)urlCallBack;
// Downloads the file to |path| (an existing file there is removed first).
// progress(bytes done, bytes in all), then succ or fail, on the main queue.
- (void)downloadFile:(NSString*)path
            progress:(V2KEVDownLoadProgress)progress
                succ:(V2KEVSucc)succ
                fail:(V2KEVFail)fail;

@end

#endif  // NEROVA_API_OBJC_VALUE_V2KEV_FILE_ELEM_H_
