#include "api/objc/value/V2KEVSoundElem.h"

#include <string>

#include "api/objc/convert/KEVConvert+Properties.h"
#include "api/objc/holder/KEVSoundElem.h"
#include "api/objc/KEVBlock.h"
#include "api/objc/KEVClassCache.h"
#include "api/objc/KEVConvert.h"
#include "api/objc/KEVMainQueue.h"
#include "api/objc/KEVRetained.h"
#include "api/objc/KEVScopedPool.h"
#include "api/objc/operation/KEVElementDownload.h"
#include "core/engine/im_engine.h"

@implementation V2KEVSoundElem

- (instancetype)init {
  KEVElem* holder = [[KEVSoundElem alloc] init];
  self = [self initWithElement:holder];
  [holder release];
  return self;
}

// The holder when it is of this kind, else nil (whose answers are 0 and nil).
- (KEVSoundElem*)holder {
  KEVElem* element = [self getElement];
  return [element isKindOfClass:KEV_CLASS(KEVSoundElem)] ? (KEVSoundElem*)element : nil;
}

- (NSString*)path {
  return [[self holder] path];
}

- (NSString*)uuid {
  return [[self holder] uuid];
}

- (int)dataSize {
  return [[self holder] dataSize];
}

- (int)duration {
  return [[self holder] duration];
}

- (void)getUrl:(V2KEVElemUrlCallback)urlCallBack {
  KEVRetained<KEVSoundElem*> holder([self holder]);
  KEVPostURL(urlCallBack, ^NSString* {
    return [holder.get() url];
  });
}

- (void)downloadSound:(NSString*)path
             progress:(V2KEVDownLoadProgress)progress
                 succ:(V2KEVSucc)succ
                 fail:(V2KEVFail)fail {
  KEVSoundElem* holder = [self holder];
  KEVDownloadElement([holder url], [holder uuid], path, 3, [holder businessId], progress, succ, fail);
}

- (void)convertVoiceToText:(NSString*)language completion:(V2KEVVoiceToTextCompletion)callback {
  NSString* url = [[self holder] url];
  if ([url length] == 0) {
    if (callback != nullptr) callback(6017, @"sound url is empty", @"");
    return;
  }
  KEVBlock<V2KEVVoiceToTextCompletion> on_done(callback);
  im::IMEngine::GetInstance()->ConvertVoiceToText(
      [KEVConvert convertToNativeString:url], [KEVConvert convertToNativeString:language],
      [on_done](int32_t code, const std::string& desc, const std::string& recognised) {
        KEVScopedPool pool;
        KEVRetained<NSString*> text([KEVConvert convertToOCString:desc]);
        KEVRetained<NSString*> result([KEVConvert convertToOCString:recognised]);
        KEVBlock<V2KEVVoiceToTextCompletion> block(on_done);
        KEVDispatchMain(^{
          if (block.get() != nullptr) block.get()(code, text.get(), result.get());
        });
      });
}

- (NSString*)description {
  return KEVDescribe(self, {"path", "uuid", "dataSize", "duration"});
}

@end
