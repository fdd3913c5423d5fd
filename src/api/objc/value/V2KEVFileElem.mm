#include "api/objc/value/V2KEVFileElem.h"

#include "api/objc/convert/KEVConvert+Properties.h"
#include "api/objc/holder/KEVFileElem.h"
#include "api/objc/KEVClassCache.h"
#include "api/objc/KEVRetained.h"
#include "api/objc/operation/KEVElementDownload.h"

@implementation V2KEVFileElem

- (instancetype)init {
  KEVElem* holder = [[KEVFileElem alloc] init];
  self = [self initWithElement:holder];
  [holder release];
  return self;
}

// The holder when it is of this kind, else nil (whose answers are 0 and nil).
- (KEVFileElem*)holder {
  KEVElem* element = [self getElement];
  return [element isKindOfClass:KEV_CLASS(KEVFileElem)] ? (KEVFileElem*)element : nil;
}

- (NSString*)path {
  return [[self holder] path];
}

- (NSString*)uuid {
  return [[self holder] uuid];
}

- (NSString*)filename {
  return [[self holder] filename];
}

- (int)fileSize {
  return [[self holder] fileSize];
}

- (void)getUrl:(V2KEVElemUrlCallback)urlCallBack {
  KEVRetained<KEVFileElem*> holder([self holder]);
  KEVPostURL(urlCallBack, ^NSString* {
    return [holder.get() url];
  });
}

- (void)downloadFile:(NSString*)path
            progress:(V2KEVDownLoadProgress)progress
                succ:(V2KEVSucc)succ
                fail:(V2KEVFail)fail {
  KEVFileElem* holder = [self holder];
  KEVDownloadElement([holder url], [holder uuid], path, 1, [holder businessId], progress, succ, fail);
}

- (NSString*)description {
  return KEVDescribe(self, {"path", "uuid", "filename", "fileSize"});
}

@end
